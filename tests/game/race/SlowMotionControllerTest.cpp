/*
 * Checks how crash, air-time and building slow motion share the one time scale of the runtime.
 * Each test starts one or more of them, lets real time pass through Run and compares the scale and
 * the time remaining. The last started sets the scale, while an air-time or building slow motion
 * holds the crash countdown until it is over. A timed slow motion returns to normal speed over its
 * last half second.
 */
#include "game/race/SlowMotionController.h"
#include "engine/core/Runtime.h"
#include "game/core/Data.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Frames of 1/90 s of real time; the controller works from the frame's step.
class SlowMotionFixture : public ::testing::Test {
protected:
    engine::Runtime rt;
    SlowMotionController slowMo{rt};
    static constexpr double kFrame = 1.0 / 90.0;

    void SetUp() override {
        Data::ResetToStartValues();
        // Misc is replaced by a dictionary with this single entry, so the air-time scale is 0.3
        // whatever the game's data says. Data is static, hence the reset before and after each
        // test.
        EntryDict misc;
        misc.set("AirTimeSlowMotion", std::make_shared<DicEntry>(0.3f));
        Data::Shared.set("Misc", std::make_shared<DicEntry>(misc));
        rt.frame(kFrame);
    }
    void TearDown() override { Data::ResetToStartValues(); }
    // Real seconds of frames, the controller updated after each.
    void Run(double aSeconds) {
        // Adding 0.5 rounds to the nearest frame. 4.4 s is 396 frames, and a quotient a hair below
        // that would otherwise be cut to 395.
        const int frames = static_cast<int>(aSeconds / kFrame + 0.5);
        for (int i = 0; i < frames; ++i) {
            rt.frame(kFrame);
            slowMo.Update();
        }
    }
};

TEST_F(SlowMotionFixture, CrashSlowMotionHoldsThenEasesBackOverHalfASecond) {
    slowMo.StartSlowMotion(0.5f, 5.0f);
    EXPECT_FLOAT_EQ(rt.timeScale(), 0.5f);
    // Leaves 0.6 s of the 5 s, just ahead of the half second in which the scale rises.
    Run(4.4);
    EXPECT_FLOAT_EQ(rt.timeScale(), 0.5f);
    EXPECT_TRUE(slowMo.IsActive());
    Run(0.35); // 0.25 s left: halfway back
    EXPECT_NEAR(rt.timeScale(), 0.75f, 0.03f);
    Run(0.3);
    EXPECT_FLOAT_EQ(rt.timeScale(), 1.0f);
    EXPECT_FALSE(slowMo.IsActive());
}

TEST_F(SlowMotionFixture, NukeDuringCrashKeepsTheLongerTimeAndItsOwnScale) {
    slowMo.StartSlowMotion(0.5f, 5.0f);
    Run(1.0); // 4 s left
    // 3 s is less than the 4 s left, so the countdown stays at 4 s, yet the new scale of 0.2 takes
    // over at once.
    slowMo.StartSlowMotion(0.2f, 3.0f);
    EXPECT_FLOAT_EQ(rt.timeScale(), 0.2f);
    EXPECT_NEAR(slowMo.remaining(), 4.0f, 0.02f);
    // Leaves about 0.6 s, so the easing has not begun and the scale must still be exactly 0.2.
    Run(3.4);
    EXPECT_FLOAT_EQ(rt.timeScale(), 0.2f);
    Run(0.7);
    EXPECT_FALSE(slowMo.IsActive());
    EXPECT_FLOAT_EQ(rt.timeScale(), 1.0f);
}

TEST_F(SlowMotionFixture, AirTimeFreezesTheCrashCountdownUntilLanding) {
    slowMo.StartSlowMotion(0.5f, 2.0f);
    slowMo.StartAirSlowMotion();
    EXPECT_FLOAT_EQ(rt.timeScale(), 0.3f);
    // Much longer than the 2 s of the crash, which would be over by now if its countdown ran
    // during the jump.
    Run(5.0);
    EXPECT_TRUE(slowMo.IsActive());
    EXPECT_NEAR(slowMo.remaining(), 2.0f, 1e-4f);
    slowMo.StopAirSlowMotion(); // the crash slow motion still runs: the scale stays
    EXPECT_FLOAT_EQ(rt.timeScale(), 0.3f);
    Run(2.1);
    EXPECT_FALSE(slowMo.IsActive());
    EXPECT_FLOAT_EQ(rt.timeScale(), 1.0f);
}

TEST_F(SlowMotionFixture, LandingWithoutOtherSlowMotionRestoresNormalSpeed) {
    slowMo.StartAirSlowMotion();
    Run(1.0);
    slowMo.StopAirSlowMotion();
    EXPECT_FLOAT_EQ(rt.timeScale(), 1.0f);
}

TEST_F(SlowMotionFixture, BuildingSlowMotionEasesFromItsOwnScale) {
    slowMo.StartBuildingSlowMotion(0.4f, 6.0f);
    Run(5.7); // 0.3 s left
    // With 0.3 s of the half second left, the scale is 1 - 0.6 * (0.3 / 0.5) = 0.64.
    EXPECT_NEAR(rt.timeScale(), SlowMotionController::EaseOut(0.3f, 0.4f), 0.03f);
    Run(0.4);
    EXPECT_FALSE(slowMo.buildingSlowMotion());
    EXPECT_FLOAT_EQ(rt.timeScale(), 1.0f);
}

TEST_F(SlowMotionFixture, BuildingSlowMotionLeavesARunningCrashScaleAlone) {
    slowMo.StartSlowMotion(0.5f, 10.0f);
    slowMo.StartBuildingSlowMotion(0.4f, 1.0f);
    Run(1.2);
    // The building's end does not touch the scale while the crash runs, and
    // the crash countdown waited for the building: 0.2 s of it have run.
    EXPECT_FLOAT_EQ(rt.timeScale(), 0.4f);
    EXPECT_NEAR(slowMo.remaining(), 9.8f, 0.05f);
    Run(1.0);
    EXPECT_NEAR(slowMo.remaining(), 8.8f, 0.05f);
}

TEST_F(SlowMotionFixture, EaseOutRunsLinearlyFromTheSlowScaleToOne) {
    EXPECT_FLOAT_EQ(SlowMotionController::EaseOut(0.5f, 0.2f), 0.2f);
    // Half of the half second is left, so half of the way is done: 0.2 + 0.8 * 0.5 = 0.6.
    EXPECT_FLOAT_EQ(SlowMotionController::EaseOut(0.25f, 0.2f), 0.6f);
    EXPECT_FLOAT_EQ(SlowMotionController::EaseOut(0.0f, 0.2f), 1.0f);
    // More time left than the half second is held at the slow scale; carried on linearly, the
    // result would fall below it.
    EXPECT_FLOAT_EQ(SlowMotionController::EaseOut(2.0f, 0.2f), 0.2f);
}

} // namespace
