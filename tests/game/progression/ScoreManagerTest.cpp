// Score keeping: every kind of event lands in its list and sums, multipliers
// compound over the whole run, destroyed objects stop counting once the race
// has finished, and each wreck refills the chain window.
#include "../world/PropsTestSupport.h"

#include "game/core/GameError.h"
#include "game/progression/ScoreEntry.h"

#include <algorithm>
#include <functional>

namespace {

using propstest::PropsFixture;
using Bonus = ScoreManager::Bonus;

// Adds two shortcuts to the props fixture. The score state sits in static members of Data, so the
// tests fire events through the manager and then read Data directly. score() dereferences the
// shared pointer without a check, so a manager must exist before it is called.
class ScoreManagerTest : public PropsFixture {
protected:
    ScoreManager& score() { return *Scripts::scoreManager; }
    // The multiplier is applied only when the score is read, and totalScore itself stays
    // unmultiplied: 5000 points with a multiplier of 2 give 10000 here.
    static int RunScore() { return Data::totalScore * Data::scoreMultiplier; }
};

// One row of the table below: the event to fire and where its effect must show. The list and sum
// are pointers into Data, so they are read after the event and not copied when the table is built.
struct ScoreCase {
    const char* name;
    std::function<void(ScoreManager&)> event;
    std::vector<ScoreEntry>* list;
    int* sum;
    ScoreEntry entry;
};

TEST_F(ScoreManagerTest, EachEventAddsItsEntryToItsListSumAndTotal) {
    const std::vector<ScoreCase> cases = {
        {"traffic",
         [](ScoreManager& s) { s.DestroyedTraffic("Sedan"); },
         &Data::destroyedTrafficList,
         &Data::trafficScore,
         {"Sedan", 500}},
        {"prop",
         [](ScoreManager& s) { s.DestroyedDestructible("Crate"); },
         &Data::destroyedDestructiblesList,
         &Data::destructiblesScore,
         {"Crate", 100}},
        {"building",
         [](ScoreManager& s) { s.DestroyedBuilding("Kiosk"); },
         &Data::destroyedBuildingsList,
         &Data::buildingsScore,
         {"Kiosk", 5000}},
        {"small cash",
         [](ScoreManager& s) { s.ObtainedCashBonus(); },
         &Data::obtainedCashList,
         &Data::cashScore,
         {"CashBonusSmall", 1000}},
        {"big cash",
         [](ScoreManager& s) { s.ObtainedCashBonusBig(); },
         &Data::obtainedCashList,
         &Data::cashScore,
         {"CashBonusBig", 5000}},
        {"speed bonus",
         [](ScoreManager& s) { s.AddBonus(Bonus::SPEED); },
         &Data::obtainedExtrasList,
         &Data::extraScore,
         {"BonusSpeed", 2500}},
        // The entry is spelt with a capital H and D, the data key without.
        {"jump height",
         [](ScoreManager& s) { s.AddBonus(Bonus::JUMPHEIGHT); },
         &Data::obtainedExtrasList,
         &Data::extraScore,
         {"BonusJumpHeight", 3000}},
        {"jump distance",
         [](ScoreManager& s) { s.AddBonus(Bonus::JUMPDISTANCE); },
         &Data::obtainedExtrasList,
         &Data::extraScore,
         {"BonusJumpDistance", 3500}},
        {"chain combo",
         [](ScoreManager& s) { s.AddChainComboBonus("ChainReactionMedium"); },
         &Data::obtainedExtrasList,
         &Data::extraScore,
         {"ChainReactionMedium", 15000}},
    };
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Several rows share a list and a sum, such as the two cash rows. Without this reset the
        // second one would find two entries and a sum of 6000.
        score().Reset();
        c.event(score());
        // This must stop the test on failure, because front() on an empty vector is undefined.
        ASSERT_EQ(c.list->size(), 1u);
        EXPECT_EQ(c.list->front(), c.entry);
        EXPECT_EQ(*c.sum, c.entry.score);
        EXPECT_EQ(Data::totalScore, c.entry.score);
        EXPECT_EQ(Data::scoreMultiplier, 1);
    }
}

TEST_F(ScoreManagerTest, MultipliersCompoundOverTheWholeRun) {
    score().DestroyedBuilding("Kiosk");
    score().Obtained2XMultiplier();
    EXPECT_EQ(RunScore(), 10000); // points from before the pick-up count double too
    // Factors multiply and do not add: 2 * 4 gives 8, where a sum would give 6.
    score().Obtained4XMultiplier();
    EXPECT_EQ(Data::scoreMultiplier, 8);
    score().Obtained2XMultiplier();
    EXPECT_EQ(Data::scoreMultiplier, 16);
    // The list keeps the pick-up order and the repeat. The number in these entries is the factor
    // and not points, which is why extraScore stays at 0 below.
    EXPECT_EQ(Data::obtainedExtrasList,
              (std::vector<ScoreEntry>{
                  {"ScoreMultiplier2X", 2}, {"ScoreMultiplier4X", 4}, {"ScoreMultiplier2X", 2}}));
    EXPECT_EQ(Data::extraScore, 0);
    // The total still holds the raw points of the building, although RunScore() would now give
    // 5000 * 16 = 80000.
    EXPECT_EQ(Data::totalScore, 5000);
}

TEST_F(ScoreManagerTest, AfterTheRaceOnlyCashMultipliersAndBonusesCount) {
    // Both values are picked so that a change would show: a chain step would make the count 3, and
    // a refill would put the time back to 2.0.
    Data::currentChainReaction = 2;
    Data::chainReactionTimeLeft = 0.5f;
    flow->RaceFinished();
    // Everything below rests on this flag, so the test stops here if it is not set.
    ASSERT_TRUE(flow->IsRaceFinished());

    score().DestroyedTraffic("Sedan");
    score().DestroyedDestructible("Crate");
    score().DestroyedBuilding("Kiosk");
    // A chain combo goes to the same list as the bonuses, yet it is blocked after the race while
    // AddBonus below still counts.
    score().AddChainComboBonus("ChainReactionBig");
    EXPECT_TRUE(Data::destroyedTrafficList.empty());
    EXPECT_TRUE(Data::destroyedDestructiblesList.empty());
    EXPECT_TRUE(Data::destroyedBuildingsList.empty());
    EXPECT_TRUE(Data::obtainedExtrasList.empty());
    EXPECT_EQ(Data::totalScore, 0);
    EXPECT_EQ(Data::currentChainReaction, 2); // no chain step either
    EXPECT_FLOAT_EQ(Data::chainReactionTimeLeft, 0.5f);

    score().ObtainedCashBonus();
    score().Obtained4XMultiplier();
    score().AddBonus(Bonus::SPEED);
    EXPECT_EQ(Data::obtainedCashList.size(), 1u);
    // The multiplier and the speed bonus are both extras, but only the bonus brings points.
    EXPECT_EQ(Data::obtainedExtrasList.size(), 2u);
    // The bonus comes after the multiplier and is still multiplied: 3500 * 4 = 14000.
    EXPECT_EQ(RunScore(), (1000 + 2500) * 4);
}

TEST_F(ScoreManagerTest, EveryWreckStepsTheChainAndRefillsItsWindow) {
    score().DestroyedTraffic("Sedan");
    EXPECT_EQ(Data::currentChainReaction, 1);
    EXPECT_FLOAT_EQ(Data::chainReactionTimeLeft, 2.0f);
    // Lowering the time lets the next check tell a refill from no change, and also from an
    // addition, which would give 2.1.
    Data::chainReactionTimeLeft = 0.1f; // nearly run out
    score().DestroyedTraffic("Sedan");
    EXPECT_EQ(Data::currentChainReaction, 2);
    EXPECT_FLOAT_EQ(Data::chainReactionTimeLeft, 2.0f);
    // Props and buildings are not part of a chain.
    score().DestroyedDestructible("Crate");
    score().DestroyedBuilding("Kiosk");
    EXPECT_EQ(Data::currentChainReaction, 2);
}

TEST_F(ScoreManagerTest, BonusesAreRememberedUntilReset) {
    EXPECT_FALSE(score().HasBonus(Bonus::SPEED));
    score().AddBonus(Bonus::JUMPHEIGHT);
    EXPECT_TRUE(score().HasBonus(Bonus::JUMPHEIGHT));
    EXPECT_FALSE(score().HasBonus(Bonus::SPEED));
    // The manager does not refuse a repeat; the run manager asks first.
    score().AddBonus(Bonus::JUMPHEIGHT);
    // Both calls scored, 3000 each, although the bonus was already remembered after the first.
    EXPECT_EQ(Data::extraScore, 6000);

    // Non-zero chain values, so that a Reset() that cleared them would be noticed at the end of
    // the test.
    Data::currentChainReaction = 3;
    Data::chainReactionTimeLeft = 1.0f;
    score().Reset();
    // Reset() has to forget the bonuses as well as the points, or HasBonus() would still report
    // them in the next run.
    for (Bonus b : {Bonus::SPEED, Bonus::JUMPHEIGHT, Bonus::JUMPDISTANCE}) {
        EXPECT_FALSE(score().HasBonus(b));
    }
    EXPECT_TRUE(Data::obtainedExtrasList.empty());
    EXPECT_EQ(Data::extraScore, 0);
    EXPECT_EQ(Data::totalScore, 0);
    // The chain belongs to the run manager.
    EXPECT_EQ(Data::currentChainReaction, 3);
    EXPECT_FLOAT_EQ(Data::chainReactionTimeLeft, 1.0f);
}

TEST_F(ScoreManagerTest, BadNamesAndBonusesAreDataErrorsThatScoreNothing) {
    // A value that matches none of the known bonuses, which takes AddBonus to its error branch.
    const auto unknownBonus = static_cast<Bonus>(7);
    try {
        score().AddBonus(unknownBonus);
        // Reached only when nothing was thrown. The try block is written out because EXPECT_THROW
        // checks the type alone and the message matters here too.
        FAIL() << "no error";
    } catch (const GameError& e) {
        EXPECT_STREQ(e.what(), "Unknown bonus! in ScoreManager::AddBonus");
    }
    EXPECT_TRUE(score().HasBonus(unknownBonus)); // remembered before the check
    EXPECT_THROW(score().DestroyedTraffic("Spaceship"), GameError);
    EXPECT_THROW(score().DestroyedDestructible("Piano"), GameError);
    EXPECT_THROW(score().AddChainComboBonus("ChainReactionHuge"), GameError);
    // Covers both the unknown bonus and the unknown chain combo, since either would have landed in
    // this list.
    EXPECT_TRUE(Data::obtainedExtrasList.empty());
    EXPECT_TRUE(Data::destroyedTrafficList.empty());
    // A wreck with an unknown name throws before it steps the chain, so the count is still 0.
    EXPECT_EQ(Data::currentChainReaction, 0);
    EXPECT_EQ(Data::totalScore, 0);
}

TEST_F(ScoreManagerTest, EntriesSortByItemSoLikeOnesStandTogether) {
    std::vector<ScoreEntry> extras = {{"ScoreMultiplier2X", 2},
                                      {"BonusSpeed", 2500},
                                      {"ScoreMultiplier2X", 2},
                                      {"ChainReactionSmall", 5000}};
    // Sorting uses the entries' own order, which goes by item name. A stable sort also keeps
    // entries with the same item in the order they were obtained.
    std::stable_sort(extras.begin(), extras.end());
    EXPECT_EQ(extras, (std::vector<ScoreEntry>{{"BonusSpeed", 2500},
                                               {"ChainReactionSmall", 5000},
                                               {"ScoreMultiplier2X", 2},
                                               {"ScoreMultiplier2X", 2}}));
    // The scores run against the names here, 9 before 1, so the result shows that the name
    // decides. The next line shows that scores do not break a tie either.
    EXPECT_LT(ScoreEntry("A", 9).CompareTo(ScoreEntry("B", 1)), 0);
    EXPECT_EQ(ScoreEntry("A", 9).CompareTo(ScoreEntry("A", 1)), 0);
}

TEST_F(ScoreManagerTest, StartUpMakesAFreshManager) {
    // With the old manager gone, a non-null pointer after Init() proves that a new one was made.
    // score() must not be called in between.
    Scripts::scoreManager.reset();
    Data::totalScore = 77;
    Data::scoreMultiplier = 4;
    // The medal manager made beside it counts the shop's tables.
    for (const char* table : {"Car", "Pimps", "Gadgets", "Upgrades"}) {
        // Empty tables are enough here, as they only have to be present to be counted.
        Data::Shared.set(table, std::make_shared<DicEntry>(EntryDict()));
    }
    Scripts::Init();
    ASSERT_NE(Scripts::scoreManager, nullptr);
    // The leftover 77 and 4 set above are cleared by start-up, with no call to Reset() from the
    // test.
    EXPECT_EQ(Data::totalScore, 0);
    EXPECT_EQ(Data::scoreMultiplier, 1);
}

} // namespace
