/*
 * Runs the race scene frame by frame and checks the flow from the intro camera over "Ready" and
 * "Go" to the race and its end. Tests load a track, call the flow as the player's actions would,
 * and step frames until a state is reached or a limit runs out. They also check what loading a
 * track sets up from Data: vehicle, lights, fog and pick-ups. Data is static, so values that steer
 * the loading, such as the track number, have to be set before LoadTrack.
 */
#include "RaceTestSupport.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"
#include "game/camera/CameraScript.h"
#include "game/core/RunConfiguration.h"

#include <cmath>
#include <set>

namespace racetest {
namespace {

TEST_F(RaceFixture, ReadyComesThreeQuartersOfASecondAfterStartAndGoThreeAndAHalfLater) {
    LoadTrack();
    Frames(30);
    EXPECT_EQ(Flow().flow(), TrackScript::INTRO_CAMERA);
    EXPECT_EQ(Manager().cameraScript->state(), CameraScript::pCamState::INTRO);

    const double start = Now();
    Flow().StartRun();
    EXPECT_EQ(Flow().flow(), TrackScript::WAIT_SHOW_READY);
    EXPECT_EQ(Manager().cameraScript->state(), CameraScript::pCamState::CAR);
    // The limit of frames turns a state that is not reached into a failed test instead of an
    // endless loop. It is an ASSERT because the times measured below mean nothing without that
    // state.
    ASSERT_TRUE(FramesUntil([&] { return Flow().flow() == TrackScript::WAIT_SHOW_GO; }, 200));
    const double ready = Now();
    // States change on whole frames, so the measured time may be off by a frame at either end; 2.5
    // frames allow for that.
    EXPECT_NEAR(ready - start, 0.75, 2.5 * kFrame);
    EXPECT_FALSE(Data::raceInProgress);
    EXPECT_FALSE(Flow().IsRaceFinished());

    ASSERT_TRUE(FramesUntil([&] { return Flow().flow() == TrackScript::WAIT_REMOVE_GO; }, 500));
    EXPECT_NEAR(Now() - ready, 3.5, 2.5 * kFrame);
    EXPECT_TRUE(Data::raceInProgress);
    ASSERT_TRUE(FramesUntil([&] { return Flow().flow() == TrackScript::IN_RACE; }, 200));
    EXPECT_FALSE(Flow().IsRaceFinished());

    // A second start during the race changes nothing.
    Flow().StartRun();
    EXPECT_EQ(Flow().flow(), TrackScript::IN_RACE);

    Flow().RaceFinished();
    EXPECT_TRUE(Flow().IsRaceFinished());
    EXPECT_FALSE(Flow().acceptUserInput);
    // RaceFinished does not turn the camera at once: the flow gets to the reversed camera some
    // frames later.
    ASSERT_TRUE(FramesUntil([&] { return Flow().flow() == TrackScript::CAM_REVERSED; }, 200));
    EXPECT_TRUE(Manager().cameraScript->reverseCarCamera);
}

TEST_F(RaceFixture, ReleasingSpaceDuringReadyShowsGoAtOnce) {
    LoadTrack();
    Frames(2);
    Flow().StartRun();
    ASSERT_TRUE(FramesUntil([&] { return Flow().flow() == TrackScript::WAIT_SHOW_GO; }, 200));
    // Holding the key must not skip the countdown. The flow is still waiting three frames later,
    // and the release is what brings "Go".
    Input().pressKey("space");
    Frames(3);
    EXPECT_EQ(Flow().flow(), TrackScript::WAIT_SHOW_GO);
    Input().releaseKey("space");
    Frames(1);
    EXPECT_EQ(Flow().flow(), TrackScript::WAIT_REMOVE_GO);
    EXPECT_TRUE(Data::raceInProgress);
}

TEST_F(RaceFixture, APausedGameAdvancesNoTimer) {
    LoadTrack();
    Frames(2);
    StartAndGo();
    Frames(30);
    const float clock = Data::time;
    // Taken before the pause, as the pause changes the time scale and UnPauseGame has to bring
    // back this very value.
    const float scale = rt->timeScale();
    Flow().PauseGame();
    Flow().PauseGame(); // a second pause must not lose the speed to go back to
    Frames(180);
    EXPECT_FLOAT_EQ(Data::time, clock);
    EXPECT_TRUE(Data::pause);
    Flow().UnPauseGame();
    EXPECT_FLOAT_EQ(rt->timeScale(), scale);
    EXPECT_FALSE(Data::pause);
    Frames(10);
    // The race clock counts down, so a smaller value shows that it runs again.
    EXPECT_LT(Data::time, clock);

    // The countdown holds too.
    Flow().RetryGame();
    Frames(2);
    Flow().StartRun();
    Frames(5);
    const float counter = Flow().timeCounter();
    Flow().PauseGame();
    // 200 frames are more than two seconds, far beyond the 0.75 s until "Ready". Without the pause
    // the flow would have left this state long ago.
    Frames(200);
    EXPECT_EQ(Flow().flow(), TrackScript::WAIT_SHOW_READY);
    EXPECT_FLOAT_EQ(Flow().timeCounter(), counter);
    Flow().UnPauseGame();
}

TEST_F(RaceFixture, WarningBeepSoundsOnceForEachSecondBelowTen) {
    LoadTrack();
    Frames(2);
    engine::Object* audio = rt->find("GameAudio");
    ASSERT_NE(audio, nullptr);
    // A beep sounds for longer than one frame. Keyed by index and generation, a source seen in
    // many frames is counted once.
    std::set<std::pair<uint32_t, uint32_t>> beeps;
    // The clock is set by hand, 0.05 s lower each frame, which gives about 20 frames to each
    // second. It starts above ten, where no beep may sound, and ends below zero, where no further
    // one may follow.
    for (float t = 12.0f; t > -0.5f; t -= 0.05f) {
        Data::time = t;
        Frames(1);
        for (auto* s : audio->getAll<engine::AudioSource>()) {
            if (s->clip && s->clip->name == "DamageWarning_SFX") {
                beeps.insert({s->handleIndex(), s->handleGeneration()});
            }
        }
    }
    EXPECT_EQ(beeps.size(), 10u); // 9, 8, ..., 0
}

TEST_F(RaceFixture, RunConfigurationMovesOneStepAndFixesVehicleAndPaintJob) {
    Data::lastPlayerSelectVehicle = "ChevyNova";
    // With no vehicle chosen for the next run, the last selected one is taken, here the ChevyNova.
    Data::nextRunConfig->vehicle = "None";
    Data::nextRunConfig->pimp = "MustangAmerican"; // not the ChevyNova's
    Data::currRunConfig->vehicle = "Mustang";
    LoadTrack();
    // Each configuration moves one place: the current Mustang becomes the previous one, the next
    // becomes the current one, and the next is "None" again.
    EXPECT_EQ(Data::prevRunConfig->vehicle, "Mustang");
    EXPECT_EQ(Data::currRunConfig->vehicle, "ChevyNova");
    // The paint job asked for belongs to the Mustang, so the ChevyNova falls back to its own
    // normal one.
    EXPECT_EQ(Data::currRunConfig->pimp, "ChevyNovaNormal");
    EXPECT_EQ(Data::nextRunConfig->vehicle, "None");
    EXPECT_EQ(Data::playerCarModel, "ChevyNova");
    EXPECT_NE(rt->find("ChevyNova_Player"), nullptr);
    EXPECT_EQ(Data::playerCarName, "ChevyNova_Player");
}

TEST_F(RaceFixture, TrackSetUpLightsTheSceneAndBuildsThePickUps) {
    LoadTrack();
    EXPECT_NE(rt->find("BaseTrack1"), nullptr);
    for (const char* group : {"Destructibles", "Traffic", "Objects", "Buildings", "PickUps"}) {
        EXPECT_NE(rt->find(group), nullptr) << group;
    }
    EXPECT_NE(Manager().startPosition.get(), nullptr);
    EXPECT_FALSE(Manager().activePickUps().empty());
    EXPECT_FALSE(Manager().coins().empty());
    // Every pick-up and coin stands under "PickUps" with its shadow.
    for (const auto& list : {Manager().activePickUps(), Manager().coins()}) {
        for (const auto& p : list) {
            ASSERT_NE(p.get(), nullptr);
            EXPECT_EQ(p->parent(), Manager().pickUpGroup()) << p->name();
            EXPECT_NE(Manager().pickUpGroup()->findChild(p->name() + "Shadow"), nullptr)
                << p->name();
        }
    }
    const auto& fog = rt->subsystem<engine::RenderSystem>()->settings();
    EXPECT_TRUE(fog.fog);
    EXPECT_EQ(fog.fogMode, engine::RenderSettings::FogMode::Linear);
    // The expected fog distances are read from the track's own settings, so the test still holds
    // when the data is tuned.
    const EntryDict& track1 = Data::Shared.at("TrackSettings")->d().at("Track1")->d();
    EXPECT_FLOAT_EQ(fog.fogStart, track1.at("FSD")->f());
    EXPECT_FLOAT_EQ(fog.fogEnd, track1.at("FED")->f());
    EXPECT_FLOAT_EQ(fog.ambient.a, 0.0f);
}

// The night track turns the daylight sun into its moonlight; a track without
// the sun keys keeps the scene's sun as it is.
TEST_F(RaceFixture, ANightTrackDimsTheSunToItsMoonlight) {
    // The sun is looked up anew at each call. LoadTrack runs twice here, and a pointer kept from
    // the first scene might not belong to the second.
    auto sun = [&] { return rt->find("Directional light")->get<engine::Light>(); };
    Data::track = 1;
    LoadTrack();
    ASSERT_NE(sun(), nullptr);
    EXPECT_FLOAT_EQ(sun()->intensity, 1.8f);
    EXPECT_EQ(sun()->color, engine::Color(1, 1, 1, 1));
    Data::track = 4;
    LoadTrack();
    const EntryDict& night = Data::Shared.at("TrackSettings")->d().at("Track4")->d();
    EXPECT_FLOAT_EQ(sun()->intensity, night.at("SI")->f());
    EXPECT_LT(sun()->intensity, 1.0f);
    const EntryList& c = night.at("SC")->l();
    // SC lists red, green and blue; the alpha is not in the data and is expected to be 1.
    EXPECT_EQ(sun()->color, engine::Color(c[0]->f(), c[1]->f(), c[2]->f(), 1));
    EXPECT_GT(c[2]->f(), c[0]->f()) << "moonlight is bluer than it is red";
}

// The sunset track lowers the sun to its setting place; the others keep the scene's.
TEST_F(RaceFixture, ASunsetTrackLowersTheSunWhereItSets) {
    auto sun = [&] { return rt->find("Directional light"); };
    // The height of the forward direction of a light tilted down by this angle. For 50 degrees it
    // is -sin(50°), about -0.77; the nearer to zero, the lower the sun stands.
    auto down = [](float degrees) { return -std::sin(degrees * 3.14159265f / 180.0f); };
    Data::track = 1;
    LoadTrack();
    ASSERT_NE(sun(), nullptr);
    const engine::Vec3 day = sun()->transform().forward();
    EXPECT_NEAR(day.y, down(50.0f), 1e-4f);
    Data::track = 6;
    LoadTrack();
    const EntryList& d = Data::Shared.at("TrackSettings")->d().at("Track6")->d().at("SD")->l();
    const engine::Vec3 low = sun()->transform().forward();
    EXPECT_NEAR(low.y, down(d[0]->f()), 1e-4f);
    // -0.35 corresponds to a tilt of about 20 degrees, against 50 by day.
    EXPECT_GT(low.y, -0.35f) << "an evening sun stands low";
    EXPECT_GT(low.z, 0.8f) << "it sets ahead of the driver, over the sea in the south";
}

TEST_F(RaceFixture, ATrackThatCannotBeBuiltStopsTheStartAndRunsNoFrame) {
    // The capture has to exist before LoadTrack, since the error it is asked about is logged
    // during the loading.
    engine::log::Capture log;
    Data::track = 9; // no such track
    LoadTrack();
    EXPECT_TRUE(Flow().setUpFailed());
    // A failed set-up leaves no track manager, so nothing that reaches through Manager() may be
    // used in this test.
    EXPECT_EQ(Flow().trackManager, nullptr);
    EXPECT_TRUE(rt->quitRequested());
    EXPECT_NE(TrackScript::setUpError.find("Track9_Prefab"), std::string::npos)
        << TrackScript::setUpError;
    // Nothing of the scene runs on (the flow and its run manager would crash here).
    Frames(5);
    EXPECT_EQ(Flow().flow(), TrackScript::INTRO_CAMERA);
    EXPECT_TRUE(log.contains(engine::log::Level::Error, "The track could not be set up"));
}

TEST_F(RaceFixture, WithoutItsMusicTheRunStillGoes) {
    engine::log::Capture log;
    // Registers an empty entry under the path of the music before the track asks for it, so the
    // lookup finds no clip.
    rt->resources().add<engine::AudioClip>("Audio/InGame_MSC", nullptr);
    LoadTrack();
    Frames(2);
    Flow().StartRun();
    // "Ready" 0.75 s, "Go" 3.5 s, the race 1 s later: well within 600 frames.
    ASSERT_TRUE(FramesUntil([&] { return Flow().flow() == TrackScript::IN_RACE; }, 600));
    EXPECT_TRUE(Data::raceInProgress);
    EXPECT_TRUE(log.contains(engine::log::Level::Warning, "Music not found: Audio/InGame_MSC"));
}

} // namespace
} // namespace racetest
