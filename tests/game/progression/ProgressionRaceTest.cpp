// The progression in the track scene: the secret crates pay out their table in
// turn, hidden packages once found stay found, a vehicle lent for one run goes
// back to the player's own, and a mission reached in the run shows at once.
#include "../race/RaceTestSupport.h"

#include "game/core/RunConfiguration.h"
#include "game/progression/MedalsManager.h"
#include "game/progression/Mission.h"
#include "game/progression/Reward.h"
#include "game/ui/InterfacePanel.h"

#include <cstdlib>

namespace racetest {
namespace {

class ProgressionRace : public RaceFixture {
protected:
    engine::log::Capture log;
    // Returns the first active pick-up whose name starts with the prefix, or null. Empty slots are
    // skipped, and the pointer is borrowed from the manager.
    engine::Object* PickUp(const std::string& aPrefix) {
        for (const auto& p : Manager().activePickUps()) {
            if (p && p->name().rfind(aPrefix, 0) == 0) {
                return p.get();
            }
        }
        return nullptr;
    }
    // Drives nowhere: the pick-up comes to the vehicle.
    void Collect(engine::Object* aPickUp) {
        aPickUp->transform().setPosition(Car().transform().position());
        Frames(2);
    }
    // Wrecks the car and waits up to 3000 frames for the finished state. The ASSERT leaves this
    // helper alone, so a caller goes on even after it failed.
    void FinishTheRun() {
        Car().ExplodeCar();
        ASSERT_TRUE(FramesUntil([&] { return Flow().flow() == TrackScript::RACE_FINISHED; }, 3000));
    }
    // Crates are numbered from 1, so the size of the table is also the number of its last crate.
    static std::string CrateString(int aNumber) {
        return Data::Shared.at("SecretCrate")->d().at("SecretCrate" + std::to_string(aNumber))->s();
    }
};

TEST_F(ProgressionRace, SecretCratesGiveTheirTableInTurn) {
    Data::nextSpecialCrate = 2;
    LoadTrack();
    Frames(2);
    StartAndGo();
    engine::Object* crate = PickUp("PickUp_SecretCrate");
    ASSERT_NE(crate, nullptr);
    Collect(crate);
    ASSERT_TRUE(Data::newRewardFromCrate);
    EXPECT_EQ(Data::newRewardFromCrate->hashName, CrateString(2));
    EXPECT_EQ(Data::nextSpecialCrate, 3);
    const int coins = Data::coins;
    // Cleared so that the finish adds the crate's 300 coins and nothing gathered in the run.
    Data::gainedCoins = 0;
    FinishTheRun();
    // The second crate's coins are paid when the race finishes.
    EXPECT_EQ(CrateString(2), "Give_Coins_CrateCoins300");
    EXPECT_EQ(Data::coins, coins + 300);

    LoadTrack(); // the next run offers the next crate, and the last one keeps coming back
    Frames(2);
    EXPECT_FALSE(Data::newRewardFromCrate);
    // A number beyond the table stands for a player who has had all crates; the last one is then
    // given.
    Data::nextSpecialCrate = 99;
    LoadTrack();
    Frames(2);
    StartAndGo();
    ASSERT_NE(PickUp("PickUp_SecretCrate"), nullptr);
    Collect(PickUp("PickUp_SecretCrate"));
    const int last = static_cast<int>(Data::Shared.at("SecretCrate")->d().size());
    EXPECT_EQ(Data::newRewardFromCrate->hashName, CrateString(last));
}

TEST_F(ProgressionRace, AHiddenPackageFoundStaysFoundOverRuns) {
    LoadTrack();
    Frames(2);
    StartAndGo();
    engine::Object* package = PickUp("PickUp_HiddenPackage");
    ASSERT_NE(package, nullptr);
    // Copied now, because the pick-up may not outlive its collection.
    const std::string name = package->name();
    // PickUp_HiddenPackage has 20 characters, so this reads the package number that follows it.
    const int number = std::atoi(name.c_str() + 20);
    const int miscBefore = Data::miscMission->currentAmount;
    Collect(package);
    EXPECT_EQ(Data::obtainedHiddenPackages, std::vector<int>{number});
    EXPECT_EQ(Data::medalProgression[MedalsManager::GOLDENMECHANIC], 1);
    EXPECT_GE(Data::miscMission->currentAmount, miscBefore) << "counted when the mission asks";
    FinishTheRun();
    LoadTrack();
    Frames(2);
    for (const auto& p : Manager().activePickUps()) {
        // An empty slot is compared as an empty string, which cannot equal the package's name.
        EXPECT_NE(p ? p->name() : std::string(), name) << "a found package is not placed again";
    }
    EXPECT_EQ(Data::medalProgression[MedalsManager::GOLDENMECHANIC], 1);
}

// The loan sits in the configuration of the next run and is used up by one LoadTrack:
// playerCarModel follows it, playerCar does not, and the second LoadTrack brings the Mustang back.
TEST_F(ProgressionRace, AVehicleLentForOneRunGoesBackToThePlayersOwn) {
    Reward("OneRun_Vehicle_Tank").Apply();
    LoadTrack();
    Frames(2);
    EXPECT_EQ(Data::currRunConfig->vehicle, "Tank");
    EXPECT_EQ(Data::playerCarModel, "Tank");
    EXPECT_EQ(Data::currRunConfig->pimp, "TankNormal") << "the Mustang's paint does not fit";
    EXPECT_EQ(Data::playerCar, "Mustang");
    LoadTrack();
    Frames(2);
    EXPECT_EQ(Data::currRunConfig->vehicle, "Mustang");
    EXPECT_EQ(Data::playerCarModel, "Mustang");
}

TEST_F(ProgressionRace, AMissionReachedInTheRunShowsAtOnceAndPaysAtTheFinish) {
    LoadTrack();
    Frames(2);
    StartAndGo();
    // The reference is good until the next LoadTrack, which replaces the mission, so it is not
    // used after that.
    ScoreMission& mission = *Data::scoreMission;
    const std::string name = mission.missionName;
    // Reaching the goal is noticed from the total score within one frame, while the reward waits
    // for the finish.
    Data::totalScore = mission.goalScore;
    Frames(1);
    EXPECT_TRUE(mission.completed);
    EXPECT_TRUE(log.contains("InterfacePanelScript received MissionCleared: " + name));
    FinishTheRun();
    ASSERT_EQ(Data::completedMissions.size(), 1u);
    EXPECT_EQ(Data::completedMissions.front()->missionName, name);
    // Index 0 is the score mission; its number moves from 1 to 2 at the finish.
    EXPECT_EQ(Data::currentMissions[0], 2);
    EXPECT_EQ(Data::missionRewards.size(), mission.reward.size());
    EXPECT_EQ(Data::scoreMission->missionName, name) << "replaced only at the next track start";
    LoadTrack();
    Frames(1);
    EXPECT_EQ(Data::scoreMission->missionName, "ScoreMission_2");
    EXPECT_TRUE(Data::missionRewards.empty());
}

TEST_F(ProgressionRace, TheUnlockCheatOpensEveryShopItemTrafficTypeAndTrigger) {
    LoadTrack();
    Frames(2);
    Flow().CheatUnlockEverything();
    // The expected counts come from the data tables, so new vehicles or traffic types need no
    // change here; the nine triggers are a fixed number.
    EXPECT_EQ(Data::unlockedVehicles.size(), Data::Shared.at("Car")->d().size());
    EXPECT_EQ(Data::unlockedTraffic.size(), Data::Shared.at("Traffic")->d().size());
    EXPECT_EQ(Data::unlockedTriggers.size(), 9u); // every building with a trigger
    EXPECT_TRUE(Scripts::medalManager->isMedalObtained(MedalsManager::SHOPMASTER));
    EXPECT_TRUE(log.contains("Cheat: Unlocked everything"));
}

} // namespace
} // namespace racetest
