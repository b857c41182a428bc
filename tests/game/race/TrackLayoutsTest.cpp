// Each track draws its traffic from its own layouts, and the start-up check
// reads every track's layouts as strictly as Track 1's.
#include "../core/DataTestSupport.h"

#include "game/core/DataSchema.h"
#include "game/core/TextLoader.h"
#include "game/world/TrafficManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(TrackLayouts, EachTrackReadsItsOwnNumberedLayouts) {
    EXPECT_EQ(TrafficManager::LayoutName(1, 2), "TrafficSetting2");
    EXPECT_EQ(TrafficManager::LayoutName(3, 1), "Track3TrafficSetting1");
    // Every track the shipped data lights has at least three layouts.
    EntryDict shared;
    TextLoader::LoadText(datatest::ShippedShared(), shared);
    for (const auto& [name, settings] : shared.at("TrackSettings")->d()) {
        const int track = std::stoi(name.substr(5));
        for (int k = 1; k <= 3; ++k) {
            EXPECT_TRUE(shared.contains(TrafficManager::LayoutName(track, k)))
                << TrafficManager::LayoutName(track, k);
        }
    }
}

std::vector<std::string> ProblemsOf(const std::string& aShared) {
    EntryDict globals, shared;
    TextLoader::LoadText(datatest::ShippedGlobals(), globals);
    TextLoader::LoadText(aShared, shared);
    return DataSchema::Check(globals, shared);
}

bool Reports(const std::vector<std::string>& aProblems, const std::string& aText) {
    return std::any_of(aProblems.begin(), aProblems.end(),
                       [&](const std::string& p) { return p.find(aText) != std::string::npos; });
}

TEST(TrackLayouts, TheCheckReadsTheLaterTracksLayouts) {
    const std::string shipped = datatest::ShippedShared();
    EXPECT_TRUE(ProblemsOf(shipped).empty());
    struct Edit {
        std::string from, to, problem;
    };
    const std::vector<Edit> edits = {
        // An unknown traffic type in a later track's queue.
        {"Track2TrafficSetting2_Begin\r\n\tLane_S1 [#Cars:[",
         "Track2TrafficSetting2_Begin\r\n\tLane_S1 [#Cars:[Tractor,",
         "Track2TrafficSetting2/Lane_S1/Cars/0: Tractor is not a key of Traffic"},
        // A lit track without a first layout.
        {"Track3TrafficSetting1_Begin", "Track3TrafficSettingX_Begin",
         "Track3TrafficSetting1: missing"},
    };
    for (const Edit& e : edits) {
        std::string text = shipped;
        const size_t at = text.find(e.from);
        ASSERT_NE(at, std::string::npos) << e.from;
        text.replace(at, e.from.size(), e.to);
        if (e.to.find("SettingX") != std::string::npos) {
            const std::string end = "Track3TrafficSetting1_End";
            text.replace(text.find(end), end.size(), "Track3TrafficSettingX_End");
        }
        EXPECT_TRUE(Reports(ProblemsOf(text), e.problem)) << e.problem;
    }
}

} // namespace
