// The data checker covers what the player's vehicle reads from "Shared".
#include "game/vehicles/VehicleTestSupport.h"

#include "game/core/DataSchema.h"
#include "game/core/TextLoader.h"
#include "support/TestFiles.h"

#include <algorithm>

namespace vehicletest {
namespace {

std::string Shared() {
    return testsupport::ShippedShared();
}

EntryDict Parse(const std::string& aText) {
    EntryDict tree;
    TextLoader::LoadText(aText, tree);
    return tree;
}

// Looks for one complete line and ignores any others, so a case passes even if its edit causes
// further reports.
bool Reports(const std::vector<std::string>& aProblems, const std::string& aLine) {
    return std::find(aProblems.begin(), aProblems.end(), aLine) != aProblems.end();
}

// Replaces only the first match, in its own copy of the text. A piece that is not found fails the
// test and returns the text unchanged, so a case cannot pass unnoticed after the data file is
// reworded.
std::string Without(std::string aText, const std::string& aPiece, const std::string& aBy) {
    const auto at = aText.find(aPiece);
    EXPECT_NE(at, std::string::npos) << aPiece;
    return at == std::string::npos ? aText : aText.replace(at, aPiece.size(), aBy);
}

TEST(VehicleDataSchema, TheShippedDataHoldsEveryVehicleKey) {
    EntryDict shared = Parse(Shared());
    std::vector<std::string> problems = DataSchema::CheckShared(shared);
    // The message part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(VehicleDataSchema, MissingOrMistypedVehicleKeysAreReported) {
    struct Case {
        std::string piece, by, line;
    };
    // Some pieces run on into the start of the next line to pin down which entry is meant: an
    // Upgrade5 followed by Speed is the one in ArmorStrength. Renaming a key makes it missing, and
    // cutting 1.0 down to 1 turns a float into an int.
    const Case cases[] = {
        {"#BlinkInterval:0.2]\r\n\tQuadDamage", "#Blink:0.2]\r\n\tQuadDamage",
         "PickUps/Shield/BlinkInterval: missing"},
        {"#DetonatorInc:1.25", "#DetonatorInc:1",
         "PickUps/Detonator/DetonatorInc: expected FLOAT, found INT"},
        {"#PulseInterval:2.0", "#Pulse:2.0", "Gadgets/PulseBursts/PulseInterval: missing"},
        {"#Upgrade5:1.0]\r\n\tSpeed", "#Upgrade5:1]\r\n\tSpeed",
         "Upgrades/ArmorStrength/Upgrade5: expected FLOAT, found INT"},
        {"#DamageDebris3:", "#DamageDebrisX:", "CarDamageDebris/Mustang/DamageDebris3: missing"},
    };
    for (const Case& c : cases) {
        EntryDict shared = Parse(Without(Shared(), c.piece, c.by));
        std::vector<std::string> problems = DataSchema::CheckShared(shared);
        EXPECT_TRUE(Reports(problems, c.line)) << c.line;
    }
}

} // namespace
} // namespace vehicletest
