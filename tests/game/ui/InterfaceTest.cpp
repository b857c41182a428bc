// The track's interface end to end, through taps on its buttons: start,
// pause, retry, home, continue; the in-race display's cases; the options.
#include "engine/audio/AudioSource.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiImage.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/RunConfiguration.h"
#include "game/vehicles/InputMnager.h"
#include "tests/game/ui/InterfaceTestSupport.h"

namespace {

using uitest::InterfaceFixture;

// Follows the status text through its three stages, since the display appears in the middle of
// them: nothing at "READY?", the regular display at "GO!?", and then the status text clears while
// the race runs.
TEST_F(InterfaceFixture, ATapOnStartStartsTheRunAndTheDisplayComesUpAtGo) {
    LoadTrack();
    ASSERT_TRUE(TapWhenShown("StartButton"));
    // The flow's states are ordered numbers, so anything above this one means the start panel has
    // been left behind.
    EXPECT_GT(Flow().flow(), TrackScript::SHOW_SHOP);
    EXPECT_FALSE(Shown("StartPanel"));
    // The status is polled with a limit on frames, so a stage that never comes fails the test
    // instead of hanging it.
    ASSERT_TRUE(FramesUntil([&] { return Text(Display()._statusText) == "READY?"; }, 300));
    EXPECT_FALSE(ui::Shown(Display().spedometer)); // the regular display waits for "Go"
    ASSERT_TRUE(FramesUntil([&] { return Text(Display()._statusText) == "GO!?"; }, 600));
    EXPECT_TRUE(ui::Shown(Display().spedometer));
    EXPECT_TRUE(ui::Shown(Display().coins));
    EXPECT_TRUE(Display().interfaceActive);
    ASSERT_TRUE(FramesUntil([&] { return Text(Display()._statusText).empty(); }, 300));
    // Shows that the run started through the button's own click and not by some other way.
    EXPECT_EQ(engine::UiSystem::current()->clickLog().back(), "StartButton");
}

// Goes through three ways back to the track in a single session, because what matters is what one
// run leaves behind for the next.
TEST_F(InterfaceFixture, RetrySkipsTheStartPanelWhileHomeAndContinueShowIt) {
    LoadTrack();
    ASSERT_TRUE(TapWhenShown("StartButton"));
    ASSERT_TRUE(FramesUntil([&] { return Data::raceInProgress; }, 600));
    ASSERT_TRUE(TapWhenShown("PauseButton"));
    EXPECT_TRUE(Data::pause);
    ASSERT_TRUE(Tap("RetryButton"));
    Frames(3); // the reload and the new scene's first frames
    // The retry reloads the scene, so a track script has to exist again before its state is read.
    ASSERT_NE(Scripts::trackScript, nullptr);
    EXPECT_FALSE(Data::pause);
    EXPECT_GT(Flow().flow(), TrackScript::SHOW_SHOP) << "a retried track starts at once";
    EXPECT_FALSE(Shown("StartPanel"));

    ASSERT_TRUE(FramesUntil([&] { return Data::raceInProgress; }, 600));
    ASSERT_TRUE(TapWhenShown("PauseButton"));
    ASSERT_TRUE(Tap("HomeButton"));
    Frames(3);
    // The opposite of the check after the retry: the flow has not passed the start panel and waits
    // for a tap.
    EXPECT_LE(Flow().flow(), TrackScript::SHOW_SHOP);
    EXPECT_TRUE(Shown("StartPanel"));

    // After the results, continue also comes back to the start panel.
    Interface().Results();
    // (nothing completed and nothing won: the next button restarts the track)
    ASSERT_TRUE(TapWhenShown("ResultsNextButton"));
    Frames(3);
    EXPECT_TRUE(Shown("StartPanel"));
    EXPECT_FALSE(Data::skipStart);
    const auto& log = engine::UiSystem::current()->clickLog();
    // Needed before stepping back six entries from the end, which would be undefined on a shorter
    // log.
    ASSERT_GE(log.size(), 6u);
    // Only the tail is compared, so clicks logged earlier do not matter. The second pause must be
    // there, as home is reached from the pause panel too.
    EXPECT_EQ(std::vector<std::string>(log.end() - 6, log.end()),
              (std::vector<std::string>{"StartButton", "PauseButton", "RetryButton", "PauseButton",
                                        "HomeButton", "ResultsNextButton"}));
}

TEST_F(InterfaceFixture, PauseInTheAirHidesTheAirTimeNoticeAndResumeBringsItBack) {
    LoadTrack();
    StartByTap();
    // Called directly instead of making the car jump; it swaps the regular display for the air
    // time notice.
    Display().AirTime(true);
    EXPECT_TRUE(ui::Shown(Display().airTime));
    EXPECT_FALSE(ui::Shown(Display().spedometer));
    // The pause button hides in the air; the pause itself can still come (Escape, the phone's
    // back).
    Interface().OnButton(ui::Find(Display().pauseButton.get(), "PauseButton"));
    Frames(1);
    EXPECT_FALSE(ui::Shown(Display().airTime));
    EXPECT_TRUE(Shown("PausePanel"));
    ASSERT_TRUE(Tap("ResumeButton"));
    EXPECT_FALSE(Shown("PausePanel"));
    // Resuming restores what was shown at the moment of the pause, not the regular display as a
    // whole.
    EXPECT_TRUE(ui::Shown(Display().airTime));
    EXPECT_FALSE(ui::Shown(Display().spedometer)) << "the rest stays off while flying";
    EXPECT_FALSE(Data::pause);
}

// Sets the shared values and calls the display's update by hand. No frame runs in between, so the
// race cannot change a value before it is read.
TEST_F(InterfaceFixture, TheDisplayShowsCoinsSpeedAndTheClockAsTheRulesSay) {
    LoadTrack();
    StartAndGo();
    InterfacePanel& d = Display();
    struct CoinCase {
        int coins;
        const char* text;
    };
    // At least three digits, filled with zeros on the left, and held at 999 for larger counts.
    for (CoinCase c : {CoinCase{0, "000"},
                       {7, "007"},
                       {42, "042"},
                       {100, "100"},
                       {998, "998"},
                       {999, "999"},
                       {1234, "999"}}) {
        Data::gainedCoins = c.coins;
        d.update();
        EXPECT_EQ(Text(d.coinsValue), c.text) << c.coins;
        EXPECT_EQ(d.displayCoins, c.text);
    }
    struct SpeedCase {
        float speed;
        const char* text;
    };
    // The readings fit a factor of about three with the fraction dropped: 33.4 gives 100.2 and
    // reads 100, and 0.2 gives 0.6 and reads 0. A car rolling backwards also reads 0.
    for (SpeedCase c : {SpeedCase{33.4f, "100"}, {-5.0f, "0"}, {0.2f, "0"}}) {
        Car().carData->currentSpeed = c.speed;
        d.update();
        EXPECT_EQ(Text(d.spedometerValue), c.text) << c.speed;
    }
    // Taken from the car's own top speed, so the half-full bar holds for whichever car the fixture
    // loads.
    Car().carData->currentSpeed = Car().GetMaxSpeed() * 0.5f;
    d.update();
    EXPECT_NEAR(ui::Fill(d.spedometerBar), 0.5f, 1e-4f);
    Data::time = 75.9f;
    d.update();
    EXPECT_EQ(Text(d.detonatorTime), "1:15");
}

TEST_F(InterfaceFixture, AFrozenClockIsBlueAndNeverBlinksThenThawsRedAndBlinks) {
    LoadTrack();
    StartAndGo();
    InterfacePanel& d = Display();
    // The freeze is set up with both the gadget in the run's configuration and time left on the
    // freeze. The clock stands at 8, low enough to blink as soon as the freeze ends.
    Data::currRunConfig->gadgets.push_back("TimerFreeze");
    Data::freezeTime = 5;
    Data::time = 8;
    // Checked over many updates, because a single one could fall in the dark half of a blink.
    for (int i = 0; i < 90; ++i) {
        d.update();
        EXPECT_FALSE(d.detonatorTimeBlink);
    }
    const engine::Color blue = ui::TextColor(d.detonatorTime);
    EXPECT_NEAR(blue.b, 210 / 255.0f, 1e-3f);
    EXPECT_FALSE(ui::Shown(d.detonatorFlare));
    // Ends the freeze while the clock stays at 8, so the change to red and the blinking come from
    // the freeze alone.
    Data::freezeTime = 0;
    d.update();
    EXPECT_NEAR(ui::TextColor(d.detonatorTime).r, 1.0f, 1e-3f);
    EXPECT_TRUE(d.detonatorTimeBlink);
}

TEST_F(InterfaceFixture, BannersHideOnTheirOwnTimersAndPickUpsFollowTheirTable) {
    LoadTrack();
    StartAndGo();
    InterfacePanel& d = Display();
    // Two bonuses a second apart: the second shows, the first one's timer hides it.
    d.ObtainedExtra("BonusSpeed");
    // The condition is never true, so this simply lets 90 frames go by.
    FramesUntil([] { return false; }, 90);
    d.ObtainedExtra("BonusJumpHeight");
    EXPECT_EQ(ui::Sprite(d.BonusIcon), "BonusJumpHeight");
    EXPECT_NE(Text(d.BonusHeader), "BonusJumpHeightHeaderText") << "localised";
    const double second = Now();
    ASSERT_TRUE(FramesUntil([&] { return !ui::Shown(d.bonus); }, 400));
    // The first banner came up a second before the second one, and its timer runs out a second
    // after it, so a banner's timer lasts about two seconds and is not restarted by the next
    // bonus.
    EXPECT_NEAR(Now() - second, 1.0, 0.05);

    // Both names are passed to the same method as the bonuses above, yet neither brings the bonus
    // banner back.
    d.ObtainedExtra("ChainReactionBig");
    d.ObtainedExtra("ScoreMultiplier2X");
    EXPECT_FALSE(ui::Shown(d.bonus));

    struct PickCase {
        const char* name;
        bool shown;
        const char* title;
    };
    // No frame runs between the cases, so the coin does more than show nothing: it has to take
    // down the banner of the case before it.
    for (PickCase c : {PickCase{"ExplosionTrigger_Kiosk", true, "REMOTE TRIGGER"},
                       {"CashBonusBig", true, "10,000 POINTS!"},
                       {"Coin", false, ""},
                       {"TimeBonus", true, "OVERTIME"}}) {
        d.PickUp(c.name);
        EXPECT_EQ(ui::Shown(d.pickUps), c.shown) << c.name;
        if (c.shown) {
            EXPECT_EQ(Text(d.pickUpsNameText), c.title) << c.name;
        }
    }
    // The pickup's name and its picture's name put the 4 and the x in different order, so one must
    // be mapped to the other.
    d.PickUp("ScoreMultiplierx4");
    EXPECT_TRUE(ui::Shown(d.multiplier));
    EXPECT_EQ(ui::Sprite(d.MultiplierIcon), "ScoreMultiplier4X");
    // Compared with the count before the pickup, so the test does not depend on what the car
    // starts with.
    const int before = d.detonatorUpgradesAmount;
    d.PickUp("DetonatorUpgrade");
    EXPECT_EQ(d.detonatorUpgradesAmount, before + 1);
}

TEST_F(InterfaceFixture, TheChainCounterKeepsTheLastIconUntilTheCountChanges) {
    LoadTrack();
    StartAndGo();
    InterfacePanel& d = Display();
    Data::currentChainReaction = 30;
    d.UpdateChainReaction();
    EXPECT_EQ(ui::Sprite(d.ChainReactionIcon), "ChainReactionBig");
    d.EndChainReaction();
    EXPECT_FALSE(ui::Shown(d.chainReaction));
    Data::currentChainReaction = 2;
    d.StartChainReaction();
    EXPECT_TRUE(ui::Shown(d.chainReaction));
    // Starting a chain refreshes the number but not the icon: a count of 2 still stands beside the
    // big icon left by the 30 before it.
    EXPECT_EQ(ui::Sprite(d.ChainReactionIcon), "ChainReactionBig");
    EXPECT_EQ(Text(d.ChainReactionDescription), "2");
    struct Case {
        int count;
        const char* icon;
    };
    // The pairs sit on the two limits: 9 and 10 part small from medium, 24 and 25 part medium from
    // big.
    for (Case c : {Case{9, "ChainReactionSmall"},
                   {10, "ChainReactionMedium"},
                   {24, "ChainReactionMedium"},
                   {25, "ChainReactionBig"}}) {
        Data::currentChainReaction = c.count;
        d.UpdateChainReaction();
        EXPECT_EQ(ui::Sprite(d.ChainReactionIcon), c.icon) << c.count;
    }
}

TEST_F(InterfaceFixture, OptionsMuteAtOnceAndTheLanguageChangesEveryLabel) {
    LoadTrack();
    GlobalAudio* audio = Scripts::audioManager;
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(TapWhenShown("SettingsButton"));
    ASSERT_TRUE(Shown("OptionsPanel"));
    // The sound is started before the switch is tapped, to show that muting reaches sources that
    // are already playing and not just later ones.
    engine::AudioSource* playing = audio->PlaySFX("Fire_SFX", 1.0f, -1);
    ASSERT_NE(playing, nullptr);
    ASSERT_TRUE(Tap("SFX OFF"));
    EXPECT_TRUE(playing->mute());
    EXPECT_FALSE(Data::sfx);
    // The fallback of -1 differs from both settings, so a value that was never saved cannot pass
    // for "off".
    EXPECT_EQ(engine::Prefs::instance().getInt("Data.sfx", -1), 0);
    ASSERT_TRUE(Tap("SFX ON"));
    EXPECT_FALSE(playing->mute());

    ASSERT_TRUE(Tap("LanguageButton"));
    ASSERT_TRUE(Shown("languages"));
    ASSERT_TRUE(Tap("Deutsch"));
    Frames(1);
    EXPECT_FALSE(Shown("languages"));
    EXPECT_EQ(Text(rt->find("languageSelectorButtonLabel")), "Deutsch");
    EXPECT_EQ(engine::Prefs::instance().getString("Language"), "Deutsch");
    EXPECT_EQ(Text(rt->find("optionsTitle")), "OPTIONEN");
    ASSERT_TRUE(Tap("ExitSettingsButton"));
    EXPECT_FALSE(Shown("OptionsPanel"));
    // Read after the options have closed, so this label lies outside that panel and shows that the
    // new language reached the rest of the interface.
    EXPECT_EQ(Text(rt->find("HowToPlayButtonLabel")), "SO WIRD GESPIELT");
}

TEST_F(InterfaceFixture, WithLinksDisabledTheLinkCannotBeTapped) {
    Data::clickLinks = false;
    LoadTrack();
    ASSERT_TRUE(TapWhenShown("SettingsButton"));
    Frames(1);
    // The tap helper reports false when the object offers no tap point, even after one more frame.
    EXPECT_FALSE(Tap("FontLink"));
}

TEST_F(InterfaceFixture, TheTouchControlsDriveThroughTheInputManager) {
    // Set before the track loads, so the interface comes up with the touch controls.
    InputMnager::touchScreen = true;
    LoadTrack();
    ASSERT_TRUE(TapWhenShown("StartButton"));
    ASSERT_TRUE(FramesUntil([&] { return Data::raceInProgress; }, 600));
    Frames(2);
    ASSERT_TRUE(Shown("controlsPanel"));
    auto* ui = engine::UiSystem::current();
    // The points are taken once and used again for lifting, so each finger goes up where it went
    // down.
    const auto accel = ui->tapPoint(rt->find("Acceleration"));
    const auto left = ui->tapPoint(rt->find("Left"));
    ASSERT_TRUE(accel && left);
    // Two fingers: throttle and steering together; the keyboard does not clear them.
    Input().touchDown(1, *accel);
    // Each finger keeps its own id from down to up. The tap helper counts its ids from 300, so
    // these small ones cannot clash with it.
    Input().touchDown(2, *left);
    Frames(3);
    EXPECT_TRUE(Car().carData->forwardKey);
    EXPECT_TRUE(Car().carData->leftKey);
    // Lifting the steering finger must leave the throttle held by the other one.
    Input().touchUp(2, *left);
    Frames(2);
    EXPECT_TRUE(Car().carData->forwardKey);
    EXPECT_FALSE(Car().carData->leftKey);
    Input().touchUp(1, *accel);
    Frames(2);
    EXPECT_FALSE(Car().carData->forwardKey);
    // The flag is static and outlasts the fixture, so later tests in the same process would see
    // it.
    InputMnager::touchScreen = false;
}

} // namespace
