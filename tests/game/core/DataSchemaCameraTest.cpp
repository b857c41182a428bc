// The data checker covers the camera's keys: the building and nuke field of
// view, and the camera offsets of every building view.
#include "game/core/DataSchema.h"
#include "game/core/DicEntry.h"
#include "game/core/TextLoader.h"
#include "support/ShippedData.h"

#include <gtest/gtest.h>

namespace {

EntryDict ShippedShared() {
    return testsupport::ShippedSharedTree();
}

// The float parameter type makes every element a float entry, whatever the caller writes. A list
// with an int in it therefore has to be built by hand, as the Schoolbus case does.
DicEntryPtr Offsets(std::initializer_list<float> aValues) {
    EntryList list;
    for (float v : aValues) {
        list.push_back(std::make_shared<DicEntry>(v));
    }
    return std::make_shared<DicEntry>(list);
}

} // namespace

TEST(CameraDataSchema, ShippedDataHasTheBuildingFieldOfView) {
    EntryDict shared = ShippedShared();
    // The untouched data must give no problems first; only then can the single line below be put
    // down to the erased key.
    EXPECT_EQ(DataSchema::CheckShared(shared), std::vector<std::string>{});
    shared.at("Misc")->d().erase("BuildingCamFoV");
    EXPECT_EQ(DataSchema::CheckShared(shared),
              std::vector<std::string>{"Misc/BuildingCamFoV: missing"});
}

TEST(CameraDataSchema, BuildingCameraOffsetsNeedThreeFloatsPerVehicle) {
    EntryDict shared = ShippedShared();
    EntryDict offsets;
    // Every vehicle starts with valid offsets, and then three are broken in different ways: Tank
    // gets two numbers, Boeing loses its entry and Schoolbus gets an int in the middle.
    for (const std::string& vehicle : shared.at("Car")->d().keys()) {
        offsets.set(vehicle, Offsets({0.0f, 4.0f, -12.0f}));
    }
    offsets.set("Tank", Offsets({1.0f, 2.0f}));
    offsets.erase("Boeing");
    EntryList withInt{std::make_shared<DicEntry>(1.0f), std::make_shared<DicEntry>(2),
                      std::make_shared<DicEntry>(3.0f)};
    offsets.set("Schoolbus", std::make_shared<DicEntry>(withInt));
    // The shipped entries with their camera offsets broken.
    EntryDict crane = shared.at("Crane")->d();
    crane.set("CameraOffSets", std::make_shared<DicEntry>(offsets));
    // The edit was made on a copy of the Crane dictionary, so it has to be put back into the tree
    // before the checker can see it.
    shared.set("Crane", std::make_shared<DicEntry>(crane));
    EntryDict bridge = shared.at("Bridge")->d();
    bridge.erase("CameraOffSets");
    shared.set("Bridge", std::make_shared<DicEntry>(bridge));
    // The order of the lines counts too: Schoolbus, Tank and Boeing follow the vehicle order in
    // Car. Element positions start at 0, so the int in second place is reported as /1.
    EXPECT_EQ(DataSchema::CheckShared(shared),
              (std::vector<std::string>{
                  "Crane/CameraOffSets/Schoolbus/1: expected FLOAT, found INT",
                  "Crane/CameraOffSets/Tank: expected 3 numbers, found 2",
                  "Crane/CameraOffSets/Boeing: missing", "Bridge/CameraOffSets: missing"}));
}
