// The real start, in the game's own process, on hostile saves, edited data,
// broken assets and odd preference files: each ends in the game's message
// and a clean exit, or in a clean start that keeps the player's progress.
// Never a crash, a hang or a lost store.
#include "support/TestFiles.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using testsupport::ReadFile;

using testsupport::WriteFile;

// The first line of a set in a data text that starts with "\tKEY " taken out.
std::string WithoutLine(const std::string& aText, const std::string& aKey) {
    const std::size_t at = aText.find("\n\t" + aKey + " ");
    EXPECT_NE(at, std::string::npos) << aKey;
    if (at == std::string::npos) {
        return aText;
    }
    const std::size_t end = aText.find("\r\n", at + 1) + 2;
    return aText.substr(0, at + 1) + aText.substr(end);
}

struct Outcome {
    int rc = -1;
    std::string err;
};

class HostileStart : public ::testing::Test {
protected:
    fs::path work;
    fs::path assets; // an asset root over the built one: later roots win
    fs::path save;   // the data directory

    void SetUp() override {
        work = fs::temp_directory_path() / ("pileup-hostile-" + std::to_string(::getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
    }
    void TearDown() override { fs::remove_all(work); }

    void Fresh(const std::string& aName) {
        assets = work / aName / "assets";
        save = work / aName / "save";
        fs::create_directories(assets);
        fs::create_directories(save);
    }

    // Runs the game; a run that does not end within the time limit is a hang (rc 124).
    Outcome Game(const std::string& aArgs) {
        const fs::path err = save.parent_path() / "stderr.txt";
        const std::string command = "timeout -s KILL 240 " PILEUP_BUILD_DIR
                                    "/pileup --headless --seed 1 --assets '" +
                                    assets.string() + "' --data-dir '" + save.string() + "' " +
                                    aArgs + " > /dev/null 2> '" + err.string() + "'";
        const int status = std::system(command.c_str());
        Outcome run;
        run.rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.err = ReadFile(err);
        return run;
    }

    // A first start writes the store; its save text then gets one edit.
    void EditedSave(const std::string& aKey, const std::string& aLine) {
        ASSERT_EQ(Game("--frames 2").rc, 0);
        nlohmann::json store = nlohmann::json::parse(ReadFile(save / "prefs.json"));
        std::string text = store["values"]["Save"]["s"];
        text = std::regex_replace(text, std::regex("(^|\r\n)Coins [^\r]*"), "$1Coins 777");
        text = std::regex_replace(text, std::regex("(^|\r\n)" + aKey + " [^\r]*"), "$1" + aLine);
        store["values"]["Save"]["s"] = text;
        WriteFile(save / "prefs.json", store.dump());
    }

    std::string StoredSave() {
        const nlohmann::json store = nlohmann::json::parse(ReadFile(save / "prefs.json"));
        return store["values"]["Save"]["s"];
    }

    bool HasCopy(const std::string& aPrefix) {
        for (const auto& entry : fs::directory_iterator(save)) {
            if (entry.path().filename().string().rfind(aPrefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }
};

const std::string kShared = testsupport::ShippedShared();
const fs::path kBuilt = PILEUP_BUILD_DIR "/assets";

// Hostile saves: the bad value alone goes back to its default, the rest stays,
// the save as it was is kept aside.
TEST_F(HostileStart, ASaveNamingNothingStartsCleanAndKeepsTheProgress) {
    const struct {
        const char* key;
        const char* line;
        const char* warning;
    } kCases[] = {
        {"Track", "Track 7", "saved Track 7 is not in the game's data"},
        {"PlayerCar", "PlayerCar mustang", "saved PlayerCar mustang is not in the game's data"},
        {"EquippedPimps",
         "EquippedPimps [#Mustang:Glitter,#ChevyNova:ChevyNovaNormal,#Schoolbus:SchoolbusNormal,"
         "#MonsterTruck:MonsterTruckNormal,#WheelLoader:WheelLoaderNormal,#Tank:TankNormal,"
         "#Boeing:BoeingNormal]",
         "paint job Mustang:Glitter"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        Fresh(c.key);
        EditedSave(c.key, c.line);
        for (int start = 0; start < 2; ++start) { // and the next start is clean too
            const Outcome run = Game("--frames 30");
            EXPECT_EQ(run.rc, 0) << run.err;
            EXPECT_EQ(run.err.find("pileup:"), std::string::npos) << run.err;
            if (start == 0) {
                EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
            }
        }
        EXPECT_TRUE(HasCopy("save.bad-"));
        EXPECT_NE(StoredSave().find("\r\nCoins 777\r\n"), std::string::npos);
    }
}

// Data edits and broken assets the run needs: the game's message, exit 1.
TEST_F(HostileStart, BadDataOrABrokenTemplateEndsTheStartWithItsMessage) {
    const std::string truncatedTrack = ReadFile(kBuilt / "Track1_Prefab.glb").substr(0, 4000);
    const std::string truncatedCar = ReadFile(kBuilt / "Mustang_Prefab.glb").substr(0, 3000);
    const std::string wrongModel = ReadFile(kBuilt / "PickUp_Coin.glb");
    const struct {
        const char* what;
        std::function<void(const fs::path&)> edit;
        std::vector<std::string> messages;
    } kCases[] = {
        {"Shared without CrashTimeDuration",
         [&](const fs::path& a) {
             WriteFile(a / "Data/Shared.txt", WithoutLine(kShared, "CrashTimeDuration"));
         },
         {"start-up failed", "Misc/CrashTimeDuration: missing"}},
        {"Shared with PlayOutDuration mistyped",
         [&](const fs::path& a) {
             std::string text = kShared;
             text.replace(text.find("PlayOutDuration "), 16, "PlayOutDuraton ");
             WriteFile(a / "Data/Shared.txt", text);
         },
         {"start-up failed", "Misc/PlayOutDuration: missing"}},
        {"Shared without the coin magnet",
         [&](const fs::path& a) {
             WriteFile(a / "Data/Shared.txt", WithoutLine(kShared, "CoinMagnet"));
         },
         {"Gadgets/CoinMagnet: missing"}},
        {"Shared without the track's settings",
         [&](const fs::path& a) {
             WriteFile(a / "Data/Shared.txt", WithoutLine(kShared, "Track1"));
         },
         {"TrackSettings has no Track1"}},
        {"a truncated track template",
         [&](const fs::path& a) { WriteFile(a / "Track1_Prefab.glb", truncatedTrack); },
         {"the track could not be set up", "Track1_Prefab.glb is broken"}},
        {"a truncated player vehicle",
         [&](const fs::path& a) { WriteFile(a / "Mustang_Prefab.glb", truncatedCar); },
         {"the track could not be set up", "Mustang_Prefab.glb is broken"}},
        {"a player vehicle without its wheels",
         [&](const fs::path& a) { WriteFile(a / "Mustang_Prefab.glb", wrongModel); },
         {"the player's vehicle could not start", "Mustang_Prefab.glb"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Fresh(std::string("data-") + std::to_string(&c - kCases));
        c.edit(assets);
        const Outcome run = Game("--autopilot --frames 900");
        EXPECT_EQ(run.rc, 1) << run.err;
        for (const std::string& message : c.messages) {
            EXPECT_NE(run.err.find(message), std::string::npos) << message << "\n" << run.err;
        }
    }
}

// What a run can do without is logged and the run goes on: past "Go" within
// the frames of one start ("Ready" 0.75 s, "Go" 3.5 s later, the race 1 s on).
TEST_F(HostileStart, BrokenMusicOrSoundsLeaveARunThatStillRaces) {
    const struct {
        const char* what;
        const char* file;
        std::string bytes;
    } kCases[] = {
        {"empty music", "Audio/InGame_MSC.wav", ""},
        {"broken music", "Audio/InGame_MSC.wav", "RIFF\x10\0\0\0WAVEjunk"},
        {"broken ambient sound", "Audio/Ambient_SFX.wav", "not a sound"},
        {"every sound broken", "*", "not a sound"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Fresh(std::string("sound-") + std::to_string(&c - kCases));
        if (std::string(c.file) == "*") {
            for (const auto& entry : fs::recursive_directory_iterator(kBuilt / "Audio")) {
                if (entry.path().extension() == ".wav") {
                    WriteFile(assets / fs::relative(entry.path(), kBuilt), c.bytes);
                }
            }
        } else {
            WriteFile(assets / c.file, c.bytes);
        }
        const fs::path report = save / "report.json";
        const Outcome run = Game("--autopilot --frames 1200 --report '" + report.string() + "'");
        EXPECT_EQ(run.rc, 0) << run.err;
        const nlohmann::json runs = nlohmann::json::parse(ReadFile(report));
        ASSERT_EQ(runs.size(), 1u);
        bool raced = false;
        for (const auto& event : runs[0]["timeline"]) {
            raced = raced || event.value("flow", "") == "IN_RACE";
        }
        EXPECT_TRUE(raced) << runs[0]["timeline"].dump();
    }
}

// An asset whose JSON holds a byte that is not UTF-8: its error line reaches
// the report, which still writes.
TEST_F(HostileStart, AReportWithABadByteInItsLogStillWrites) {
    Fresh("utf8");
    WriteFile(assets / "Traffic_Material.mat", "{\"shader\": \"lit\xff\", ");
    const fs::path report = save / "report.json";
    const Outcome run = Game("--autopilot --frames 300 --report '" + report.string() + "'");
    EXPECT_EQ(run.rc, 0) << run.err;
    ASSERT_TRUE(fs::exists(report)) << run.err;
    EXPECT_TRUE(nlohmann::json::accept(ReadFile(report)));
}

// Preference files: refused ones are logged and kept aside, the start goes on
// at once; a number that does not fit loses only its key.
TEST_F(HostileStart, OddPreferenceFilesNeitherBlockNorLoseTheStore) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* warning;
    } kCases[] = {
        {"100 MB of [",
         [](const fs::path& p) {
             std::ofstream out(p, std::ios::binary);
             const std::string chunk(1 << 20, '[');
             for (int i = 0; i < 100; ++i) {
                 out << chunk;
             }
         },
         "larger than the limit"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "not a regular file"},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Fresh(std::string("prefs-") + std::to_string(&c - kCases));
        c.make(save / "prefs.json");
        const Outcome run = Game("--frames 10");
        EXPECT_EQ(run.rc, 0) << run.err;
        EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
        EXPECT_TRUE(HasCopy("prefs.bad-"));
        EXPECT_NO_THROW(StoredSave()); // a whole new store
    }

    // A float out of range and a leftover temporary file beside a good store.
    Fresh("prefs-range");
    EditedSave("Coins", "Coins 777");
    nlohmann::json store = nlohmann::json::parse(ReadFile(save / "prefs.json"));
    store["values"]["Volume"] = {{"f", 1e39}};
    WriteFile(save / "prefs.json", store.dump());
    WriteFile(save / "prefs.json.tmp", "{\"format\":");
    for (int start = 0; start < 2; ++start) {
        const Outcome run = Game("--frames 10");
        EXPECT_EQ(run.rc, 0) << run.err;
        if (start == 0) {
            EXPECT_NE(run.err.find("key Volume refused"), std::string::npos) << run.err;
        }
    }
    EXPECT_FALSE(fs::exists(save / "prefs.json.tmp"));
    EXPECT_FALSE(HasCopy("prefs.bad-"));
    EXPECT_NE(StoredSave().find("\r\nCoins 777\r\n"), std::string::npos);
}

} // namespace
