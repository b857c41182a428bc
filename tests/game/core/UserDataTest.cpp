/*
 * Tests how saved player data passes through a start-up. A test changes the static fields of Data,
 * UserData::Save writes them as text under the Save key of the preferences, and a second StartUp
 * resets the fields and reads that text back. Other cases damage the stored text in between: some
 * damage discards the save with the whole store, while a value that names nothing in the game's
 * data is replaced alone. Results are read from the Data fields, the store, the captured log and
 * the copies put aside on disk.
 */
#include "DataTestSupport.h"

#include "game/core/Data.h"
#include "game/core/DataSchema.h"
#include "game/core/GameError.h"
#include "game/core/RunConfiguration.h"
#include "game/core/TextLoader.h"
#include "game/core/UserData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using datatest::ReplaceLine;
using datatest::ShippedGlobals;
using datatest::ShippedShared;
namespace fs = std::filesystem;

namespace {

class UserDataTest : public datatest::DataFixture {
protected:
    engine::Prefs& prefs() { return engine::Prefs::instance(); }

    // A start-up: fresh fields, then Data::Init with the given Globals text.
    void StartUp(const std::string& aGlobals = ShippedGlobals()) {
        // The Data fields are static and outlive a start, so without this reset the values of the
        // earlier start could pass for loaded ones.
        Data::ResetToStartValues();
        Data::Init(aGlobals, ShippedShared());
    }

    // Renders the fields as name=text so that two starts can be compared as a whole; a field added
    // in front of the player-data rows would push one of them out.
    std::vector<std::string> PlayerData() {
        std::vector<std::string> out;
        // The player-data fields: the first rows of FieldNames.
        const std::size_t count = DataSchema::PlayerDataKeys().size();
        for (const std::string& name : Data::FieldNames()) {
            if (out.size() == count) {
                break;
            }
            out.push_back(name + "=" + Data::FieldText(name));
        }
        return out;
    }

    // A directory-backed store, so unusable saves are copied aside.
    fs::path UseStoreOnDisk() {
        fs::path dir = fs::temp_directory_path() /
                       ("pileup-userdata-" +
                        std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Repeated calls in one test give the same directory, so it is emptied here; otherwise the
        // copies of an earlier case would be counted again.
        fs::remove_all(dir);
        fs::create_directories(dir);
        prefs().open((dir / "prefs.json").string());
        pDirs.push_back(dir);
        return dir;
    }

    static std::vector<fs::path> BadCopies(const fs::path& aDir) {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(aDir)) {
            if (entry.path().filename().string().rfind("save.bad-", 0) == 0) {
                out.push_back(entry.path());
            }
        }
        return out;
    }

    void TearDown() override {
        DataFixture::TearDown();
        for (const fs::path& dir : pDirs) {
            // The error_code overload keeps a failed removal from throwing. A directory used by
            // several cases is listed several times, and removing one that is gone is no error.
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    }

private:
    std::vector<fs::path> pDirs;
};

} // namespace

// Without a Save entry the loading is logged as failed, the shipped defaults stay, and a first
// save is written at once.
TEST_F(UserDataTest, FirstStartSavesTheDefaults) {
    ASSERT_FALSE(prefs().hasKey("Save"));
    StartUp();
    EXPECT_TRUE(log.contains(engine::log::Level::Info, "Loading: failed."));
    ASSERT_TRUE(prefs().hasKey("Save"));
    EXPECT_EQ(Data::coins, 0);
    EXPECT_EQ(Data::playerCar, "Mustang");
    EXPECT_TRUE(log.contains("Saved string:\n"));
}

TEST_F(UserDataTest, SaveThenLoadGivesTheSamePlayerData) {
    StartUp();
    Data::coins = 4321;
    Data::highScore = 99000;
    Data::unlockedVehicles.push_back("Tank");
    Data::boughtVehicles.push_back("Tank");
    Data::playerCar = "Tank";
    Data::equippedPimps.set("Tank", "TankNormal");
    Data::queuedGadgets.set("CoinMagnet", 2);
    Data::upgradedLevels.set("Speed", 3);
    // These lists are not in rising order, so a load that sorted them would show.
    Data::obtainedHiddenPackages = {3, 1};
    Data::currentMissions = {2, 5, 4};
    Data::music = false;
    UserData::Save();
    std::vector<std::string> saved = PlayerData();

    StartUp();
    EXPECT_TRUE(log.contains(engine::log::Level::Info, "Loaded: \n"));
    EXPECT_EQ(PlayerData(), saved);
    EXPECT_EQ(Data::coins, 4321);
    EXPECT_EQ(Data::nextRunConfig->vehicle, "Tank");
}

TEST_F(UserDataTest, SaveTextHoldsOnlyTheSaveListInOrder) {
    StartUp();
    UserData::Save();
    std::string text = prefs().getString("Save");
    std::vector<std::string> keys;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        // Stops the test on a line without its CR LF; going on would wrap npos + 2 round to 1 and
        // read the text again.
        ASSERT_NE(end, std::string::npos);
        keys.push_back(text.substr(at, text.find(' ', at) - at));
        at = end + 2;
    }
    EXPECT_EQ(keys, Data::saveList);
    EXPECT_EQ(keys.front(), "VersionNumber");
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "LoadUserData"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "SaveList"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "Debug"), 0);
}

// The save is made under version 1.0.0 and read under 1.0.1. The mismatch clears the whole store,
// so Language and PlayerName go too, and a new save with the new version takes its place.
TEST_F(UserDataTest, VersionChangeDiscardsEverything) {
    StartUp();
    Data::coins = 777;
    UserData::Save();
    prefs().setString("Language", "Deutsch");
    prefs().setString("PlayerName", "Zoe");
    StartUp(ReplaceLine(ShippedGlobals(), "VersionNumber", "VersionNumber 1.0.1"));
    EXPECT_TRUE(
        log.contains("Loading: Version number did not match. Should be 1.0.1 but is 1.0.0"));
    EXPECT_EQ(Data::coins, 0);
    EXPECT_FALSE(prefs().hasKey("Language"));
    EXPECT_FALSE(prefs().hasKey("PlayerName"));
    EXPECT_NE(prefs().getString("Save").find("VersionNumber 1.0.1\r\n"), std::string::npos);
}

TEST_F(UserDataTest, MissingKeyDiscardsTheSave) {
    StartUp();
    Data::coins = 55;
    UserData::Save();
    std::string text = prefs().getString("Save");
    // The newline in front is there for ReplaceLine alone and substr(1) takes it off again, so the
    // stored text starts as a save does.
    prefs().setString("Save", ReplaceLine("\n" + text, "HighScore", "").substr(1));
    prefs().setString("Language", "Deutsch");
    StartUp();
    EXPECT_TRUE(log.contains("Loading: Property HighScore not found in loaded text"));
    EXPECT_EQ(Data::coins, 0);
    EXPECT_FALSE(prefs().hasKey("Language"));
    EXPECT_NE(prefs().getString("Save").find("HighScore 0\r\n"), std::string::npos);
}

TEST_F(UserDataTest, UnusableSavesAreCopiedAsideAndDoNotStopStartUp) {
    struct Case {
        const char* what;
        std::string text;
        std::string reason;
    };
    StartUp();
    UserData::Save();
    const std::string good = prefs().getString("Save");
    // Version 1.0 reads as FLOAT while 1.0.0 reads as STRING, which is why the shortened number is
    // refused for its kind.
    const std::vector<Case> cases{
        {"unreadable", "VersionNumber 1.0.0\r\nCoins [#a:1\r\n",
         "it cannot be read: Did not read ]"},
        {"no version", "Coins 5\r\n", "it has no VersionNumber"},
        {"version not a text",
         ReplaceLine("\n" + good, "VersionNumber", "VersionNumber 1.0").substr(1),
         "its VersionNumber is not a text"},
        {"wrong kind", ReplaceLine("\n" + good, "Coins", "Coins lots").substr(1),
         "wrong kind at Coins: expected INT, found STRING"},
        {"wrong element kind",
         ReplaceLine("\n" + good, "CurrentMissions", "CurrentMissions [1,x,1]").substr(1),
         "wrong kind at CurrentMissions/1: expected INT, found STRING"},
        {"wrong dict value kind",
         ReplaceLine("\n" + good, "UpgradedLevels", "UpgradedLevels [#Speed:fast]").substr(1),
         "wrong kind at UpgradedLevels/Speed: expected INT, found STRING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path dir = UseStoreOnDisk();
        prefs().setString("Save", c.text);
        prefs().setString("Language", "Deutsch");
        // Drops the lines of the starts before, so a match below belongs to this case.
        log.clear();
        ASSERT_NO_THROW(StartUp());
        EXPECT_TRUE(log.contains(engine::log::Level::Warning, c.reason))
            << (log.lines().empty() ? "" : log.lines().back().text);
        std::vector<fs::path> copies = BadCopies(dir);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(datatest::ReadFile(copies[0].string()), c.text);
        EXPECT_TRUE(log.contains(engine::log::Level::Warning, copies[0].string()));
        EXPECT_FALSE(prefs().hasKey("Language"));
        EXPECT_EQ(prefs().getString("Save"), good);
        EXPECT_EQ(Data::coins, 0);
        // The rejected text must not leave its entries behind: after "Coins lots" this entry would
        // otherwise be STRING.
        EXPECT_EQ(Data::Globals.at("Coins")->type, DicEntry::INT);
    }
}

// Here the text is readable and of the right kinds, but a value or key is unknown to the game or
// an entry is absent. Such a save is kept: the affected value alone goes back to its default, and
// coins and Language survive, unlike in the cases that discard the save. A copy of the text as it
// was is still put aside.
TEST_F(UserDataTest, AValueNamingNothingIsReplacedAloneAndTheProgressKept) {
    struct Case {
        const char* key;
        const char* line;
        const char* warning;
        std::function<void()> check;
    };
    StartUp();
    Data::coins = 4321;
    UserData::Save();
    const std::string good = "\n" + prefs().getString("Save");
    const std::vector<Case> cases{
        {"Track", "Track 7", "Track 7 is not in the game's data",
         [] { EXPECT_EQ(Data::track, 1); }},
        {"PlayerCar", "PlayerCar mustang", "PlayerCar mustang is not in the game's data",
         [] { EXPECT_EQ(Data::playerCar, "Mustang"); }},
        {"PlayerCar", "PlayerCar Hovercraft", "PlayerCar Hovercraft",
         [] { EXPECT_EQ(Data::playerCar, "Mustang"); }},
        // A paint job of no vehicle, and one of another vehicle: each alone goes back.
        {"EquippedPimps",
         "EquippedPimps [#Mustang:Glitter,#ChevyNova:TankNormal,#Schoolbus:SchoolbusNormal]",
         "paint job Mustang:Glitter",
         [] {
             EXPECT_EQ(Data::equippedPimps.at("Mustang"), "MustangNormal");
             EXPECT_EQ(Data::equippedPimps.at("ChevyNova"), "ChevyNovaNormal");
             EXPECT_EQ(Data::equippedPimps.size(), 7u); // the missing ones from the defaults
         }},
        {"EquippedPimps", "EquippedPimps [#Mustang:MustangAmerican,#Hovercraft:MustangAmerican]",
         "paint job Hovercraft:MustangAmerican",
         [] {
             EXPECT_EQ(Data::equippedPimps.at("Mustang"), "MustangAmerican");
             // An unknown vehicle has no default to fall back to, so its entry is removed.
             EXPECT_FALSE(Data::equippedPimps.contains("Hovercraft"));
         }},
        {"UpgradedLevels", "UpgradedLevels [#Speed:2]", "no UpgradedLevels entry TimerUpgrade",
         [] {
             // The given Speed stays at 2; the missing entry is filled in with level 0.
             EXPECT_EQ(Data::upgradedLevels.at("Speed"), 2);
             EXPECT_EQ(Data::upgradedLevels.at("TimerUpgrade"), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fs::path dir = UseStoreOnDisk();
        const std::string text = ReplaceLine(good, c.key, c.line).substr(1);
        prefs().setString("Save", text);
        prefs().setString("Language", "Deutsch");
        log.clear();
        ASSERT_NO_THROW(StartUp());
        EXPECT_TRUE(log.contains(engine::log::Level::Warning, c.warning))
            << (log.lines().empty() ? "" : log.lines().back().text);
        c.check();
        EXPECT_EQ(Data::coins, 4321);
        EXPECT_EQ(prefs().getString("Language"), "Deutsch");
        std::vector<fs::path> copies = BadCopies(dir);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(datatest::ReadFile(copies[0].string()), text);
        // The run configuration builds from what was kept.
        EXPECT_NO_THROW(RunConfiguration().Reset());
    }
}

// The store was not opened on a file here, so there is no directory to copy to; the warning says
// so and the start still ends with a save.
TEST_F(UserDataTest, UnusableSaveInMemoryIsNotCopied) {
    prefs().setString("Save", "Coins 5\r\n");
    ASSERT_NO_THROW(StartUp());
    EXPECT_TRUE(log.contains(engine::log::Level::Warning, "no copy kept"));
    EXPECT_TRUE(prefs().hasKey("Save"));
}

// Reset empties the store but leaves the Data fields alone, so the save it writes holds the
// current 12 coins and not the defaults.
TEST_F(UserDataTest, ResetClearsTheStoreAndSaves) {
    StartUp();
    Data::coins = 12;
    prefs().setString("Language", "Deutsch");
    UserData::Reset();
    EXPECT_FALSE(prefs().hasKey("Language"));
    EXPECT_NE(prefs().getString("Save").find("Coins 12\r\n"), std::string::npos);
}
