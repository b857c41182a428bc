// One whole autopilot run on each of the later tracks, as
// `pileup --headless --autopilot --track N` plays it: the driver finds the
// track's ramp from its start, leaps into the junction's traffic and the run
// ends in the result without an error line.
#include "RaceTestSupport.h"

#include "game/core/Data.h"
#include "game/race/Autopilot.h"

#include <algorithm>
#include <string>
#include <vector>

namespace racetest {
namespace {

class TrackScenario : public RaceFixture, public ::testing::WithParamInterface<int> {};

TEST_P(TrackScenario, ARunReachesTheRampJumpsAndEndsInTheResult) {
    Autopilot::Options options;
    options.seed = 2;
    options.track = GetParam();
    Autopilot* pilot = DriveAutopilot(options);
    pilot->Finish();
    const RunReport& report = pilot->report();
    ASSERT_EQ(report.runs().size(), 1u);
    const RunRecord& run = report.runs().front();
    EXPECT_EQ(run.track, GetParam());
    EXPECT_EQ(Data::track, GetParam());
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.endPhase, "RESULT");
    EXPECT_GT(run.timeToRamp, 0.0) << "never took off from the ramp";
    float longest = 0;
    for (const auto& jump : run.facts.jumps) {
        longest = std::max(longest, jump.airTime);
    }
    EXPECT_GT(longest, 1.0f);
    EXPECT_GT(run.trafficWrecked, 0);
    EXPECT_EQ(run.errors, 0) << (run.firstErrors.empty() ? "" : run.firstErrors.front());
    std::vector<std::string> phases;
    for (const auto& e : run.timeline) {
        if (e.kind == "phase") {
            phases.push_back(e.name);
        }
    }
    EXPECT_NE(std::find(phases.begin(), phases.end(), "AIRTIME"), phases.end());
}

INSTANTIATE_TEST_SUITE_P(LaterTracks, TrackScenario, ::testing::Values(2, 3, 4, 5, 6),
                         [](const ::testing::TestParamInfo<int>& anInfo) {
                             return "Track" + std::to_string(anInfo.param);
                         });

} // namespace
} // namespace racetest
