#include "RaceTestSupport.h"

#include "game/race/Autopilot.h"

namespace racetest {
namespace {

class AutopilotFixture : public RaceFixture {
protected:
    // Whole runs with the driver, as `pileup --headless --autopilot` plays them.
    const RunReport& Drive(uint64_t aSeed, int aRuns) {
        Autopilot::Options options;
        options.seed = aSeed;
        options.runs = aRuns;
        options.quitWhenDone = false;
        pilot = Autopilot::Create(*rt, options);
        pilot->BeginRun();
        for (int i = 0; i < 90 * 120 * aRuns && !pilot->done(); ++i) {
            rt->frame(kFrame);
        }
        pilot->Finish();
        return pilot->report();
    }
    Autopilot* pilot = nullptr;
};

TEST_F(AutopilotFixture, AWholeRunOnTrackOneJumpsWrecksAndEndsInTheResult) {
    const RunReport& report = Drive(7, 1);
    ASSERT_EQ(report.runs().size(), 1u);
    const RunRecord& run = report.runs().front();
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.endFlow, "CAM_REVERSED");
    EXPECT_EQ(run.endPhase, "RESULT");
    EXPECT_FALSE(run.facts.wreckCause.empty());
    // It reached the ramp and flew for more than a second.
    EXPECT_GT(run.timeToRamp, 0.0);
    const auto longest =
        std::max_element(run.facts.jumps.begin(), run.facts.jumps.end(),
                         [](const auto& a, const auto& b) { return a.airTime < b.airTime; });
    ASSERT_NE(longest, run.facts.jumps.end());
    EXPECT_GT(longest->airTime, 1.0f);
    EXPECT_EQ(run.errors, 0) << (run.firstErrors.empty() ? "" : run.firstErrors.front());
    // The timeline starts in the intro and passes every phase of a plain run.
    ASSERT_FALSE(run.timeline.empty());
    EXPECT_EQ(run.timeline.front().name, "INTRO_CAMERA");
    std::vector<std::string> phases;
    for (const auto& e : run.timeline) {
        if (e.kind == "phase") {
            phases.push_back(e.name);
        }
    }
    EXPECT_NE(std::find(phases.begin(), phases.end(), "AIRTIME"), phases.end());
    EXPECT_NE(std::find(phases.begin(), phases.end(), "CRASHTIME"), phases.end());
    EXPECT_EQ(phases.back(), "RESULT");
}

TEST_F(AutopilotFixture, TheSameSeedPlaysTheSameRunAndEachRunReloadsTheTrack) {
    const RunReport& report = Drive(11, 2);
    ASSERT_EQ(report.runs().size(), 2u);
    EXPECT_EQ(report.runs()[0].seed, 11u);
    EXPECT_EQ(report.runs()[1].seed, 12u);
    const std::vector<RunRecord> first = report.runs();

    // The same series in a new game: both runs, the one after the reload too,
    // play again frame for frame.
    TearDown();
    SetUp();
    const RunReport& again = Drive(11, 2);
    ASSERT_EQ(again.runs().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const RunRecord& a = first[i];
        const RunRecord& b = again.runs()[i];
        EXPECT_EQ(b.frames, a.frames) << "run " << i;
        EXPECT_EQ(b.facts.wreckCause, a.facts.wreckCause) << "run " << i;
        EXPECT_FLOAT_EQ(b.facts.maxSpeed, a.facts.maxSpeed) << "run " << i;
        EXPECT_EQ(b.facts.jumps.size(), a.facts.jumps.size()) << "run " << i;
        EXPECT_EQ(b.coins, a.coins) << "run " << i;
    }
}

} // namespace
} // namespace racetest
