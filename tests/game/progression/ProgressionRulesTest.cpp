// The progression rules on the shipped data, without a scene: reward strings,
// unlocks, missions over runs and restarts, levels, medals and the shop.
#include "../core/DataTestSupport.h"

#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/core/RunConfiguration.h"
#include "game/core/Scripts.h"
#include "game/core/UserData.h"
#include "game/progression/Level.h"
#include "game/progression/MedalsManager.h"
#include "game/progression/Missions.h"
#include "game/progression/Reward.h"
#include "game/progression/ScoreManager.h"
#include "game/progression/Shop.h"
#include "game/progression/Unlocks.h"

#include <algorithm>

namespace {

using datatest::ReplaceLine;
using datatest::ShippedGlobals;
using datatest::ShippedShared;

std::vector<std::string> gShown; // missions the display was told of

bool Has(const std::vector<std::string>& aList, const std::string& aName) {
    return std::find(aList.begin(), aList.end(), aName) != aList.end();
}

// Starts the game's data and managers anew for each test, without a saved game. The managers and
// the mission notice are globals, so TearDown has to clear them.
class ProgressionTest : public datatest::DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        StartUp(false);
    }
    void TearDown() override {
        Mission::clearedNotice = nullptr;
        Scripts::medalManager.reset();
        Scripts::scoreManager.reset();
        DataFixture::TearDown();
    }
    // A start-up of the game: the data, the saved game when asked, the managers.
    void StartUp(bool aLoadSave) {
        // The fields are reset first, as they are static; the changed LoadUserData line then
        // decides whether Data::Init reads the save. A test that calls this with true after
        // UserData::Save plays a restart.
        Data::ResetToStartValues();
        const std::string load = aLoadSave ? "LoadUserData true" : "LoadUserData false";
        Data::Init(ReplaceLine(ShippedGlobals(), "LoadUserData", load), ShippedShared());
        Scripts::Init();
    }
    // What the track flow does between two runs, for the missions.
    static void RaceFinishAndNextTrack() {
        // The order matters: the first call advances the numbers of completed missions, the second
        // puts in the missions those numbers name and empties the completed list.
        Missions::HandleCompletedMissions();
        Missions::UpdateMissions();
    }
    MedalsManager& medals() { return *Scripts::medalManager; }
};

// Gives the message of the GameError the action throws, or an empty string when it throws none;
// other exceptions pass through and fail the test.
std::string Error(const std::function<void()>& anAction) {
    try {
        anAction();
    } catch (const GameError& e) {
        return e.what();
    }
    return "";
}

// The first piece is the type, the last the item and what lies between the category. With
// Unlock_Tank nothing lies between, so the complaint names an empty category.
TEST_F(ProgressionTest, RewardStringsParseOrNameWhatIsWrong) {
    const Reward valid("Unlock_Vehicle_Schoolbus");
    EXPECT_EQ(valid.type, "Unlock");
    EXPECT_EQ(valid.category, "Vehicle");
    EXPECT_EQ(valid.item, "Schoolbus");
    EXPECT_EQ(valid.hashName, "Unlock_Vehicle_Schoolbus");
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"Borrow_Vehicle_Tank", "Unknown reward type: Borrow"},
        {"Unlock_Car_Tank", "Unknown reward category: Car"},
        // An item cannot hold an underscore: its first piece joins the category.
        {"Unlock_Vehicle_School_bus", "Unknown reward category: Vehicle_School"},
        {"Unlock", "Unknown reward category: "},
        {"Unlock_Tank", "Unknown reward category: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Error([&] { Reward r(c.text); }), c.error);
    }
}

// Type and category must fit each other: Give with Upgrade and OneRun with Gadget end in a
// GameError, while an unknown coin item is logged and skipped.
TEST_F(ProgressionTest, RewardsApplyByTypeAndRefuseWhatTheTypeCannotDo) {
    const int coins = Data::coins;
    Reward("Give_Coins_MissionCoins250").Apply();
    EXPECT_EQ(Data::coins, coins + 250);
    Reward("Give_Coins_NoSuchAmount").Apply(); // logged, nothing changes
    EXPECT_EQ(Data::coins, coins + 250);
    EXPECT_TRUE(log.contains(engine::log::Level::Error,
                             "Error: item - NoSuchAmount was not found in misc"));
    Reward("Give_Gadget_CoinMagnet").Apply();
    EXPECT_EQ(Data::queuedGadgets.at("CoinMagnet"), 1);
    Reward("OneRun_Pimp_MustangFromHell").Apply();
    // The paint job brings its vehicle along: both fields of the next run's configuration are set
    // from MustangFromHell alone.
    EXPECT_EQ(Data::nextRunConfig->vehicle, "Mustang");
    EXPECT_EQ(Data::nextRunConfig->pimp, "MustangFromHell");
    EXPECT_EQ(Error([] { Reward("OneRun_Gadget_CoinMagnet").Apply(); }),
              "Category Gadget was combined with Type OneRun. This is not a valid combination.");
    EXPECT_EQ(Error([] { Reward("Give_Upgrade_Speed").Apply(); }),
              "Reward was invalid: Type Give was combined with category other than Coins or "
              "Gadget, with: Upgrade");
}

// The second identical unlock must change nothing: the vehicle is listed once and is new once.
TEST_F(ProgressionTest, UnlocksMarkShopItemsNewOnceAndCountTheShopMedal) {
    const std::string before = medals().getMedalProgression(MedalsManager::SHOPMASTER);
    Reward("Unlock_Vehicle_Schoolbus").Apply();
    Reward("Unlock_Vehicle_Schoolbus").Apply();
    EXPECT_EQ(std::count(Data::unlockedVehicles.begin(), Data::unlockedVehicles.end(), "Schoolbus"),
              1);
    EXPECT_EQ(Shop::GetNewVehicles(), std::vector<std::string>{"Schoolbus"});
    EXPECT_NE(medals().getMedalProgression(MedalsManager::SHOPMASTER), before);
    // Traffic, triggers and tracks are not shop items.
    const std::string counted = medals().getMedalProgression(MedalsManager::SHOPMASTER);
    Reward("Unlock_Traffic_Police").Apply();
    Reward("Unlock_Trigger_Bridge").Apply();
    Reward("Unlock_Track_Track9").Apply(); // a track the game does not have is kept, harmlessly
    EXPECT_TRUE(Has(Data::unlockedTraffic, "Police"));
    EXPECT_TRUE(Has(Data::unlockedTriggers, "Bridge"));
    EXPECT_TRUE(Unlocks::IsTrackUnlocked(9));
    EXPECT_FALSE(Has(Data::newItemList, "Police") || Has(Data::newItemList, "Bridge"));
    EXPECT_EQ(medals().getMedalProgression(MedalsManager::SHOPMASTER), counted);
    // Bought, it is new no longer.
    Data::coins = 100000;
    Shop::BuyVehicle("Schoolbus");
    EXPECT_TRUE(Shop::GetNewVehicles().empty());
}

TEST_F(ProgressionTest, AMissionShowsAtOnceAndIsReplacedOnlyAtTheNextTrackStart) {
    gShown.clear();
    Mission::clearedNotice = [](const Mission& m) { gShown.push_back(m.missionName); };
    Missions::UpdateMissions(); // a track start
    // Kept as a raw pointer to show below that the finish leaves the same object in place;
    // UpdateMissions replaces it, so it is not used after that.
    ScoreMission* score = Data::scoreMission.get();
    ASSERT_EQ(score->missionName, "ScoreMission_1");
    score->Update(score->goalScore - 1);
    EXPECT_FALSE(score->completed);
    score->Update(score->goalScore);
    score->Update(score->goalScore + 5); // once completed, nothing more is counted or shown
    EXPECT_TRUE(score->completed);
    EXPECT_EQ(gShown, std::vector<std::string>{"ScoreMission_1"});
    // The progress shows the goal on both sides, not the extra 5 sent after completion.
    EXPECT_EQ(score->getProgress(),
              std::to_string(score->goalScore) + "/" + std::to_string(score->goalScore));

    Missions::HandleCompletedMissions(); // race finish: numbers advance, the mission stays
    EXPECT_EQ(Data::currentMissions[0], 2);
    EXPECT_EQ(Data::scoreMission.get(), score);
    ASSERT_EQ(Data::completedMissions.size(), 1u);
    EXPECT_EQ(Data::missionRewards.size(), score->reward.size());

    Missions::UpdateMissions(); // next track start
    EXPECT_EQ(Data::scoreMission->missionName, "ScoreMission_2");
    EXPECT_EQ(Data::scoreMission->currentScore, 0);
    EXPECT_TRUE(Data::completedMissions.empty());
}

// The missions complete in the order misc, wreck, score, and the list must still come out as
// score, wreck, misc. The wreck and misc amounts are set one short of the goal, so a single
// further count completes each.
TEST_F(ProgressionTest, CompletedMissionsAreListedScoreWreckMiscWhateverTheirOrder) {
    Data::miscMission->Update("Coin", MiscMission::CUSTOM);
    Data::miscMission->currentAmount = Data::miscMission->goalAmount - 1;
    Data::miscMission->Update("Coin", MiscMission::CUSTOM);
    Data::wreckMission->currentAmount = Data::wreckMission->goalAmount - 1;
    Data::wreckMission->Update("Sedan", WreckMission::VEHICLES);
    Data::scoreMission->Update(Data::scoreMission->goalScore);
    Missions::HandleCompletedMissions();
    ASSERT_EQ(Data::completedMissions.size(), 3u);
    EXPECT_EQ(Data::completedMissions[0]->type, Mission::SCORE);
    EXPECT_EQ(Data::completedMissions[1]->type, Mission::WRECK);
    EXPECT_EQ(Data::completedMissions[2]->type, Mission::MISC);
}

// Follows the counts through a next run and a restart. Wreck amounts go on from 1 to 2 since the
// mission is unfinished; the score mission keeps 1234 for display after the restart and starts
// from zero at the next track start.
TEST_F(ProgressionTest, WreckAndMiscCountsCarryOverRunsAndRestarts) {
    Missions::UpdateMissions();
    WreckMission& wreck = *Data::wreckMission;
    wreck.Update("Sedan", WreckMission::VEHICLES);
    wreck.Update("Crate", WreckMission::DESTRUCTIBLES); // not a vehicle: the first needs vehicles
    EXPECT_EQ(wreck.currentAmount, 1);
    Data::scoreMission->Update(1234);
    RaceFinishAndNextTrack();
    EXPECT_EQ(Data::wreckMission->currentAmount, 1); // the same mission, counting on
    Data::wreckMission->Update("Taxi", WreckMission::VEHICLES);
    Missions::HandleCompletedMissions(); // kept with the run's save
    UserData::Save();

    StartUp(true); // the game starts again on its save
    EXPECT_EQ(Data::wreckMission->missionName, "WreckMission_1");
    EXPECT_EQ(Data::wreckMission->currentAmount, 2);
    EXPECT_EQ(Data::scoreMission->currentScore, 1234) << "the score mission shows the last run";
    Missions::UpdateMissions();
    Data::scoreMission->Update(10);
    EXPECT_EQ(Data::scoreMission->currentScore, 10) << "a score mission counts one run only";
}

TEST_F(ProgressionTest, MissionKindsCountWhatTheirListNames) {
    // Wreck mission 3 counts taxis; misc mission 15 the buildings' triggers, reported
    // with their prefix.
    Data::currentMissions = {1, 3, 15};
    Missions::InitMissions();
    WreckMission& taxis = *Data::wreckMission; // Taxi only, from traffic and props alike
    taxis.Update("Sedan", WreckMission::VEHICLES);
    taxis.Update("Taxi", WreckMission::VEHICLES);
    taxis.Update("Taxi", WreckMission::DESTRUCTIBLES);
    // One taxi as a vehicle and one as a destructible make 2; the sedan is not on the list.
    EXPECT_EQ(taxis.currentAmount, 2);
    MiscMission& buildings = *Data::miscMission; // the buildings' triggers
    ASSERT_EQ(buildings.GetCollectType(), MiscMission::CUSTOM);
    buildings.Update("Coin", MiscMission::CUSTOM);
    EXPECT_EQ(buildings.currentAmount, 0);
    // Counts although the mission's collect type is CUSTOM and the report comes as TRIGGER; the
    // one building reaches the goal.
    buildings.Update("ExplosionTrigger_Bridge", MiscMission::TRIGGER);
    EXPECT_TRUE(buildings.completed);
}

// Table numbers run from 1, so the size is the last number. Completing that mission leaves the
// number where it is and puts in a fresh, uncompleted mission, which pays again in the second
// round.
TEST_F(ProgressionTest, TheLastMissionOfATableRepeatsAndPaysAgain) {
    const int last = Missions::TableSize(Mission::SCORE);
    Data::currentMissions = {last, 1, 1};
    Missions::InitMissions();
    for (int run = 0; run < 2; ++run) {
        const int coins = Data::coins;
        Data::scoreMission->Update(Data::scoreMission->goalScore);
        RaceFinishAndNextTrack();
        EXPECT_EQ(Data::currentMissions[0], last);
        EXPECT_GT(Data::coins, coins);
        EXPECT_FALSE(Data::scoreMission->completed);
    }
    // Two numbers cannot be shared out to the three kinds, so this throws instead of filling up.
    EXPECT_EQ(Error([] {
                  Data::currentMissions = {1, 1};
                  Missions::InitMissions();
              }),
              "The number of current missions was not equal to three.");
}

TEST_F(ProgressionTest, LevelsRiseStarByStarAndRecomputeFromTheMissions) {
    const int needed = Level::GetReqXPInCurLevel();
    // One point short, so the next point completes the level: the level goes to 2 and the points
    // within it start again at 0, while a further point does not reach level 3.
    Data::XPWithinLevel = needed - 1;
    Data::levelUpRewards.clear();
    EXPECT_TRUE(Level::AddExperiencePoint());
    EXPECT_EQ(Data::playerLevel, 2);
    EXPECT_EQ(Data::XPWithinLevel, 0);
    EXPECT_FALSE(Data::levelUpRewards.empty());
    EXPECT_TRUE(Has(Data::unlockedPimps, "MustangAmerican"));
    EXPECT_EQ(Data::medalProgression[MedalsManager::TERROROFTRAFFFIC], 2);
    EXPECT_FALSE(Level::AddExperiencePoint());

    // Mission numbers 4, 1, 2: ScoreMission_1..3 and MiscMission_1 count.
    const EntryDict& shared = Data::Shared;
    // A current number n means the n - 1 missions before it are done, so wreck number 1 adds
    // nothing.
    int sum = 0;
    for (int n = 1; n <= 3; ++n) {
        sum += shared.at("ScoreMissions")
                   ->d()
                   .at("ScoreMission_" + std::to_string(n))
                   ->d()
                   .at("XP")
                   ->i();
    }
    sum += shared.at("MiscMissions")->d().at("MiscMission_1")->d().at("XP")->i();
    Data::currentMissions = {4, 1, 2};
    // Level 7 and a list without MustangAmerican do not fit the missions; the computation must
    // replace the level and restore the unlock.
    Data::playerLevel = 7;
    Data::unlockedPimps = {"MustangNormal"};
    Level::ComputePlayerLevelAndXPBasedOnMissions();
    const int level2 = shared.at("Levels")->d().at("Level2")->d().at("XP")->i();
    // The checks after this need a sum that reaches level 2; if the data changes so that it
    // reaches level 3, the expected level here has to change too.
    ASSERT_GE(sum, level2);
    EXPECT_EQ(Data::playerLevel, 2);
    EXPECT_EQ(Data::XPWithinLevel, sum - level2);
    EXPECT_TRUE(Has(Data::unlockedPimps, "MustangAmerican")) << "level unlocks come back";
}

TEST_F(ProgressionTest, MedalThresholdsHoldAcrossRunsAndRestarts) {
    const int crashes = medals().Threshold(MedalsManager::CARCRASHER);
    // Two short of the threshold: one crash before the restart, one after it, and the medal must
    // come just with the second.
    Data::medalProgression[MedalsManager::CARCRASHER] = crashes - 2;
    medals().updateMedal(MedalsManager::CARCRASHER, 1);
    UserData::Save();
    StartUp(true);
    EXPECT_FALSE(medals().isMedalObtained(MedalsManager::CARCRASHER));
    medals().updateMedal(MedalsManager::CARCRASHER, 1);
    EXPECT_TRUE(medals().isMedalObtained(MedalsManager::CARCRASHER));
    medals().updateMedal(MedalsManager::CARCRASHER, 1); // obtained: no more counting
    EXPECT_EQ(medals().getMedalProgression(MedalsManager::CARCRASHER),
              std::to_string(crashes) + "/" + std::to_string(crashes));

    const int best = medals().Threshold(MedalsManager::ULTRASLAM);
    medals().updateMedal(MedalsManager::ULTRASLAM, 1000);
    // This medal keeps the best value instead of a sum: 500 after 1000 changes nothing.
    medals().updateMedal(MedalsManager::ULTRASLAM, 500);
    EXPECT_EQ(medals().getMedalProgression(MedalsManager::ULTRASLAM), "1,000");
    // Three times the threshold is stored as the threshold itself, so the value is capped there.
    medals().updateMedal(MedalsManager::ULTRASLAM, best * 3);
    EXPECT_TRUE(medals().isMedalObtained(MedalsManager::ULTRASLAM));
    EXPECT_EQ(Data::medalProgression[MedalsManager::ULTRASLAM], best);

    // The level medal follows the level after a restart.
    Data::playerLevel = medals().Threshold(MedalsManager::TERROROFTRAFFFIC);
    medals().updateMedal(MedalsManager::TERROROFTRAFFFIC, Data::playerLevel);
    EXPECT_TRUE(medals().isMedalObtained(MedalsManager::TERROROFTRAFFFIC));
    // The numbers 10 and -1 get a plain answer, false and an empty text, and no exception.
    EXPECT_FALSE(medals().isMedalObtained(10));
    EXPECT_EQ(medals().getMedalProgression(-1), "");
}

TEST_F(ProgressionTest, TheMedalCheatLeavesEachMedalOneStepShort) {
    medals().cheatNearlyGetAllMedals();
    EXPECT_EQ(medals().ObtainedCount(), 0);
    EXPECT_FALSE(Has(Data::unlockedVehicles, "ChevyNova"));
    EXPECT_EQ(Data::obtainedHiddenPackages.size(), 9u);
    EXPECT_EQ(Data::playerLevel, medals().Threshold(MedalsManager::TERROROFTRAFFFIC) - 1);
    medals().updateMedal(MedalsManager::CARCRASHER, 1);
    // For this medal the second argument is the number of a package, not an amount. Number 8 has
    // to be the one the cheat left out, as a package already listed is refused.
    medals().updateMedal(MedalsManager::GOLDENMECHANIC, 8);
    // ChevyNova is the one shop item left locked, so this completes the shop medal as the third.
    Unlocks::UnlockObject("Vehicle", "ChevyNova");
    EXPECT_EQ(medals().ObtainedCount(), 3);
}

// Package 4 reported twice raises the count to 1 of 10 and logs an error for the repeat. The list
// is part of the save, so number and progress are the same after a restart.
TEST_F(ProgressionTest, AHiddenPackageCountsOnceTowardItsMedal) {
    medals().updateMedal(MedalsManager::GOLDENMECHANIC, 4);
    medals().updateMedal(MedalsManager::GOLDENMECHANIC, 4);
    EXPECT_EQ(Data::obtainedHiddenPackages, std::vector<int>{4});
    EXPECT_EQ(medals().getMedalProgression(MedalsManager::GOLDENMECHANIC), "1/10");
    EXPECT_TRUE(log.contains(engine::log::Level::Error,
                             "Hidden package was attempted to be entered twice in list!"));
    UserData::Save();
    StartUp(true);
    EXPECT_EQ(Data::obtainedHiddenPackages, std::vector<int>{4});
    EXPECT_EQ(medals().getMedalProgression(MedalsManager::GOLDENMECHANIC), "1/10");
}

// One number outside its table resets all three: 2 and 1 would be valid alone, but the start falls
// back to 1, 1, 1 and warns with the rejected list.
TEST_F(ProgressionTest, ASaveWithMissionsTheTablesDoNotHaveStillStarts) {
    Data::currentMissions = {99, 2, 1};
    UserData::Save();
    StartUp(true);
    EXPECT_EQ(Data::currentMissions, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(Data::scoreMission->missionName, "ScoreMission_1");
    EXPECT_TRUE(log.contains(engine::log::Level::Warning, "the saved CurrentMissions [99,2,1]"));
}

TEST_F(ProgressionTest, BuyingWithTooFewCoinsChangesNothing) {
    Data::coins = Shop::GetGadgetCost("FullForceNitro") - 1;
    const std::vector<std::string> gadgets = Data::currRunConfig->gadgets;
    EXPECT_FALSE(Shop::CanBuyGadget("FullForceNitro"));
    Shop::BuyGadget("FullForceNitro");
    EXPECT_EQ(Data::coins, Shop::GetGadgetCost("FullForceNitro") - 1);
    EXPECT_EQ(Data::currRunConfig->gadgets, gadgets);
    EXPECT_EQ(Data::queuedGadgets.at("FullForceNitro"), 0);
    // Calling BuyGadget without enough coins is logged as an error rather than thrown, so a caller
    // asks CanBuyGadget first.
    EXPECT_TRUE(log.contains(engine::log::Level::Error, "Shop::AddGadget was called"));
    // Unlocked first, so that the missing coins are what stops the purchase.
    Unlocks::UnlockVehicle("Schoolbus");
    Shop::BuyVehicle("Schoolbus");
    EXPECT_FALSE(Has(Data::boughtVehicles, "Schoolbus"));
    Shop::SetCurrentVehicle("Schoolbus"); // not bought: refused
    EXPECT_NE(Data::currRunConfig->vehicle, "Schoolbus");
    EXPECT_FALSE(Shop::CanBuyVehicle("Tank")); // locked
}

TEST_F(ProgressionTest, GadgetsBoughtTwiceQueueAndEachRunTakesOneUse) {
    Data::coins = 10000;
    const int price = Shop::GetGadgetCost("FullForceNitro");
    Shop::BuyGadget("FullForceNitro");
    Shop::BuyGadget("FullForceNitro");
    // The first purchase goes into the current run's configuration and the second, finding it
    // there, into the queue; both count as owned.
    EXPECT_EQ(Shop::GetNumOwnedGadgets("FullForceNitro"), 2);
    // The gadget in the configuration is priced here, not the queued one.
    EXPECT_EQ(Shop::GetCurrentConfigCoins(), price);
    EXPECT_EQ(Data::coins, 10000 - 2 * price);
    // The next run: its configuration starts empty and takes one queued use.
    Data::nextRunConfig->CopyToRunConfiguration(*Data::currRunConfig);
    Data::queuedGadgets.at("TimerFreeze") = 3;
    // Takes one use per queued gadget: FullForceNitro goes from 1 to 0 and TimerFreeze from 3 to
    // 2.
    Shop::UpdateGadgetQueueIntoConfig();
    EXPECT_EQ(Data::currRunConfig->gadgets,
              (std::vector<std::string>{"FullForceNitro", "TimerFreeze"}));
    EXPECT_EQ(Data::queuedGadgets.at("FullForceNitro"), 0);
    EXPECT_EQ(Data::queuedGadgets.at("TimerFreeze"), 2);
    // Upgrades top out at level 5 with nothing to pay and nothing logged.
    Data::upgradedLevels.at("Speed") = 4;
    // The price is that of the level to be reached: from level 4 the field Cost5 is read.
    EXPECT_EQ(Shop::GetUpgradeCost("Speed"),
              Data::Shared.at("Upgrades")->d().at("Speed")->d().at("Cost5")->i());
    Shop::BuyUpgrade("Speed");
    EXPECT_EQ(Shop::GetUpgradeLevel("Speed"), 5);
    log.clear();
    EXPECT_EQ(Shop::GetUpgradeCost("Speed"), 0);
    EXPECT_FALSE(Shop::CanBuyUpgrade("Speed"));
    EXPECT_EQ(log.count(engine::log::Level::Error), 0);
}

TEST_F(ProgressionTest, TheDataUnlocksEveryItemOverPlayAndVehiclesByTheShopsLevels) {
    // Every gadget, upgrade, traffic type, building trigger, vehicle and paint job
    // comes from a mission or a level.
    for (const char* table : {"ScoreMissions", "WreckMissions", "MiscMissions"}) {
        // Walks the shipped mission tables and applies the unlocks only; coins and gadgets given
        // would add nothing to the lists checked below.
        for (const auto& [name, mission] : Data::Shared.at(table)->d()) {
            for (const DicEntryPtr& reward : mission->d().at("Reward")->l()) {
                // Constructing the Reward also proves that each shipped reward string parses,
                // since a bad one throws.
                Reward r(reward->s());
                if (r.type == "Unlock") {
                    r.Apply();
                }
            }
        }
    }
    Data::playerLevel = 1;
    // Plays ten level-ups from 1 to 11 for their unlocks. The points are set to just what the
    // level needs, so AddExperience(0) adds nothing but still makes the step.
    for (int level = 2; level <= 11; ++level) {
        Data::XPWithinLevel = Level::GetReqXPInCurLevel();
        Level::AddExperience(0);
    }
    for (const std::string& item : Shop::GetAllGadgets()) {
        EXPECT_TRUE(Has(Data::unlockedGadgets, item)) << item;
    }
    for (const std::string& item : Shop::GetAllUpgrades()) {
        EXPECT_TRUE(Has(Data::unlockedUpgrades, item)) << item;
    }
    for (const std::string& item : Data::Shared.at("Traffic")->d().keys()) {
        EXPECT_TRUE(Has(Data::unlockedTraffic, item)) << item;
    }
    for (const char* building : {"OfficeBuilding", "CarDealer", "Crane", "Bridge", "Warehouse",
                                 "Kiosk", "PoliceHangar", "Parking", "WaterTower"}) {
        EXPECT_TRUE(Has(Data::unlockedTriggers, building)) << building;
    }
    // The shop medal counts unlocks and not purchases, so it is reached without buying anything.
    EXPECT_TRUE(medals().isMedalObtained(MedalsManager::SHOPMASTER));
    // The shop screen's lock labels: the level that brings each vehicle and paint job.
    const std::pair<const char*, int> byLevel[] = {{"MustangAmerican", 2},
                                                   {"Schoolbus", 3},
                                                   {"MustangXformGold", 4},
                                                   {"WheelLoader", 5},
                                                   {"MustangFromHell", 6},
                                                   {"MonsterTruck", 7},
                                                   {"Tank", 8},
                                                   {"Boeing", 9},
                                                   {"ChevyNova", 10}};
    for (const auto& [item, level] : byLevel) {
        // These numbers follow the shipped level data; moving an unlock to another level there
        // means changing the pair above.
        EXPECT_EQ(Shop::GetUnlockLevel(item), level) << item;
    }
    for (int track = 2; track <= 6; ++track) {
        EXPECT_TRUE(Unlocks::IsTrackUnlocked(track)) << track;
    }
}

} // namespace
