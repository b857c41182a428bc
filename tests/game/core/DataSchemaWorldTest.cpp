// The data checker covers what the props, the collapsing buildings and the
// score keeping read: a broken entry is reported by its path.
#include "game/core/DataSchema.h"
#include "game/core/DicEntry.h"
#include "game/core/TextLoader.h"
#include "support/ShippedData.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

EntryDict ShippedShared() {
    return testsupport::ShippedSharedTree();
}

// Returns a reference into the tree, so calls can be nested to walk down a path and edit in place:
// At(At(s, "Crane"), "Effect1") is the dictionary at Crane/Effect1.
EntryDict& At(EntryDict& aDict, const char* aKey) {
    return aDict.at(aKey)->d();
}

TEST(DestructibleDataSchema, BrokenPropBuildingAndScoreEntriesAreReported) {
    struct Case {
        const char* name;
        std::function<void(EntryDict&)> breakIt;
        const char* problem;
    };
    // The cases cover four kinds of damage: a key removed, a list too short, a value of the wrong
    // type, and a name that the table it refers to does not hold.
    const Case cases[] = {
        {"prop without a speed",
         [](EntryDict& s) { At(At(s, "Destructible"), "Crate").erase("ReqVelocity"); },
         "Destructible/Crate/ReqVelocity: missing"},
        {"offset of two numbers",
         [](EntryDict& s) {
             // The list is changed where it is stored, so one pop_back turns the valid three
             // numbers into two.
             At(At(s, "Destructible"), "Crate").at("PartSysOffset")->l().pop_back();
         },
         "Destructible/Crate/PartSysOffset: expected 3 numbers, found 2"},
        {"points as a float",
         [](EntryDict& s) {
             At(At(s, "Destructible"), "Hedge").set("Score", std::make_shared<DicEntry>(1.0f));
         },
         "Destructible/Hedge/Score: expected INT, found FLOAT"},
        {"effect without a time", [](EntryDict& s) { At(At(s, "Kiosk"), "Effect1").erase("Time"); },
         "Kiosk/Effect1/Time: missing"},
        {"unknown trail",
         [](EntryDict& s) {
             // Fog is a proper string, so the type check passes and only the lookup among the keys
             // of DebrisTrail can refuse it.
             At(At(s, "Crane"), "Effect1").set("DebrisTrail", std::make_shared<DicEntry>("Fog"));
         },
         "Crane/Effect1/DebrisTrail: Fog is not a key of DebrisTrail"},
        {"unknown shatter",
         [](EntryDict& s) {
             At(At(s, "Bridge"), "Effect1")
                 .set("BuildingDebris", std::make_shared<DicEntry>("Glass"));
         },
         "Bridge/Effect1/BuildingDebris: Glass is not a key of BuildingDebris"},
        {"force as a float",
         [](EntryDict& s) {
             // 100.0 has no fraction but is still a float entry; the checker goes by the stored
             // type, not by the value.
             At(At(s, "Parking"), "Effect2").set("Force", std::make_shared<DicEntry>(100.0f));
         },
         "Parking/Effect2/Force: expected INT, found FLOAT"},
        {"building without points", [](EntryDict& s) { At(s, "Warehouse").erase("Score"); },
         "Warehouse/Score: missing"},
        {"trail without a size",
         [](EntryDict& s) { At(At(s, "DebrisTrail"), "Smoke").erase("Scale"); },
         "DebrisTrail/Smoke/Scale: missing"},
        {"no chain window", [](EntryDict& s) { At(s, "Misc").erase("ChainReactionTimeLeft"); },
         "Misc/ChainReactionTimeLeft: missing"},
        {"chain combo without points",
         [](EntryDict& s) { At(At(s, "Misc"), "ChainReactionBig").erase("Score"); },
         "Misc/ChainReactionBig/Score: missing"},
    };
    // Stops the test if the shipped data already has a problem, since that line would turn up in
    // every case below and hide the real result.
    ASSERT_EQ(DataSchema::CheckShared(ShippedShared()), std::vector<std::string>{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new tree because breakIt edits it in place; with a shared one,
        // every later case would also report the earlier damage.
        EntryDict shared = ShippedShared();
        c.breakIt(shared);
        // The list must hold this one line and nothing else, so a single fault may not set off
        // further reports.
        EXPECT_EQ(DataSchema::CheckShared(shared), std::vector<std::string>{c.problem});
    }
}

} // namespace
