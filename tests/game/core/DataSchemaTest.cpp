/*
 * Checks the shipped Globals and Shared texts and the problem lists DataSchema gives for damaged
 * ones. Damage is done either in the text before parsing or in the parsed tree, and the complete
 * list of problem lines is compared, so an extra or reordered line fails as well. The last test
 * ties the schema to CarData by removing one CarSetting key at a time and expecting
 * CarData::Create to fail on that very key.
 */
#include "DataTestSupport.h"

#include "game/core/CarData.h"
#include "game/core/DataSchema.h"
#include "game/core/TextLoader.h"

#include <gtest/gtest.h>

using datatest::ReplaceLine;
using datatest::ShippedGlobals;
using datatest::ShippedShared;

namespace {

// Both trees are needed in one call because some rules cross between them: PlayerCar in Globals,
// for example, must be a key of Car in Shared.
std::vector<std::string> CheckTexts(const std::string& aGlobals, const std::string& aShared) {
    EntryDict globals;
    EntryDict shared;
    TextLoader::LoadText(aGlobals, globals);
    TextLoader::LoadText(aShared, shared);
    return DataSchema::Check(globals, shared);
}

} // namespace

TEST(ShippedData, FilesUseCrLfEverywhere) {
    for (const std::string& text : {ShippedGlobals(), ShippedShared()}) {
        // An empty text has to stop the test here, because size() - 2 is unsigned and would wrap
        // round to a huge position.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        for (std::size_t n = 0; n < text.size(); ++n) {
            if (text[n] == '\n') {
                // A line feed as the very first byte has nothing before it, so the test stops
                // before reading at n - 1.
                ASSERT_GT(n, 0u);
                EXPECT_EQ(text[n - 1], '\r') << "bare LF at byte " << n;
            }
        }
    }
}

TEST(ShippedData, CheckFindsNoProblems) {
    EXPECT_EQ(CheckTexts(ShippedGlobals(), ShippedShared()), std::vector<std::string>{});
}

TEST(ShippedData, EveryVehicleHasItsEntries) {
    EntryDict shared;
    TextLoader::LoadText(ShippedShared(), shared);
    const std::vector<std::string> vehicles{"Mustang",     "ChevyNova", "Schoolbus", "MonsterTruck",
                                            "WheelLoader", "Tank",      "Boeing"};
    // Comparing with a vector checks the order of the keys as well as their presence.
    EXPECT_EQ(shared.at("Car")->d().keys(), vehicles);
    for (const char* table : {"CarSetting", "CarDebris", "CarDamageDebris"}) {
        for (const std::string& v : vehicles) {
            EXPECT_TRUE(shared.at(table)->d().contains(v)) << table << "/" << v;
        }
    }
    EXPECT_EQ(shared.at("Pimps")->d().keys().front(), "MustangNormal");
}

TEST(DataSchemaCheck, ReportsMissingAndMistypedKeys) {
    struct Case {
        const char* what;
        std::string globals;
        std::string shared;
        std::vector<std::string> lines;
    };
    const std::string g = ShippedGlobals();
    const std::string s = ShippedShared();
    // One edit can give more than one line: dropping Coins also breaks the SaveList element that
    // names it. List positions count from 0, so the x in third place of MedalProgression is
    // reported as /2. Kinds are strict both ways: 1.0 is refused for an int and 47 for a float.
    const std::vector<Case> cases{
        {"missing Globals key",
         ReplaceLine(g, "Coins", ""),
         s,
         {"Coins: missing", "SaveList/4: names Coins, which Globals lacks"}},
        {"wrong kind",
         ReplaceLine(g, "Track", "Track 1.0"),
         s,
         {"Track: expected INT, found FLOAT"}},
        {"list element",
         ReplaceLine(g, "MedalProgression", "MedalProgression [0,0,x,0,0,0,0,0,0,0]"),
         s,
         {"MedalProgression/2: expected INT, found STRING"}},
        {"dict element",
         ReplaceLine(g, "QueuedGadgets", "QueuedGadgets [#FullForceNitro:1.5]"),
         s,
         {"QueuedGadgets/FullForceNitro: expected INT, found FLOAT"}},
        {"no Mustang paint job",
         ReplaceLine(g, "EquippedPimps", "EquippedPimps [#Tank:TankNormal]"),
         s,
         {"EquippedPimps/Mustang: missing"}},
        {"save list names a missing key",
         ReplaceLine(g, "SaveList", "SaveList [VersionNumber,Nope]"),
         s,
         {"SaveList/1: names Nope, which Globals lacks"}},
        {"unknown player car",
         ReplaceLine(g, "PlayerCar", "PlayerCar Bike"),
         s,
         {"PlayerCar: Bike is not a key of Car"}},
        {"paint job of another vehicle",
         ReplaceLine(g, "EquippedPimps",
                     "EquippedPimps [#Mustang:MustangNormal,#Tank:BoeingNormal]"),
         s,
         {"EquippedPimps/Tank: BoeingNormal is a paint job of Boeing"}},
        {"no Misc", g, ReplaceLine(s, "\tCarFoV", "\tOther 1.0"), {"Misc/CarFoV: missing"}},
        {"float written as int",
         g,
         ReplaceLine(s, "\tCarFoV", "\tCarFoV 47"),
         {"Misc/CarFoV: expected FLOAT, found INT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckTexts(c.globals, c.shared), c.lines);
    }
}

TEST(DataSchemaCheck, VehicleTables) {
    EntryDict globals;
    EntryDict shared;
    TextLoader::LoadText(ShippedGlobals(), globals);
    TextLoader::LoadText(ShippedShared(), shared);
    // 28 without a decimal point makes an int entry, which is refused even though the number
    // itself would fit a float.
    shared.at("CarSetting")->d().at("Tank")->d().set("MaxSpeed", std::make_shared<DicEntry>(28));
    shared.at("CarSetting")->d().at("Boeing")->d().erase("Armor");
    shared.at("CarDebris")->d().at("Schoolbus")->d().erase("Debris");
    shared.at("CarDamageDebris")->d().erase("Tank");
    shared.at("Car")->d().at("ChevyNova")->d().set("Skin", std::make_shared<DicEntry>("one"));
    shared.at("Pimps")->d().at("TankNormal")->d().erase("Cost");
    // The lines come vehicle by vehicle in the order of Car, not table by table or in the order of
    // the edits. Both Tank problems therefore stand before the Boeing one, and the Pimps line
    // comes last.
    EXPECT_EQ(DataSchema::Check(globals, shared),
              (std::vector<std::string>{
                  "Car/ChevyNova/Skin: expected INT, found STRING",
                  "CarDebris/Schoolbus/Debris: missing",
                  "CarSetting/Tank/MaxSpeed: expected FLOAT, found INT",
                  "CarDamageDebris/Tank: missing",
                  "CarSetting/Boeing/Armor: missing",
                  "Pimps/TankNormal/Cost: missing",
              }));
}

TEST(DataSchemaCheck, CarSettingKeysAreWhatCarDataReads) {
    // Removing any CarSetting key of the schema makes CarData fail on it.
    for (const SchemaKey& key : DataSchema::CarSettingKeys()) {
        SCOPED_TRACE(key.key);
        // Resetting and loading again brings back the key removed in the previous round, so
        // exactly one key is missing each time.
        Data::ResetToStartValues();
        TextLoader::LoadText(ShippedShared(), Data::Shared);
        Data::Shared.at("CarSetting")->d().at("Mustang")->d().erase(key.key);
        try {
            CarData::Create("Default", "Mustang");
            ADD_FAILURE();
        } catch (const GameError& e) {
            // The message must name the removed key. A failure on some other key would not show
            // that CarData reads this one.
            EXPECT_EQ(e.what(), std::string("CarData: key CarSetting/Mustang/") + key.key +
                                    " not found in Shared");
        }
    }
    // This test has no fixture to tidy up after it, and the loop leaves a tree with a key missing
    // and a half-made car in the global Data.
    Data::ResetToStartValues();
}
