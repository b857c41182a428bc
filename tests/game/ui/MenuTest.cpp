// The menu scene and the whole flow through taps alone: a first-time player
// names themself once, picks a picture, taps a track, starts, drives with the
// on-screen controls, detonates and retries.
#include "engine/core/Prefs.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiTextInput.h"
#include "game/core/Data.h"
#include "game/ui/GameSprites.h"
#include "game/ui/MenuScript.h"
#include "game/vehicles/InputMnager.h"
#include "tests/game/ui/InterfaceTestSupport.h"

namespace {

using uitest::InterfaceFixture;

class MenuFixture : public InterfaceFixture {
protected:
    void LoadMenu() {
        rt->loadSceneNow("Menu");
        Frames(1);
    }
};

TEST_F(MenuFixture, AFirstStartAsksForANameOnceAndASavedNameKeepsThePanelAway) {
    LoadMenu();
    ASSERT_TRUE(Shown("NewPanel"));
    auto* field = rt->find("playerNameInput")->get<engine::UiTextInput>();
    EXPECT_TRUE(field->editing) << "the name field has the keyboard at once";
    Input().typeText("Ana");
    Frames(1);
    ASSERT_TRUE(Tap("PlayerIcon3"));
    EXPECT_EQ(engine::Prefs::instance().getInt("PlayerIcon", -1), 3);
    EXPECT_EQ(rt->find("playerSelectedIcon")->get<engine::UiImage>()->sprite, "PlayerIcon3");
    ASSERT_TRUE(Tap("SaveUserButton"));
    EXPECT_FALSE(Shown("NewPanel"));
    EXPECT_EQ(engine::Prefs::instance().getString("PlayerName"), "Ana");
    LoadMenu();
    EXPECT_FALSE(Shown("NewPanel"));
    // A stored "Null" is no name.
    engine::Prefs::instance().setString("PlayerName", "Null");
    LoadMenu();
    EXPECT_TRUE(Shown("NewPanel"));
}

TEST_F(MenuFixture, TheIntroBringsTheButtonsAndOnlyAPlayableTrackLoads) {
    engine::Prefs::instance().setString("PlayerName", "Ana");
    // Track 2 without its light and fog cannot be played.
    Data::Shared.at("TrackSettings")->d().erase("Track2");
    LoadMenu();
    EXPECT_FALSE(Shown("buttons"));
    ASSERT_TRUE(TapWhenShown("Track2", 300));
    Frames(2);
    EXPECT_EQ(rt->sceneName(), "Menu") << "a locked track stays in the menu";
    EXPECT_TRUE(Shown("Track2Progress"));
    EXPECT_TRUE(Shown("lockIcon"));
    ASSERT_TRUE(Tap("Track1"));
    EXPECT_TRUE(Shown("loadingText"));
    ASSERT_TRUE(FramesUntil([&] { return Scripts::trackScript != nullptr; }, 60));
    EXPECT_EQ(rt->sceneName(), "Track");
    EXPECT_EQ(Data::track, 1);
}

TEST_F(MenuFixture, ATrackPlaysOnceThePlayerHasUnlockedIt) {
    engine::Prefs::instance().setString("PlayerName", "Ana");
    Data::unlockedTracks = {"Track1"};
    LoadMenu();
    ASSERT_TRUE(TapWhenShown("Track2", 300));
    Frames(2);
    EXPECT_EQ(rt->sceneName(), "Menu") << "a track the levels have not brought yet stays locked";
    Data::unlockedTracks.push_back("Track2");
    LoadMenu();
    ASSERT_TRUE(TapWhenShown("Track2", 300));
    ASSERT_TRUE(FramesUntil([&] { return Scripts::trackScript != nullptr; }, 60));
    EXPECT_EQ(Data::track, 2);
}

// Every track has its tile, all six on the screen at once; a lit later track
// starts from its tile.
TEST_F(MenuFixture, EachTrackHasATileAndALaterTrackLoadsFromIt) {
    engine::Prefs::instance().setString("PlayerName", "Ana");
    Data::unlockedTracks = {"Track1", "Track2", "Track3", "Track4", "Track5", "Track6"};
    LoadMenu();
    auto* ui = engine::UiSystem::current();
    ASSERT_TRUE(FramesUntil([&] { return ui->tapPoint(rt->find("Track6")).has_value(); }, 300));
    for (int n = 1; n <= 6; ++n) {
        const std::string tile = "Track" + std::to_string(n);
        EXPECT_TRUE(ui->tapPoint(rt->find(tile)).has_value()) << tile << " is off the screen";
    }
    ASSERT_TRUE(Tap("Track6"));
    ASSERT_TRUE(FramesUntil([&] { return Scripts::trackScript != nullptr; }, 60));
    EXPECT_EQ(Data::track, 6);
}

TEST_F(MenuFixture, MenuStartDriveDetonateRetryByTapsAlone) {
    InputMnager::touchScreen = true;
    engine::Prefs::instance().setString("PlayerName", "Ana");
    LoadMenu();
    ASSERT_TRUE(TapWhenShown("Track1", 300));
    ASSERT_TRUE(FramesUntil([&] { return Scripts::trackScript != nullptr; }, 60));
    ASSERT_TRUE(TapWhenShown("StartButton"));
    ASSERT_TRUE(FramesUntil([&] { return Data::raceInProgress; }, 600));
    auto* ui = engine::UiSystem::current();
    ASSERT_TRUE(
        FramesUntil([&] { return ui->tapPoint(rt->find("Acceleration")).has_value(); }, 10));
    const engine::Vec2 gas = *ui->tapPoint(rt->find("Acceleration"));
    Input().touchDown(1, gas);
    Frames(180);
    EXPECT_GT(Car().GetSpeed(), 5.0f) << "the on-screen throttle drives";
    ASSERT_TRUE(Tap("Detonate"));
    Input().touchUp(1, gas);
    ASSERT_TRUE(FramesUntil([&] { return Car().IsDestroyed(); }, 60));
    ASSERT_TRUE(TapWhenShown("RetryButton", 90 * 30));
    Frames(3);
    ASSERT_NE(Scripts::trackScript, nullptr);
    EXPECT_GT(Flow().flow(), TrackScript::SHOW_SHOP) << "the retried run starts at once";
    InputMnager::touchScreen = false;
}

TEST(GameSprites, OneRunKeysShareTheirPictureAndPlayerIconsAreCountedExactly) {
    GameSprites sprites;
    sprites.playerIcons = {"PlayerIcon0", "PlayerIcon1", "PlayerIcon2"};
    sprites.addSptites();
    EXPECT_EQ(GameSprites::getUnlockSprite("OneRun_Vehicle_Tank"),
              GameSprites::getUnlockSprite("Unlock_Vehicle_Tank"));
    EXPECT_EQ(GameSprites::getUnlockSprite("OneRun_Pimp_MustangFromHell"),
              GameSprites::getUnlockSprite("Unlock_Pimp_MustangFromHell"));
    EXPECT_EQ(GameSprites::getUnlockSprite("ScoreMultiplier4X"), "ScoreMultiplier4X");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(GameSprites::Has("PlayerIcon" + std::to_string(i)));
    }
    EXPECT_FALSE(GameSprites::Has("PlayerIcon3"));
    EXPECT_THROW(GameSprites::getUnlockSprite("PlayerIcon3"), GameError);
    sprites.addSptites(); // a second fill starts from empty
    EXPECT_EQ(GameSprites::unlockSprites.size(), GameSprites::FixedKeys().size() + 3);
}

} // namespace
