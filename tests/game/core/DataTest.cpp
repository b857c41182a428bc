/*
 * Checks how the static Data class is filled from the Globals and Shared texts, how values move
 * between its typed fields and the Globals entry tree, and which faults in the texts stop Init.
 * Most tests change a line of the shipped text, pass it to Data::Init and then look at the static
 * fields or at the GameError text. Data is static, so its state would carry over from one Init to
 * the next: the fixture resets it around each test, and the loops that call Init repeatedly reset
 * it on each pass.
 */
#include "DataTestSupport.h"

#include "game/core/Data.h"
#include "game/core/DataSchema.h"
#include "game/core/GameError.h"
#include "game/core/PlayerDataFields.h"
#include "game/core/RunConfiguration.h"
#include "game/core/TextLoader.h"

#include <gtest/gtest.h>

using datatest::DataFixture;
using datatest::ReplaceLine;
using datatest::ShippedGlobals;
using datatest::ShippedShared;

namespace {

std::string GlobalsWithoutSave() {
    return ReplaceLine(ShippedGlobals(), "LoadUserData", "LoadUserData false");
}

// Hands back the GameError text so that table-driven tests can compare it. Other exception types
// are not caught here and reach gtest as failures.
std::string InitError(const std::string& aGlobals, const std::string& aShared = ShippedShared()) {
    try {
        Data::Init(aGlobals, aShared);
    } catch (const GameError& e) {
        return e.what();
    }
    return "";
}

class DataTest : public DataFixture {};

} // namespace

TEST_F(DataTest, InitWithoutSaveHoldsTheFileValues) {
    Data::Init(GlobalsWithoutSave(), ShippedShared());
    // The fixture opened a store in memory; starting from the file values must not write a save
    // into it.
    EXPECT_FALSE(engine::Prefs::instance().hasKey("Save"));
    EXPECT_EQ(Data::scene, "Track");
    EXPECT_EQ(Data::track, 1);
    EXPECT_EQ(Data::playerCar, "Mustang");
    EXPECT_EQ(Data::coins, 0);
    // Round brackets give ten zeros here; with braces the vector would hold the two elements 10
    // and 0.
    EXPECT_EQ(Data::medalProgression, std::vector<int>(10, 0));
    EXPECT_EQ(Data::unlockedVehicles, std::vector<std::string>{"Mustang"});
    EXPECT_EQ(Data::equippedPimps.at("Mustang"), "MustangNormal");
    EXPECT_EQ(Data::equippedPimps.size(), 7u);
    EXPECT_EQ(Data::queuedGadgets.size(), 9u);
    EXPECT_EQ(Data::upgradedLevels.at("TimerUpgrade"), 0);
    // The outer brackets are needed because the preprocessor would otherwise split the macro
    // argument at the commas inside the braces.
    EXPECT_EQ(Data::currentMissions, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(Data::versionNumber, "1.0.0");
    EXPECT_FALSE(Data::loadUserData);
    EXPECT_EQ(Data::saveList.front(), "VersionNumber");
    EXPECT_TRUE(Data::sfx);
    EXPECT_FALSE(Data::cheats);
    EXPECT_EQ(Data::carFoV, 47.0f);
}

TEST_F(DataTest, InitPreparesTheRunState) {
    std::string globals = ReplaceLine(GlobalsWithoutSave(), "PlayerCar", "PlayerCar Tank");
    Data::Init(globals, ShippedShared());
    // ASSERT rather than EXPECT, since the next lines dereference these pointers.
    ASSERT_TRUE(Data::prevRunConfig && Data::currRunConfig && Data::nextRunConfig);
    EXPECT_EQ(Data::nextRunConfig->vehicle, "Tank");
    EXPECT_EQ(Data::lastPlayerSelectVehicle, "Tank");
    // The PlayerCar value reaches the next run only. The current run is still a fresh record,
    // whose pimp comes from the Mustang entry even though the car is Tank.
    EXPECT_EQ(Data::currRunConfig->vehicle, "None");
    EXPECT_EQ(Data::currRunConfig->pimp, "MustangNormal");
    EXPECT_TRUE(Data::vehicles.empty());
}

// Takes out one key's line at a time. The keys come from the schema, so a key added there is
// tested without a change here, but the shipped Globals must have a line for it or ReplaceLine
// reports a failure.
TEST_F(DataTest, EveryPlayerDataKeyIsRequired) {
    const std::string globals = GlobalsWithoutSave();
    for (const SchemaKey& key : DataSchema::PlayerDataKeys()) {
        SCOPED_TRACE(key.key);
        Data::ResetToStartValues();
        EXPECT_EQ(InitError(ReplaceLine(globals, key.key, "")),
                  std::string("Data: key ") + key.key + " not found in Globals");
    }
}

// Each line parses well but gives an entry of another kind than the field wants: "1.0" is a FLOAT
// and not an INT, "1" is an INT and not a BOOL, and the x in [1,x,1] is a STRING among INTs.
// Nothing is converted, so Init stops.
TEST_F(DataTest, WrongKindsStopInit) {
    struct Case {
        const char* key;
        const char* line;
        const char* message;
    };
    const std::vector<Case> cases{
        {"Track", "Track 1.0", "Got uninitialized int"},
        {"Scene", "Scene 5", "Got uninitialized string"},
        {"SFX", "SFX 1", "Got uninitialized boolean"},
        {"CurrentMissions", "CurrentMissions [1,x,1]", "Got uninitialized int"},
        {"UnlockedVehicles", "UnlockedVehicles Mustang", "Got uninitialized list"},
        {"EquippedPimps", "EquippedPimps [Mustang]", "Got uninitialized dictionary"},
        {"QueuedGadgets", "QueuedGadgets [#FullForceNitro:x]", "Got uninitialized int"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Data::ResetToStartValues();
        EXPECT_EQ(InitError(ReplaceLine(GlobalsWithoutSave(), c.key, c.line)), c.message);
        // The exception names only the wanted kind, so the log is where a reader learns which key
        // was wrong.
        EXPECT_TRUE(
            log.contains(engine::log::Level::Error, std::string("Data: Globals key ") + c.key))
            << "the log names the key";
    }
}

// The shipped Shared with the first line of a set that starts with "\tKEY " changed.
std::string EditSharedLine(const std::string& aKey, const std::string& aLine) {
    std::string text = ShippedShared();
    // The newline and tab tie the match to the start of an indented line, and the space ends the
    // key, so "Track1" does not match a line for "Track10".
    std::size_t at = text.find("\n\t" + aKey + " ");
    if (at == std::string::npos) {
        ADD_FAILURE() << "no line " << aKey;
        return text;
    }
    // Steps over the newline that was part of the search, so the line before keeps its ending.
    at += 1;
    // The line is cut together with its \r\n; an empty replacement therefore leaves no blank line
    // behind.
    std::size_t end = text.find("\r\n", at) + 2;
    return text.substr(0, at) + (aLine.empty() ? "" : aLine + "\r\n") + text.substr(end);
}

TEST_F(DataTest, SharedIsCheckedAtStartLikeTheDataTool) {
    // Each edit, and the line `pileup-data check` prints for it.
    const struct {
        const char* key;
        const char* line;
        const char* problem;
    } kEdits[] = {
        {"CrashTimeDuration", "", "Misc/CrashTimeDuration: missing"},
        {"PlayOutDuration", "\tPlayOutDuration 2", "Misc/PlayOutDuration: expected FLOAT"},
        {"CarFoV", "", "Misc/CarFoV: missing"},
        {"CoinMagnet", "", "Gadgets/CoinMagnet: missing"},
        {"Track1", "", "Track: TrackSettings has no Track1"},
        // Reward strings are checked where they stand, not when a race pays them out.
        {"SecretCrate2", "\tSecretCrate2 Give_Gadget_Jetpack",
         "SecretCrate/SecretCrate2: Give_Gadget_Jetpack: Jetpack is not a key of Gadgets"},
        {"ScoreMission_2", "\tScoreMission_2 [#XP:1,#Reward:[OneRun_Gadget_CoinMagnet],#Score:5]",
         "ScoreMissions/ScoreMission_2/Reward: OneRun_Gadget_CoinMagnet: OneRun lends only"},
        {"WreckMission_3", "", "WreckMissions/WreckMission_3: missing"},
        {"Medal9", "", "Medals/Medal9: missing"},
    };
    for (const auto& edit : kEdits) {
        Data::ResetToStartValues();
        const std::string shared = EditSharedLine(edit.key, edit.line);
        EntryDict globals, tree;
        // The check runs on the same two texts that Init gets below, so the two reports can be
        // compared line by line.
        TextLoader::LoadText(GlobalsWithoutSave(), globals);
        TextLoader::LoadText(shared, tree);
        const std::vector<std::string> tool = DataSchema::Check(globals, tree);
        // With an empty report the loop over its lines would test nothing.
        ASSERT_FALSE(tool.empty()) << edit.key;
        const std::string error = InitError(GlobalsWithoutSave(), shared);
        // A search from the back limited to position 0 is a "starts with" test.
        EXPECT_EQ(error.rfind("Data: the data files do not pass the check", 0), 0u) << error;
        EXPECT_NE(error.find(edit.problem), std::string::npos) << edit.key << ": " << error;
        // An edit may raise more problems than the one listed in the table; Init has to report
        // those as well.
        for (const std::string& line : tool) {
            EXPECT_NE(error.find(line), std::string::npos) << line;
        }
    }
    // A Shared without most of its tables names what it lacks, each once.
    Data::ResetToStartValues();
    // 47 without a decimal point is read as an INT, so CarFoV has the wrong kind although the
    // number is right.
    const std::string error = InitError(GlobalsWithoutSave(), "Misc [#CarFoV:47]\r\n");
    EXPECT_NE(error.find("Misc/CarFoV: expected FLOAT, found INT"), std::string::npos) << error;
    // The first and the last position agree, so the line does not appear twice.
    EXPECT_EQ(error.find("PickUps: missing"), error.rfind("PickUps: missing")) << error;
}

TEST_F(DataTest, CopyRoundTripKeepsEveryField) {
    Data::Init(GlobalsWithoutSave(), ShippedShared());
    // These values differ from the file's, so a field left out of the copy would show: coins
    // missed on the way to Globals would come back as 0.
    Data::coins = 1234;
    Data::unlockedVehicles.push_back("Tank");
    Data::equippedPimps.set("Tank", "TankNormal");
    Data::queuedGadgets.set("TimerFreeze", 3);
    Data::obtainedHiddenPackages = {4, 2};
    Data::versionNumber = "9.9";
    Data::music = false;
    std::vector<std::string> before;
    for (const std::string& name : Data::FieldNames()) {
        before.push_back(Data::FieldText(name));
    }
    // The order matters: copying from Globals first would overwrite the edits with the old tree
    // values.
    Data::CopyFromDataToGlobals();
    Data::CopyFromGlobalsToData();
    std::vector<std::string> after;
    for (const std::string& name : Data::FieldNames()) {
        after.push_back(Data::FieldText(name));
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(Data::Globals.at("Coins")->i(), 1234);
    EXPECT_EQ(Data::Globals.at("Coins")->type, DicEntry::INT);
    // The list keeps its order and is not sorted.
    EXPECT_EQ(TextLoader::ValueText(*Data::Globals.at("ObtainedHiddenPackages")), "[4,2]");
}

// An empty list must stay a LIST entry and be written as [], since a field of that kind is refused
// when its entry is not a list.
TEST_F(DataTest, EmptyFieldListGivesAnEmptyListEntry) {
    Data::Init(GlobalsWithoutSave(), ShippedShared());
    Data::unlockedTriggers.clear();
    Data::CopyFromDataToGlobals();
    const DicEntryPtr& entry = Data::Globals.at("UnlockedTriggers");
    EXPECT_EQ(entry->type, DicEntry::LIST);
    EXPECT_TRUE(entry->l().empty());
    EXPECT_EQ(TextLoader::SaveText(Data::Globals, {"UnlockedTriggers"}), "UnlockedTriggers []\r\n");
}

TEST_F(DataTest, CopyMakesNewContainers) {
    Data::Init(GlobalsWithoutSave(), ShippedShared());
    const EntryList* listBefore = &Data::Globals.at("UnlockedVehicles")->l();
    std::vector<std::string> vehicles = Data::unlockedVehicles;
    Data::CopyFromDataToGlobals();
    EXPECT_EQ(&Data::Globals.at("UnlockedVehicles")->l(), listBefore); // entry kept, list refilled
    // Changes the field after the copy. If field and entry shared one list, Boeing would still be
    // there after copying back.
    Data::unlockedVehicles.push_back("Boeing");
    Data::CopyFromGlobalsToData();
    EXPECT_EQ(Data::unlockedVehicles, vehicles);
}

TEST_F(DataTest, FieldText) {
    Data::Init(GlobalsWithoutSave(), ShippedShared());
    Data::coins = 250;
    EXPECT_EQ(Data::FieldText("coins"), "250");
    EXPECT_EQ(Data::FieldText("playerCar"), "Mustang");
    EXPECT_EQ(Data::FieldText("sfx"), "true");
    EXPECT_EQ(Data::FieldText("carFoV"), "47");
    EXPECT_EQ(Data::FieldText("time"), "30");
    EXPECT_EQ(Data::FieldText("chainReactionTimeLeft"), "-1");
    EXPECT_EQ(Data::FieldText("currentMissions"), "[1,1,1]");
    // Only the first 17 characters are compared, up to the first value, so the other upgrades are
    // left open.
    EXPECT_EQ(Data::FieldText("upgradedLevels").substr(0, 17), "[#ArmorStrength:0");
    EXPECT_EQ(Data::FieldText("lastPlayerVelocity"), "(0, 0, 0)");
    try {
        (void)Data::FieldText("nothing");
        ADD_FAILURE();
    } catch (const GameError& e) {
        EXPECT_STREQ(e.what(), "Data has no field named 'nothing'");
    }
    EXPECT_THROW((void)Data::FieldText(""), GameError);
}

TEST_F(DataTest, FieldTextKnowsEveryPlayerDataField) {
    // The player-data fields come first, in the table's order, and the schema
    // lists the same keys in the same order.
#define PILEUP_FIELD_NAME(key, name, Type, kind, element, start) #name,
    // PILEUP_PLAYER_DATA applies the macro it is given to each row of the field table. Here that
    // yields the field names, below the keys, so both lists follow the table by themselves.
    const std::vector<std::string> expected{PILEUP_PLAYER_DATA(PILEUP_FIELD_NAME)};
#undef PILEUP_FIELD_NAME
#define PILEUP_KEY_NAME(key, name, Type, kind, element, start) key,
    const std::vector<std::string> keys{PILEUP_PLAYER_DATA(PILEUP_KEY_NAME)};
#undef PILEUP_KEY_NAME
    const std::vector<std::string> names = Data::FieldNames();
    // Must hold before the iterator range below is formed, which would otherwise run past the end
    // of names.
    ASSERT_GE(names.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + expected.size()), expected);
    ASSERT_EQ(DataSchema::PlayerDataKeys().size(), keys.size());
    for (std::size_t n = 0; n < keys.size(); ++n) {
        EXPECT_EQ(DataSchema::PlayerDataKeys()[n].key, keys[n]);
    }
}

// No Init is called: these are the values ResetToStartValues leaves, such as an empty
// versionNumber where Init would put "1.0.0".
TEST_F(DataTest, StartValues) {
    EXPECT_EQ(Data::scene, "Track");
    EXPECT_EQ(Data::track, 1);
    EXPECT_EQ(Data::playerLevel, 1);
    EXPECT_EQ(Data::nextSpecialCrate, 1);
    EXPECT_EQ(Data::playerCarName, "Default");
    EXPECT_EQ(Data::lastPlayerSelectVehicle, "Mustang");
    EXPECT_EQ(Data::time, 30.0f);
    EXPECT_EQ(Data::carFoV, 47.0f);
    EXPECT_EQ(Data::chainReactionTimeLeft, -1.0f);
    EXPECT_EQ(Data::scoreMultiplier, 1);
    EXPECT_TRUE(Data::firstRun);
    EXPECT_TRUE(Data::sfx && Data::music && Data::clickLinks);
    EXPECT_FALSE(Data::highDetails || Data::debug || Data::cheats || Data::loadUserData);
    EXPECT_TRUE(Data::versionNumber.empty());
    // Equal addresses show that GetGlobals gives access to the tree itself and not to a copy.
    EXPECT_EQ(&Data::GetGlobals(), &Data::Globals);
}
