// The screens after a run and the shop, driven through their buttons: the
// results count (its skip, the high score, the save), the level screen's
// skippable waits, the unlock screen's order, and the shop's refusal.
#include "engine/core/Prefs.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/RunConfiguration.h"
#include "game/progression/Mission.h"
#include "game/progression/Reward.h"
#include "game/progression/ScoreEntry.h"
#include "game/ui/GenericFunctionsScript.h"
#include "game/ui/ItemUnlocked.h"
#include "game/ui/Levels.h"
#include "game/ui/Results.h"
#include "game/ui/ResultsPanel.h"
#include "game/ui/ShopPanel.h"
#include "tests/game/ui/InterfaceTestSupport.h"

namespace {

using uitest::InterfaceFixture;

class ScreensFixture : public InterfaceFixture {
protected:
    Results& Count() { return *rt->find("resultsPanel")->get<Results>(); }
    // The run is over: its results come up (as the track flow brings them).
    void ShowResults() {
        Interface().Results();
        Frames(1);
    }
    // Game seconds until the count is over and its next button shows.
    double TimeToNextButton() {
        const double from = Now();
        EXPECT_TRUE(FramesUntil([&] { return Count().sequenceDone(); }, 1200));
        return Now() - from;
    }
};

TEST_F(ScreensFixture, AnEmptyRunCountsForFourSecondsAndATapSkipsEveryPause) {
    LoadTrack();
    Frames(2);
    ShowResults();
    EXPECT_NEAR(TimeToNextButton(), 4.0, 0.1); // 0.7 + 0.3 + 1 + 1 + 1
    EXPECT_EQ(Text(Count().totalScoreValue), "0");
    EXPECT_TRUE(ui::Shown(Count().nextButton));

    // Again with a tap at once: only the ticks of the icons are left.
    LoadTrack();
    Frames(2);
    Data::destroyedTrafficList = {ScoreEntry("Taxi", 600), ScoreEntry("Sedan", 500)};
    Data::totalScore = 1100;
    Data::highScore = 99999; // (a new high score would add its unskippable second)
    ShowResults();
    ASSERT_TRUE(Tap("ResultsBlocker")); // the whole screen under the rows
    EXPECT_LT(TimeToNextButton(), 0.5);
    EXPECT_EQ(Text(Count().trafficValue), "1,100");
    EXPECT_EQ(Count().iconsBuilt(), 2);
}

TEST_F(ScreensFixture, NewHighscoreShowsOnlyForAGreaterScoreAndTheCountSaves) {
    struct Case {
        int highScore, score;
        const char* header;
    };
    for (Case c :
         {Case{5000, 5000, "SCORE!"}, {5000, 4000, "SCORE!"}, {5000, 5001, "NEW HIGHSCORE!"}}) {
        LoadTrack();
        Frames(2);
        Data::highScore = c.highScore;
        Data::destroyedTrafficList = {ScoreEntry("Taxi", c.score)};
        Data::totalScore = c.score;
        engine::Prefs::instance().deleteKey("Save");
        ShowResults();
        Count().skip();
        TimeToNextButton();
        EXPECT_EQ(Text(Count().scoreHeader), c.header) << c.score;
        EXPECT_EQ(Count().newHighscore(), c.score > c.highScore);
        EXPECT_EQ(Data::highScore, std::max(c.score, c.highScore));
        // Saved by the count, before the player can leave the screen.
        const std::string save = engine::Prefs::instance().getString("Save");
        EXPECT_NE(save.find("HighScore " + std::to_string(Data::highScore)), std::string::npos);
    }
}

TEST_F(ScreensFixture, AMultiplierDoublesTheFourRowsButNotTheBonusPointsBeforeIt) {
    LoadTrack();
    Frames(2);
    Data::destroyedTrafficList = {ScoreEntry("Taxi", 1000)};
    Data::obtainedCashList = {ScoreEntry("CashBonusSmall", 1000)};
    // Extras come sorted: the bonus points first, the factor after them.
    Data::obtainedExtrasList = {ScoreEntry("BonusSpeed", 2500), ScoreEntry("ScoreMultiplier2X", 2)};
    ShowResults();
    Count().skip();
    TimeToNextButton();
    EXPECT_EQ(Text(Count().totalScoreValue), "4000");
}

TEST_F(ScreensFixture, TheLevelScreenWaitsCanBeSkippedAndStillGrantEveryStar) {
    for (bool skip : {false, true}) {
        LoadTrack();
        Frames(2);
        Data::playerLevel = 1;
        Data::XPWithinLevel = 0;
        auto mission = std::make_shared<ScoreMission>("ScoreMission_1");
        mission->completed = true;
        Data::completedMissions = {mission};
        ShowResults();
        Count().skip();
        TimeToNextButton();
        ASSERT_TRUE(Tap("ResultsNextButton"));
        auto* levels = rt->find("Levels")->get<Levels>();
        ASSERT_TRUE(FramesUntil([&] { return levels->object().activeInHierarchy(); }, 10));
        const double from = Now();
        if (skip) {
            Input().pressKey("space");
            Frames(1);
            Input().releaseKey("space");
        }
        ASSERT_TRUE(FramesUntil([&] { return levels->sequenceDone(); }, 1500));
        const double took = Now() - from;
        const int xp = mission->xp;
        EXPECT_EQ(levels->starsBuilt(), xp);
        // Meter 1 s, the mission's box 1 s, 0.5 s a star, a new level's meter 1 s, then
        // 1 s before the buttons.
        const bool levelled = Data::playerLevel > 1;
        if (skip) {
            EXPECT_LT(took, 1.3) << "only the last second is not skippable";
        } else {
            EXPECT_NEAR(took, 3.0 + 0.5 * xp + (levelled ? 1.0 : 0.0), 0.15);
        }
        EXPECT_TRUE(ui::Shown(ui::Element(rt->find("levelsButtons"))));
    }
}

TEST_F(ScreensFixture, TheUnlockScreenShowsMissionThenLevelThenCrateRewardsAndEndsTheResults) {
    LoadTrack();
    Frames(2);
    Data::missionRewards = {Reward("Unlock_Gadget_CoinMagnet")};
    Data::levelUpRewards = {Reward("Unlock_Trigger_Bridge")};
    Data::newRewardFromCrate = std::make_shared<Reward>("Give_Gadget_FullForceNitro");
    Data::unlockedTriggers.push_back("Bridge");
    ShowResults();
    Count().skip();
    TimeToNextButton();
    ASSERT_TRUE(Tap("ResultsNextButton")); // no mission completed: straight to the rewards
    auto* unlocked = rt->find("ItemUnlocked")->get<ItemUnlocked>();
    std::vector<std::string> shown;
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(FramesUntil([&] { return unlocked->revealed() == k + 1; }, 200));
        shown.push_back(unlocked->hashName);
        if (k == 1) {
            // A trigger already unlocked is told by its worth.
            const int worth = Data::Shared.at("Bridge")->d().at("Score")->i();
            EXPECT_NE(Text(unlocked->itemUnlockedDescription)
                          .find(GenericFunctionsScript::AddCommasInMoney(worth)),
                      std::string::npos)
                << Text(unlocked->itemUnlockedDescription);
        }
        ASSERT_TRUE(
            TapWhenShown(k < 2 ? "ItemUnlockedNextButton" : "ItemUnlockedContinueButton", 200));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Unlock_Gadget_CoinMagnet", "Unlock_Trigger_Bridge",
                                               "Give_Gadget_FullForceNitro"}));
    EXPECT_NE(Text(unlocked->itemUnlockedName).find("(SINGLE USE)"), std::string::npos);
    Frames(3);
    EXPECT_LE(Flow().flow(), TrackScript::SHOW_SHOP) << "the track started again";
}

TEST_F(ScreensFixture, BuyingWithTooFewCoinsPlaysTheRefusalAndChangesNothing) {
    LoadTrack();
    Frames(2);
    Data::coins = 0;
    ASSERT_TRUE(TapWhenShown("ShopButton"));
    ASSERT_TRUE(TapWhenShown("Gadgets"));
    auto* shop = rt->find("ShopPanel")->get<ShopPanel>();
    EXPECT_EQ(shop->itemPreviewString, "FullForceNitro");
    EXPECT_EQ(ui::Text(shop->actionButtonText), "BUY");
    const std::string before = engine::Prefs::instance().getString("Save");
    const auto gadgets = Data::currRunConfig->gadgets;
    ASSERT_TRUE(Tap("ActionButton"));
    EXPECT_NE(Scripts::audioManager->GetSound("CannotBuy_SFX"), nullptr);
    EXPECT_EQ(Data::coins, 0);
    EXPECT_EQ(Data::currRunConfig->gadgets, gadgets);

    // With the price in hand the same tap buys it, and the stock line counts it.
    Data::coins = 10000;
    ASSERT_TRUE(Tap("ActionButton"));
    EXPECT_NE(Scripts::audioManager->GetSound("Buy_SFX"), nullptr);
    EXPECT_LT(Data::coins, 10000);
    EXPECT_EQ(Text(shop->inventoryText).rfind("HAVE: 1", 0), 0u) << Text(shop->inventoryText);
    ASSERT_TRUE(Tap("DoneButton"));
    EXPECT_TRUE(Shown("StartPanel"));
}

} // namespace
