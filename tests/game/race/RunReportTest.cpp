// The run report writes whatever bytes the data put into names and log lines.
#include "game/race/RunReport.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

TEST(RunReport, WritesWithABadByteInANameOrALogLine) {
    RunRecord run;
    // Three ways to break UTF-8: 0xFF occurs in no sequence, 0xC3 opens a two-byte sequence that
    // the colon does not continue, and 0x80 continues one that was not opened.
    run.vehicle = "Mustang\xFF";
    run.firstErrors = {"template Car\xC3: cannot read"};
    run.trafficList.push_back({"Taxi\x80", 100});
    RunReport report;
    report.Add(run);
    std::string json;
    ASSERT_NO_THROW(json = report.ToJson());
    const auto parsed = nlohmann::json::parse(json);
    // EF BF BD is U+FFFD, the replacement character, here standing for the one bad byte.
    EXPECT_EQ(parsed[0]["vehicle"], "Mustang\xEF\xBF\xBD");
    const auto path = std::filesystem::temp_directory_path() /
                      ("pileup-report-" + std::to_string(::getpid()) + ".json");
    EXPECT_TRUE(report.Write(path.string()));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), json);
    std::filesystem::remove(path);
}
