// The settings the player changes in a race: the controls page's rebinding,
// the pause when the game loses the focus, and the photo mode's camera.
#include "engine/audio/AudioSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiRect.h"
#include "game/camera/CameraScript.h"
#include "game/camera/PhotoCamera.h"
#include "game/core/GameSettings.h"
#include "game/ui/ControlsPanel.h"
#include "game/ui/OptionsPanel.h"
#include "game/ui/PhotoPanel.h"
#include "game/vehicles/InputMnager.h"
#include "tests/game/ui/InterfaceTestSupport.h"

namespace {

using uitest::InterfaceFixture;

// Runs the settings tests on an in-memory store instead of a stored one. The settings are reached
// through static calls and so outlive the runtime, which is why the store is opened on both sides
// of each test. Focus() and Press() send input the way the window would and then run frames,
// because the game reacts to input in a frame, not at the call.
struct SettingsPanelsFixture : InterfaceFixture {
    void SetUp() override {
        // Before the base set-up, so whatever that reads from the settings already comes from the
        // in-memory store.
        GameSettings::OpenInMemory();
        InterfaceFixture::SetUp();
    }
    void TearDown() override {
        InterfaceFixture::TearDown();
        // After the base tear-down: values a test changed, such as leftHanded or a rebound key,
        // must not reach the next test.
        GameSettings::OpenInMemory();
    }
    // Runs a single frame after the event. A test that needs the panels to follow has to run more
    // frames itself.
    void Focus(bool aGained) {
        engine::InputEvent e;
        e.type =
            aGained ? engine::InputEvent::Type::FocusGained : engine::InputEvent::Type::FocusLost;
        Input().inject(e);
        Frames(1);
    }
    // A full stroke takes two frames, one with the key down and one with it up. Without the second
    // frame, two strokes of the same key in a row could look like one long press.
    void Press(const std::string& aKey) {
        Input().pressKey(aKey);
        Frames(1);
        Input().releaseKey(aKey);
        Frames(1);
    }
};

} // namespace

TEST_F(SettingsPanelsFixture, ARebindingConflictIsRefusedAndAFreeKeyDrivesAtOnce) {
    LoadTrack();
    ASSERT_TRUE(TapWhenShown("SettingsButton"));
    ASSERT_TRUE(Tap("ControlsButton"));
    ASSERT_TRUE(Shown("ControlsPanel"));
    auto* controls = rt->find("ControlsPanel")->get<ControlsPanel>();
    // The button's name holds the action and the place in its key list, so this one edits the
    // entry read below as keys("drift", ...)[0].
    ASSERT_TRUE(Tap("Bind_drift_0"));
    EXPECT_TRUE(controls->waiting());
    Press("w"); // accelerate's
    EXPECT_TRUE(controls->waiting()) << "refused: still waiting for a key";
    EXPECT_NE(controls->messageText().find("Accelerate"), std::string::npos)
        << controls->messageText();
    // The refused key has left no trace: the binding changes only when a key is accepted.
    EXPECT_EQ(Input().bindings().keys("drift", engine::BindDevice::Keyboard)[0], "space");
    Press("escape"); // kept for the game: cancels instead
    EXPECT_FALSE(controls->waiting());
    EXPECT_TRUE(Shown("ControlsPanel")) << "Escape cancelled the wait, not the page";

    ASSERT_TRUE(Tap("Bind_drift_0"));
    Press("left ctrl");
    EXPECT_FALSE(controls->waiting());
    EXPECT_EQ(Input().bindings().keys("drift", engine::BindDevice::Keyboard)[0], "left ctrl");
    EXPECT_EQ(Text(rt->find("Bind_drift_0Label")), "Left Ctrl");
    // The store holds the bindings of a device as text with action=key entries. It is already
    // written here, with no confirming tap and before the page is left.
    EXPECT_NE(GameSettings::Store().getString("Controls.Keyboard").find("drift=left ctrl"),
              std::string::npos);

    // The pad's list is its own; the reset puts back one device only.
    ASSERT_TRUE(Tap("GamepadTab"));
    // The same label object serves both tabs, so its text depends on the tab that is open. The
    // keyboard change to Left Ctrl must not show here.
    EXPECT_EQ(Text(rt->find("Bind_drift_0Label")), "X");
    ASSERT_TRUE(Tap("KeyboardTab"));
    ASSERT_TRUE(Tap("ResetControlsButton"));
    EXPECT_EQ(Input().bindings().keys("drift", engine::BindDevice::Keyboard)[0], "space");
    ASSERT_TRUE(Tap("ControlsBackButton"));
    EXPECT_FALSE(Shown("ControlsPanel"));
    EXPECT_TRUE(Shown("ExitSettingsButton"));
}

// A tap moves the scale by 10 points: from 100, two taps down give 80. The settings keep whole
// percents while the renderer takes a factor, so 80 must arrive there as 0.8.
TEST_F(SettingsPanelsFixture, TheRenderScaleRowStepsAppliesAtOnceAndIsStored) {
    LoadTrack();
    auto* render = rt->subsystem<engine::RenderSystem>();
    ASSERT_TRUE(TapWhenShown("SettingsButton"));
    ASSERT_TRUE(Tap("DisplayButton"));
    EXPECT_EQ(Text(rt->find("RenderScaleValueLabel")), "100 %");
    ASSERT_TRUE(Tap("RenderScaleUp")); // already the whole screen
    EXPECT_EQ(GameSettings::values().renderScale, 100);
    ASSERT_TRUE(Tap("RenderScaleDown"));
    ASSERT_TRUE(Tap("RenderScaleDown"));
    EXPECT_EQ(Text(rt->find("RenderScaleValueLabel")), "80 %");
    EXPECT_FLOAT_EQ(render->renderScale(), 0.8f);
    EXPECT_EQ(GameSettings::Store().getInt("Display.RenderScale"), 80);
    // From 80 three taps reach the limit of 50, and the other seven must leave it there. The
    // button has to stay tappable at the limit, or the assertion fails.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(Tap("RenderScaleDown"));
    }
    EXPECT_FLOAT_EQ(render->renderScale(), 0.5f); // the smallest step
}

// Needs no fixture, as ResolutionSteps() works on its arguments alone. With false it merges the
// display's modes with a list of common sizes that fit, ordered by width and then height. On a
// 1280 x 800 display 1366 x 768 drops out for its width, and 1280 x 720 comes before 1280 x 800.
TEST(ResolutionSteps, AWindowCanGoBackToASmallerSizeOnADisplayWithOneMode) {
    using Sizes = std::vector<std::pair<int, int>>;
    // A display that offers its own mode only (a virtual or a fixed panel).
    EXPECT_EQ(OptionsPanel::ResolutionSteps({{1920, 1080}}, false),
              (Sizes{{1024, 768}, {1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}}));
    // With true the common sizes are left out and the display's own modes are the whole choice.
    EXPECT_EQ(OptionsPanel::ResolutionSteps({{1920, 1080}}, true), (Sizes{{1920, 1080}}));
    // A window never gets larger than the display; the display's odd modes stay.
    EXPECT_EQ(OptionsPanel::ResolutionSteps({{1280, 800}, {800, 600}}, false),
              (Sizes{{800, 600}, {1024, 768}, {1280, 720}, {1280, 800}}));
}

// Sound and pause are two separate reactions to the focus: the sound is held at any time, the
// pause comes only during a run. Getting the focus back undoes the first and leaves the second to
// the player.
TEST_F(SettingsPanelsFixture, LosingTheFocusPausesTheRunAndHoldsTheSoundUntilItComesBack) {
    LoadTrack();
    auto* audio = rt->subsystem<engine::AudioSystem>();
    Focus(false);
    EXPECT_FALSE(Data::pause) << "nothing to pause before the run";
    EXPECT_TRUE(audio->paused());
    Focus(true);
    EXPECT_FALSE(audio->paused());

    StartByTap();
    // Read before the focus goes, so the tolerance below also has to cover the frames it takes the
    // pause to set in.
    const float clock = rt->time().time;
    Focus(false);
    Frames(1);
    EXPECT_TRUE(Data::pause);
    EXPECT_TRUE(Shown("PausePanel"));
    EXPECT_TRUE(audio->paused());
    // About a third of a second of real time, well above the 0.05 s allowed, so a clock that kept
    // running would be noticed.
    Frames(30);
    EXPECT_NEAR(rt->time().time, clock, 0.05f) << "game time stands still while away";
    Focus(true);
    EXPECT_FALSE(audio->paused());
    EXPECT_TRUE(Data::pause) << "the player resumes, not the window";
    ASSERT_TRUE(Tap("ResumeButton"));
    EXPECT_FALSE(Data::pause);
}

TEST_F(SettingsPanelsFixture, PhotoModeFreesTheCameraAndGivesTheRaceCameraBack) {
    LoadTrack();
    StartByTap();
    ASSERT_TRUE(TapWhenShown("PauseButton"));
    engine::Object* cam = rt->find("Main Camera");
    ASSERT_NE(cam, nullptr);
    // Position and field of view of the paused race camera: the reference for the distance limit
    // and for the return at the end.
    const engine::Vec3 before = cam->transform().position();
    const float fov = cam->get<engine::Camera>()->fieldOfView;
    ASSERT_TRUE(Tap("PhotoButton"));
    EXPECT_FALSE(Shown("PausePanel"));
    EXPECT_TRUE(Shown("PhotoPanel"));
    // The race camera's script has to be off, since two scripts would otherwise move the same
    // camera.
    EXPECT_FALSE(cam->get<CameraScript>()->enabled());

    // Held together: W moves the camera and Z narrows its view, which is a smaller field of view.
    Input().pressKey("w");
    Input().pressKey("z");
    Frames(45); // half a second of real time
    Input().releaseKey("w");
    Input().releaseKey("z");
    Frames(1);
    EXPECT_GT(engine::length(cam->transform().position() - before), 3.0f);
    EXPECT_LT(cam->get<engine::Camera>()->fieldOfView, fov);
    // Far away it stops: the frozen scene stays in view.
    cam->get<PhotoCamera>()->Step(100, engine::Vec3(0, 0, 1), engine::Vec2(0), 0, 0);
    // The limit is measured from where photo mode began, not from the last step. One huge step
    // must end inside it too; the 0.01 is for rounding.
    EXPECT_LE(engine::length(cam->transform().position() - before),
              PhotoCamera::kMaxDistance + 0.01f);

    // H hides the photo controls and a second H brings them back, which the tap on the shot button
    // below depends on.
    Press("h");
    EXPECT_FALSE(Shown("PhotoShotButton"));
    Press("h");
    // Headless there is no picture: the notice says so.
    ASSERT_TRUE(Tap("PhotoShotButton"));
    EXPECT_TRUE(rt->find("PhotoPanel")->get<PhotoPanel>()->lastPhoto().empty());
    EXPECT_TRUE(Shown("photoNoticeBox"));

    // Escape leads back to the pause menu and not into the race, so Data::pause must still be set
    // at the end.
    Press("escape");
    EXPECT_TRUE(Shown("PausePanel"));
    EXPECT_FALSE(Shown("PhotoPanel"));
    EXPECT_TRUE(cam->get<CameraScript>()->enabled());
    EXPECT_NEAR(engine::length(cam->transform().position() - before), 0, 1e-3f);
    EXPECT_FLOAT_EQ(cam->get<engine::Camera>()->fieldOfView, fov);
    EXPECT_TRUE(Data::pause);
}

TEST_F(SettingsPanelsFixture, TheLeftHandedLayoutPutsThePedalsLeftAndKeepsSteeringInOrder) {
    // Set before the track loads, so the layout is already left-handed when the controls first
    // appear.
    GameSettings::values().leftHanded = true;
    InputMnager::touchScreen = true; // the on-screen controls show
    LoadTrack();
    // Gives the middle of an element's rectangle on the screen. A missing element fails the test
    // and counts as 0, so the remaining checks still run.
    auto x = [&](const char* aName) {
        engine::Object* o = rt->find(aName);
        EXPECT_NE(o, nullptr) << aName;
        return o ? o->get<engine::UiRect>()->rect.x + o->get<engine::UiRect>()->rect.width / 2
                 : 0.0f;
    };
    StartByTap();
    Frames(2);
    const float mid = engine::UiSystem::current()->screenSize().x / 2;
    EXPECT_LT(x("Acceleration"), mid);
    EXPECT_LT(x("Brake"), mid);
    // Left beyond the middle and Right beyond Left puts both in the right half. A plain mirror
    // image would have swapped the two.
    EXPECT_GT(x("Left"), mid);
    EXPECT_LT(x("Left"), x("Right"));
    // The layout can also change on controls that are already up, without loading the track again.
    ControlsPanel::ApplyTouchLayout(rt->find("Interface"), false);
    Frames(1);
    EXPECT_GT(x("Acceleration"), mid);
    EXPECT_LT(x("Left"), x("Right"));
    EXPECT_LT(x("Right"), mid);
    // A static flag that the settings store does not cover, so it is put back by hand for the
    // tests that follow.
    InputMnager::touchScreen = false;
}

TEST_F(SettingsPanelsFixture, CrashesAndBlastsRumbleThePadUnlessItsSwitchIsOff) {
    LoadTrack();
    CameraScript* camera = rt->find("Main Camera")->get<CameraScript>();
    // Compared as a difference, because earlier frames may have rumbled already.
    const int before = Input().lastRumble().count;
    camera->AddCameraShake(CameraShake(1.0f, 8.0f, 0.5f)); // the car blowing up
    EXPECT_EQ(Input().lastRumble().count, before + 1);
    EXPECT_FLOAT_EQ(Input().lastRumble().strength, 1.0f);
    camera->AddCameraShake(CameraShake(0.25f, 0.75f, 0.25f)); // a small bump: light
    EXPECT_LT(Input().lastRumble().strength, 0.3f);

    ASSERT_TRUE(TapWhenShown("SettingsButton"));
    ASSERT_TRUE(Tap("ControlsButton"));
    ASSERT_TRUE(Tap("RUMBLE OFF"));
    const int off = Input().lastRumble().count;
    camera->AddCameraShake(CameraShake(1.0f, 8.0f, 0.5f));
    // An unchanged count means no rumble was sent at all, not one of zero strength.
    EXPECT_EQ(Input().lastRumble().count, off);
    // The default is 1, so a 0 proves that the switch was really written to the store.
    EXPECT_EQ(GameSettings::Store().getInt("Controls.Rumble", 1), 0);
}
