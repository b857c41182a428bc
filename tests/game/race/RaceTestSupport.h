// The whole game, headless, on the built assets: start-up in "Boot", then the
// "Track" scene with Track 1, stepped at the game's 90 frames a second.
#pragma once

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneData.h"
#include "engine/input/InputSystem.h"
#include "game/GameBehaviours.h"
#include "game/GameScenes.h"
#include "game/core/CarData.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/core/StartUpCode.h"
#include "game/race/Autopilot.h"
#include "game/race/RaceScenes.h"
#include "game/race/TrackManager.h"
#include "game/race/TrackScript.h"
#include "game/vehicles/CarScript.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace racetest {

constexpr double kFrame = 1.0 / 90.0;

class RaceFixture : public ::testing::Test {
protected:
    // A fixture may change the app's options (its audio, say) before it starts.
    virtual void Configure(engine::AppOptions& anOptions) { (void)anOptions; }

    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::Runtime> rt;

    void SetUp() override {
        Data::ResetToStartValues();
        engine::Prefs::instance().openInMemory();
        StartUpCode::pRanOnce = false;
        StartUpCode::startUpError.clear();
        engine::AppOptions options =
            testsupport::QuietAppOptions(engine::AppOptions::Mode::Headless);
        Configure(options);
        app = std::make_unique<engine::App>(options);
        rt = std::make_unique<engine::Runtime>();
        app->start(*rt);
        testsupport::UseBuiltAssets(*rt);
        RegisterGameScenes(*rt);
        engine::Random::global().setSeed(7);
        rt->loadSceneNow("Boot");
        ASSERT_TRUE(StartUpCode::startUpError.empty()) << StartUpCode::startUpError;
    }
    void TearDown() override {
        rt.reset();
        app.reset();
        Scripts::trackScript = nullptr;
        Scripts::audioManager = nullptr;
        Data::ResetToStartValues();
    }

    // Builds the track scene now; the flow's first frame still has to run.
    void LoadTrack() {
        rt->loadSceneNow("Track");
        ASSERT_NE(Scripts::trackScript, nullptr);
    }
    void Frames(int aCount) { rt->runFrames(aCount, kFrame); }
    // Runs frames until the predicate holds, at most aMaxFrames; true when it held.
    template <class P> bool FramesUntil(P aPredicate, int aMaxFrames) {
        for (int i = 0; i < aMaxFrames; ++i) {
            if (aPredicate()) {
                return true;
            }
            rt->frame(kFrame);
        }
        return aPredicate();
    }
    TrackScript& Flow() { return *Scripts::trackScript; }
    TrackManager& Manager() { return *Scripts::trackScript->trackManager; }
    CarScript& Car() { return *Data::playerCarScript.get(); }
    engine::InputSystem& Input() { return *rt->subsystem<engine::InputSystem>(); }
    double Now() const { return rt->time().time; }

    // The driver playing as `pileup --autopilot` does until its runs are done,
    // at most two minutes of game time a run. Finish() is the caller's.
    Autopilot* DriveAutopilot(Autopilot::Options anOptions) {
        anOptions.quitWhenDone = false;
        Autopilot* pilot = Autopilot::Create(*rt, anOptions);
        pilot->BeginRun();
        FramesUntil([&] { return pilot->done(); }, 90 * 120 * anOptions.runs);
        return pilot;
    }

    // Start, through "Ready" and "Go", into the race.
    void StartAndGo() {
        Flow().StartRun();
        ASSERT_TRUE(FramesUntil([&] { return Data::raceInProgress; }, 600));
    }
};

} // namespace racetest
