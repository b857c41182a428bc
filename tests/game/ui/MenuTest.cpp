// The menu scene and the whole flow through taps alone: a first-time player
// names themself once, picks a picture, taps a track, starts, drives with the
// on-screen controls, detonates and retries.
#include "engine/core/Prefs.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiTextInput.h"
#include "game/core/Data.h"
#include "game/ui/GameSprites.h"
#include "game/ui/MenuScript.h"
#include "game/vehicles/InputMnager.h"
#include "tests/game/ui/InterfaceTestSupport.h"

namespace {

using uitest::InterfaceFixture;

// Adds the menu scene to the interface fixture, so a test can begin in the menu and tap its way
// into a race.
class MenuFixture : public InterfaceFixture {
protected:
    // Also serves as a restart of the game within a test: saved preferences and the shared static
    // data survive the load, while the scene's objects are made anew. The one frame lets the
    // interface draw its buttons, without which they could not be tapped.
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
    // Typed without tapping the field first, which works only because it is already being edited.
    Input().typeText("Ana");
    Frames(1);
    ASSERT_TRUE(Tap("PlayerIcon3"));
    // The icon is saved as soon as it is tapped, before the save button is used; the name is
    // checked only after that button.
    EXPECT_EQ(engine::Prefs::instance().getInt("PlayerIcon", -1), 3);
    EXPECT_EQ(rt->find("playerSelectedIcon")->get<engine::UiImage>()->sprite, "PlayerIcon3");
    ASSERT_TRUE(Tap("SaveUserButton"));
    EXPECT_FALSE(Shown("NewPanel"));
    EXPECT_EQ(engine::Prefs::instance().getString("PlayerName"), "Ana");
    // The second load finds the saved name and must not ask again.
    LoadMenu();
    EXPECT_FALSE(Shown("NewPanel"));
    // A stored "Null" is no name.
    engine::Prefs::instance().setString("PlayerName", "Null");
    LoadMenu();
    EXPECT_TRUE(Shown("NewPanel"));
}

TEST_F(MenuFixture, TheIntroBringsTheButtonsAndOnlyAPlayableTrackLoads) {
    // A saved name keeps the new player's panel out of the way of the track tiles.
    engine::Prefs::instance().setString("PlayerName", "Ana");
    // Track 2 without its light and fog cannot be played.
    Data::Shared.at("TrackSettings")->d().erase("Track2");
    LoadMenu();
    // The buttons are still hidden after the first frame, so the tap below has to wait for the
    // intro.
    EXPECT_FALSE(Shown("buttons"));
    ASSERT_TRUE(TapWhenShown("Track2", 300));
    Frames(2);
    // The tile takes the tap although its track is locked, so the scene's name is what shows that
    // nothing was loaded.
    EXPECT_EQ(rt->sceneName(), "Menu") << "a locked track stays in the menu";
    EXPECT_TRUE(Shown("Track2Progress"));
    EXPECT_TRUE(Shown("lockIcon"));
    ASSERT_TRUE(Tap("Track1"));
    EXPECT_TRUE(Shown("loadingText"));
    // The loading text shows first and the track comes some frames later, so the test waits for
    // the track's script to exist.
    ASSERT_TRUE(FramesUntil([&] { return Scripts::trackScript != nullptr; }, 60));
    EXPECT_EQ(rt->sceneName(), "Track");
    EXPECT_EQ(Data::track, 1);
}

TEST_F(MenuFixture, ATrackPlaysOnceThePlayerHasUnlockedIt) {
    engine::Prefs::instance().setString("PlayerName", "Ana");
    // The unlocked list is set before the menu loads. Here the track's settings are complete, so
    // only the missing unlock keeps it shut.
    Data::unlockedTracks = {"Track1"};
    LoadMenu();
    ASSERT_TRUE(TapWhenShown("Track2", 300));
    Frames(2);
    EXPECT_EQ(rt->sceneName(), "Menu") << "a track the levels have not brought yet stays locked";
    // The same tile is tried again after a fresh load, with the unlock as the only difference.
    Data::unlockedTracks.push_back("Track2");
    LoadMenu();
    ASSERT_TRUE(TapWhenShown("Track2", 300));
    ASSERT_TRUE(FramesUntil([&] { return Scripts::trackScript != nullptr; }, 60));
    EXPECT_EQ(Data::track, 2);
}

// A locked tile says, under its padlock and in the player's language, the
// level whose rewards open it, as the levels table says.
TEST_F(MenuFixture, ALockedTileShowsTheLevelThatOpensIt) {
    engine::Prefs::instance().setString("PlayerName", "Ana");
    // Track 3 is open while Track 2 is not, so the tiles cannot be working from a single highest
    // track.
    Data::unlockedTracks = {"Track1", "Track3"};
    // The table decides: Track 4 moved from level 7 to level 8.
    EntryList& seven = Data::Shared.at("Levels")->d().at("Level7")->d().at("Rewards")->l();
    // Both changes to the table are made in memory and before the menu loads, so the tiles show
    // the changed levels. Taking the reward out of level 7 matters as much as adding it to level
    // 8, or two levels would claim the track.
    std::erase_if(seven, [](const DicEntryPtr& r) { return r->s() == "Unlock_Track_Track4"; });
    Data::Shared.at("Levels")->d().at("Level8")->d().at("Rewards")->l().push_back(
        std::make_shared<DicEntry>("Unlock_Track_Track4"));
    LoadMenu();
    auto* ui = engine::UiSystem::current();
    // Waits for the last tile to become tappable before any lock is read.
    ASSERT_TRUE(FramesUntil([&] { return ui->tapPoint(rt->find("Track6")).has_value(); }, 300));
    // Gives "(none)" if the tile has no progress object, no lock label, or a label that is hidden.
    // The last check is needed because the search among descendants may return an inactive object,
    // whose text nobody sees.
    auto lockText = [&](int aTrack) -> std::string {
        engine::Object* tile = rt->find("Track" + std::to_string(aTrack) + "Progress");
        engine::Object* label = tile ? tile->findInDescendants("lockLevel") : nullptr;
        if (label == nullptr || !label->activeInHierarchy()) {
            return "(none)";
        }
        return label->get<engine::UiLabel>()->text;
    };
    // The two open tracks show no level, and Track 4 shows 8 from the changed table.
    const std::pair<int, const char*> kTiles[] = {{1, "(none)"},  {2, "LEVEL 3"}, {3, "(none)"},
                                                  {4, "LEVEL 8"}, {5, "LEVEL 9"}, {6, "LEVEL 11"}};
    for (const auto& [track, text] : kTiles) {
        EXPECT_EQ(lockText(track), text) << "Track" << track;
    }
    // The language changes while the menu is open, so after one frame the existing tiles must
    // carry the new text without a reload.
    rt->find("Localization")->get<engine::Localization>()->setLanguageQuiet("Deutsch");
    Frames(1);
    EXPECT_EQ(lockText(2), "STUFE 3");
}

// Every track has its tile, all six on the screen at once; a lit later track
// starts from its tile.
TEST_F(MenuFixture, EachTrackHasATileAndALaterTrackLoadsFromIt) {
    engine::Prefs::instance().setString("PlayerName", "Ana");
    Data::unlockedTracks = {"Track1", "Track2", "Track3", "Track4", "Track5", "Track6"};
    LoadMenu();
    auto* ui = engine::UiSystem::current();
    // Once the last tile can be tapped, the loop below asks the same of each of the six without
    // running further frames.
    ASSERT_TRUE(FramesUntil([&] { return ui->tapPoint(rt->find("Track6")).has_value(); }, 300));
    for (int n = 1; n <= 6; ++n) {
        const std::string tile = "Track" + std::to_string(n);
        EXPECT_TRUE(ui->tapPoint(rt->find(tile)).has_value()) << tile << " is off the screen";
    }
    ASSERT_TRUE(Tap("Track6"));
    ASSERT_TRUE(FramesUntil([&] { return Scripts::trackScript != nullptr; }, 60));
    EXPECT_EQ(Data::track, 6);
}

// Goes from the menu to the start of a second run. Everything but the finger held on the throttle
// uses the tap helper, so each button has to be really shown and reachable at its moment.
TEST_F(MenuFixture, MenuStartDriveDetonateAndGoOnByTapsAlone) {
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
    // Kept for the release further down, when the control may no longer offer a tap point.
    const engine::Vec2 gas = *ui->tapPoint(rt->find("Acceleration"));
    Input().touchDown(1, gas);
    Frames(180);
    EXPECT_GT(Car().GetSpeed(), 5.0f) << "the on-screen throttle drives";
    // Tapped while the first finger still holds the throttle; the helper uses an id of its own, so
    // the two touches stay apart.
    ASSERT_TRUE(Tap("Detonate"));
    Input().touchUp(1, gas);
    ASSERT_TRUE(FramesUntil([&] { return Car().IsDestroyed(); }, 60));
    // The results count (a tap hurries it), then on to the next run's start screen.
    ASSERT_TRUE(
        FramesUntil([&] { return ui->tapPoint(rt->find("ResultsBlocker")).has_value(); }, 90 * 30));
    ASSERT_TRUE(Tap("ResultsBlocker"));
    ASSERT_TRUE(TapWhenShown("ResultsNextButton", 600));
    Frames(3);
    ASSERT_NE(Scripts::trackScript, nullptr);
    ASSERT_TRUE(TapWhenShown("StartButton"));
    // Passing the start panel a second time shows that the results left the track ready for
    // another run.
    EXPECT_GT(Flow().flow(), TrackScript::SHOW_SHOP) << "the next run starts";
    InputMnager::touchScreen = false;
}

TEST(GameSprites, OneRunKeysShareTheirPictureAndPlayerIconsAreCountedExactly) {
    GameSprites sprites;
    // The icon names have to be given before the fill, which makes one entry for each of them.
    sprites.playerIcons = {"PlayerIcon0", "PlayerIcon1", "PlayerIcon2"};
    sprites.addSptites();
    // A one-run item and its permanent unlock differ only in the prefix of their key and must lead
    // to the same picture.
    EXPECT_EQ(GameSprites::getUnlockSprite("OneRun_Vehicle_Tank"),
              GameSprites::getUnlockSprite("Unlock_Vehicle_Tank"));
    EXPECT_EQ(GameSprites::getUnlockSprite("OneRun_Pimp_MustangFromHell"),
              GameSprites::getUnlockSprite("Unlock_Pimp_MustangFromHell"));
    EXPECT_EQ(GameSprites::getUnlockSprite("ScoreMultiplier4X"), "ScoreMultiplier4X");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(GameSprites::Has("PlayerIcon" + std::to_string(i)));
    }
    // Three icons were given, so the numbers end at 2. Asking whether the next one exists gives
    // false, while fetching its picture throws.
    EXPECT_FALSE(GameSprites::Has("PlayerIcon3"));
    EXPECT_THROW(GameSprites::getUnlockSprite("PlayerIcon3"), GameError);
    sprites.addSptites(); // a second fill starts from empty
    int icons = 0;
    for (const auto& [key, picture] : GameSprites::unlockSprites) {
        // A search that may match only at position 0 tests for the prefix, so a key with this text
        // further in is not counted.
        icons += key.rfind("PlayerIcon", 0) == 0 ? 1 : 0;
    }
    // The table is static and has now been filled twice, and the count must still be three.
    EXPECT_EQ(icons, 3);
}

} // namespace
