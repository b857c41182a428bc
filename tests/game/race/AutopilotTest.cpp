#include "RaceTestSupport.h"

#include "engine/core/Prefs.h"
#include "game/core/GameError.h"
#include "game/core/TextLoader.h"
#include "game/race/Autopilot.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <set>

namespace racetest {
namespace {

class AutopilotFixture : public RaceFixture {
protected:
    // Whole runs with the driver, as `pileup --headless --autopilot` plays them.
    const RunReport& Drive(uint64_t aSeed, int aRuns, bool anUnlockTriggers = false) {
        Autopilot::Options options;
        options.unlockTriggers = anUnlockTriggers;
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

float LongestAirTime(const RunRecord& aRun) {
    float longest = 0;
    for (const auto& jump : aRun.facts.jumps) {
        longest = std::max(longest, jump.airTime);
    }
    return longest;
}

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
    EXPECT_GT(LongestAirTime(run), 1.0f);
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

TEST_F(AutopilotFixture, ErrorsOfTheTracksSetUpCountInTheRunsReport) {
    rt->onSceneBuilding([](const std::string& aScene) {
        if (aScene == "Track") {
            engine::log::error("a template names a behaviour that does not exist");
        }
    });
    const RunReport& report = Drive(7, 1);
    ASSERT_EQ(report.runs().size(), 1u);
    EXPECT_EQ(report.runs().front().errors, 1);
}

TEST_F(AutopilotFixture, EachRunOfASeriesUsesTheNextSeed) {
    // Frame-for-frame replay is checked across processes (game_autopilot_replays_its_seed):
    // inside one test process some state outlives a runtime.
    const RunReport& report = Drive(11, 2);
    ASSERT_EQ(report.runs().size(), 2u);
    EXPECT_EQ(report.runs()[0].seed, 11u);
    EXPECT_EQ(report.runs()[1].seed, 12u);
    for (const RunRecord& run : report.runs()) {
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.endPhase, "RESULT");
    }
}
TEST_F(AutopilotFixture, AFullForceNitroCarriedFromAnEarlierRunStillTakesTheCarOverTheRamp) {
    // A mission's reward queues the gadget for the next run: the car starts on nitro,
    // 15 m/s over its top speed. On this seed it used to swing across the avenue into
    // the kerb before the ramp (steering for a nitro and a trigger's berth at that speed).
    Data::queuedGadgets.at("FullForceNitro") = 1;
    Autopilot::Options options;
    options.seed = 4;
    options.vehicle = "Mustang";
    options.quitWhenDone = false;
    pilot = Autopilot::Create(*rt, options);
    pilot->BeginRun();
    for (int i = 0; i < 90 * 120 && !pilot->done(); ++i) {
        rt->frame(kFrame);
    }
    pilot->Finish();
    ASSERT_EQ(pilot->report().runs().size(), 1u);
    const RunRecord& run = pilot->report().runs().front();
    EXPECT_GT(run.facts.maxSpeed, 60.0f); // the nitro was on
    EXPECT_GT(run.timeToRamp, 0.0);
    EXPECT_GT(LongestAirTime(run), 1.0f);
    EXPECT_GT(run.facts.longestChain, 10);
}

TEST_F(AutopilotFixture, WithEveryTriggerUnlockedATriggerSeedBringsItsBuildingDown) {
    rt->devMode = true;
    const std::vector<std::string> playersTriggers = Data::unlockedTriggers;
    ASSERT_TRUE(Autopilot::TakesTriggerRoute(3));
    const RunReport& report = Drive(3, 1, true);
    ASSERT_EQ(report.runs().size(), 1u);
    const RunRecord& run = report.runs().front();
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.endPhase, "RESULT");
    EXPECT_EQ(run.errors, 0) << (run.firstErrors.empty() ? "" : run.firstErrors.front());
    ASSERT_FALSE(run.triggerRoute.empty());
    // Back on its line after the trigger: it keeps clear of the others, jumps off the
    // ramp and lands in traffic.
    EXPECT_EQ(run.buildingsDestroyed, 1);
    EXPECT_GT(run.timeToRamp, 0.0);
    EXPECT_GT(LongestAirTime(run), 1.0f);
    EXPECT_GT(run.trafficWrecked, 0);
    // The building of the route fell and scored; the report's list adds up to its sum.
    const nlohmann::json json = nlohmann::json::parse(report.ToJson()).at(0);
    const auto& buildings = json.at("scoreLists").at("buildings");
    const bool listed = std::any_of(buildings.begin(), buildings.end(), [&](const auto& e) {
        return e.at("item") == run.triggerRoute && e.at("points").template get<int>() > 0;
    });
    EXPECT_TRUE(listed) << buildings.dump();
    int sum = 0;
    for (const auto& e : buildings) {
        sum += e.at("points").get<int>();
    }
    EXPECT_EQ(sum, json.at("score").at("buildings").get<int>());
    EXPECT_EQ(json.at("wrecked").at("buildings").get<int>(), run.buildingsDestroyed);
    // Unlocked for these runs only: the save made after the run keeps the player's own list.
    EXPECT_EQ(Data::unlockedTriggers, playersTriggers);
    EntryDict saved;
    TextLoader::LoadText(engine::Prefs::instance().getString("Save"), saved);
    std::vector<std::string> savedTriggers;
    for (const auto& e : saved.find("UnlockedTriggers")->l()) {
        savedTriggers.push_back(e->s());
    }
    EXPECT_EQ(savedTriggers, playersTriggers);
    EXPECT_FALSE(Data::TriggerUnlocked("Warehouse"));
}

TEST(AutopilotStyle, EachSeedOfASeriesDrivesItsOwnWayWithinSafeBounds) {
    std::set<int> lines, delays, crowds;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        const Autopilot::Style s = Autopilot::StyleFor(seed);
        const Autopilot::Style again = Autopilot::StyleFor(seed);
        EXPECT_EQ(s.lineOffset, again.lineOffset);
        EXPECT_EQ(s.roamTime, again.roamTime);
        // Inside the lanes clear of the crate stacks, on the ramp, a late start short
        // enough for the ramp in time, and a crowd it can meet.
        EXPECT_LE(std::abs(s.lineOffset), 1.5f);
        EXPECT_LE(std::abs(s.rampOffset), 0.4f);
        EXPECT_GE(s.startDelay, 0.0f);
        EXPECT_LE(s.startDelay, 0.8f);
        EXPECT_GE(s.detonateAmong, 4);
        EXPECT_LE(s.detonateAmong, 8);
        lines.insert(static_cast<int>(std::lround(s.lineOffset * 100)));
        delays.insert(static_cast<int>(std::lround(s.startDelay * 100)));
        crowds.insert(s.detonateAmong);
    }
    EXPECT_EQ(lines.size(), 8u);
    EXPECT_GE(delays.size(), 7u);
    EXPECT_GE(crowds.size(), 3u);
}

TEST_F(AutopilotFixture, UnlockingTheTriggersNeedsDevelopmentMode) {
    rt->devMode = false;
    Autopilot::Options options;
    options.unlockTriggers = true;
    const std::vector<std::string> before = Data::unlockedTriggers;
    EXPECT_THROW(Autopilot::Create(*rt, options), GameError);
    EXPECT_EQ(Data::unlockedTriggers, before);
}

} // namespace
} // namespace racetest
