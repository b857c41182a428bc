// Runs the pileup-data tool (when it has been built) on the shipped data.
#include "DataTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

namespace {

// A code of -1 means that the tool could not be started or did not exit normally.
struct Result {
    int code = -1;
    std::string out;
};

// Runs the tool with aArgs; stdout captured, stderr dropped.
Result RunTool(const std::string& aArgs) {
    Result r;
    // The macro is a string literal that joins with the text after it. The command goes through
    // the shell, so spaces in aArgs separate the arguments.
    std::string command = std::string(PILEUP_BUILD_DIR "/pileup-data ") + aArgs + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return r;
    }
    std::array<char, 4096> buf;
    std::size_t n;
    // Reads to the end of the output before pclose, which then waits for the tool and returns its
    // status.
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) {
        r.out.append(buf.data(), n);
    }
    int status = ::pclose(pipe);
    // pclose gives a wait status and not the exit code itself; a tool ended by a signal has no
    // exit code and counts as -1.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class PileupDataTool : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(PILEUP_BUILD_DIR "/pileup-data")) {
            // A skip in SetUp also keeps the test body from running.
            GTEST_SKIP() << "pileup-data is not built";
        }
    }
    const std::string globals = PILEUP_SOURCE_DIR "/content/data/Globals.txt";
    const std::string shared = PILEUP_SOURCE_DIR "/content/data/Shared.txt";
};

} // namespace

TEST_F(PileupDataTool, ReadPrintsEveryEntry) {
    Result r = RunTool("read " + globals);
    EXPECT_EQ(r.code, 0);
    // Twenty characters cover the first line and the T that begins the next, which shows the
    // tab-separated form of path, kind and value.
    EXPECT_EQ(r.out.substr(0, 20), "Scene\tSTRING\tTrack\nT");
    EXPECT_NE(r.out.find("\nUnlockedVehicles\tLIST\t\nUnlockedVehicles/0\tSTRING\tMustang\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("\nEquippedPimps/Mustang\tSTRING\tMustangNormal\n"), std::string::npos);
    Result s = RunTool("read " + shared);
    EXPECT_NE(s.out.find("Misc\tDICT\t\nMisc/CarFoV\tFLOAT\t47\n"), std::string::npos);
}

TEST_F(PileupDataTool, WriteGivesTheWritersBytes) {
    Result r = RunTool("write " + globals + " Coins UnlockedVehicles");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "Coins 0\r\nUnlockedVehicles [Mustang]\r\n");
    // A key the file lacks is a failure, though the keys it has are still written.
    Result missing = RunTool("write " + globals + " Coins Missing UnlockedVehicles");
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, r.out);
}

TEST_F(PileupDataTool, CheckAndUsage) {
    Result ok = RunTool("check " + globals + " " + shared);
    EXPECT_EQ(ok.code, 0);
    EXPECT_EQ(ok.out.substr(0, 2), "ok");
    // With the files exchanged, Shared is checked as Globals, so player-data keys such as Coins
    // are missing.
    Result swapped = RunTool("check " + shared + " " + globals);
    EXPECT_EQ(swapped.code, 1);
    EXPECT_NE(swapped.out.find("Coins: missing\n"), std::string::npos);
    // Each problem once, though several checks reach the same missing table.
    std::vector<std::string> lines;
    // Cuts the output at each newline; text after the last newline would not be counted as a line.
    for (size_t at = 0, nl; (nl = swapped.out.find('\n', at)) != std::string::npos; at = nl + 1) {
        lines.push_back(swapped.out.substr(at, nl - at));
    }
    std::sort(lines.begin(), lines.end());
    // Sorting puts equal lines next to each other, so finding no equal neighbours means no line is
    // repeated.
    EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end());
    // Wrong usage gives 2, whereas a file that cannot be read gives 1, like a failed check.
    EXPECT_EQ(RunTool("").code, 2);
    EXPECT_EQ(RunTool("read").code, 2);
    EXPECT_EQ(RunTool("frobnicate x").code, 2);
    EXPECT_EQ(RunTool("read /nonexistent/file.txt").code, 1);
}
