/*
 * Creates vehicles from the shipped Shared data and checks what CarData reads, derives and
 * registers. Before each test the fixture parses that text into Data::Shared, so a test can edit
 * the tree and then call CarData::Create, which picks up the edit. Create returns the car and also
 * stores it in Data::vehicles under the instance name, and several tests check that map as well as
 * the returned object. Edits must come before Create, because the checks look at values the car
 * took over while it was being made.
 */
#include "DataTestSupport.h"

#include "game/core/CarData.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/core/TextLoader.h"

#include <gtest/gtest.h>

namespace {

class CarDataTest : public datatest::DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        TextLoader::LoadText(datatest::ShippedShared(), Data::Shared);
    }
    // Gives a reference into the live Data::Shared tree, not a copy, so a set or erase made
    // through it changes what the next CarData::Create reads.
    EntryDict& Setting(const std::string& aName) {
        return Data::Shared.at("CarSetting")->d().at(aName)->d();
    }
};

const char* kVehicles[] = {"Mustang",     "ChevyNova", "Schoolbus", "MonsterTruck",
                           "WheelLoader", "Tank",      "Boeing"};

} // namespace

TEST_F(CarDataTest, EveryShippedVehicleLoads) {
    for (const char* vehicle : kVehicles) {
        SCOPED_TRACE(vehicle);
        // The first argument is the instance name, the key in Data::vehicles. The second picks the
        // vehicle's data, as with PlayerTank and Tank.
        std::shared_ptr<CarData> car = CarData::Create(std::string("Player") + vehicle, vehicle);
        EXPECT_EQ(car->carName, vehicle);
        EXPECT_EQ(car->modelName, vehicle);
        EXPECT_EQ(car->skin, 1);
        EXPECT_GT(car->vehicleMaxSpeed, 0.0f);
        EXPECT_FLOAT_EQ(car->vehicleMaxSpeedInv, 1.0f / car->vehicleMaxSpeed);
        EXPECT_FLOAT_EQ(car->armorInv, 1.0f / car->armor);
        EXPECT_GT(car->vehicleMass, 0.0f);
        EXPECT_FALSE(car->debrisList.empty());
        EXPECT_TRUE(car->damageDebrisDict.contains("DamageDebris1"));
        EXPECT_EQ(car->wheelRadius, 0.358f);
        EXPECT_EQ(Data::vehicles.at(std::string("Player") + vehicle), car);
    }
    // Seven different instance names must leave exactly seven entries, which also means the map
    // was empty when the loop began.
    EXPECT_EQ(Data::vehicles.size(), 7u);
}

TEST_F(CarDataTest, VehiclesDiffer) {
    auto mustang = CarData::Create("a", "Mustang");
    auto bus = CarData::Create("b", "Schoolbus");
    auto tank = CarData::Create("c", "Tank");
    auto boeing = CarData::Create("d", "Boeing");
    EXPECT_GT(bus->vehicleMass, mustang->vehicleMass);
    EXPECT_LT(bus->vehicleMaxSpeed, mustang->vehicleMaxSpeed);
    EXPECT_GT(tank->armor, bus->armor);
    EXPECT_GT(boeing->vehicleMaxSpeed, mustang->vehicleMaxSpeed);
    EXPECT_TRUE(mustang->driftEnabled);
    EXPECT_FALSE(tank->driftEnabled);
    EXPECT_EQ(tank->carType, "Tank");
}

TEST_F(CarDataTest, InversesOfMaxSpeedAndArmor) {
    // The values are chosen for easy inverses: 1 / 50 = 0.02 and 1 / 2 = 0.5. They must be float
    // entries, since an int entry such as 50 makes Create throw.
    Setting("Mustang").set("MaxSpeed", std::make_shared<DicEntry>(50.0f));
    Setting("Mustang").set("Armor", std::make_shared<DicEntry>(2.0f));
    auto car = CarData::Create("Default", "Mustang");
    EXPECT_FLOAT_EQ(car->vehicleMaxSpeedInv, 0.02f);
    EXPECT_FLOAT_EQ(car->armorInv, 0.5f);
    EXPECT_EQ(car->vehicleMaxSpeed, 50.0f);
    EXPECT_EQ(car->armor, 2.0f);
}

TEST_F(CarDataTest, DriftKeyNeedsDriftEnabled) {
    struct Case {
        bool enabled;
        bool expected;
    };
    for (Case c : {Case{false, false}, Case{true, true}}) {
        // The flag is written before Create because the car is built from this setting. With it
        // false, UpdateKeys is handed a pressed drift key and must still leave driftKey false,
        // while the other seven keys pass through.
        Setting("Mustang").set("DriftEnabled", std::make_shared<DicEntry>(c.enabled));
        auto car = CarData::Create("Default", "Mustang");
        car->UpdateKeys(true, true, true, true, true, true, true, true);
        EXPECT_EQ(car->driftKey, c.expected);
        EXPECT_TRUE(car->forwardKey && car->backwardKey && car->leftKey && car->rightKey);
        EXPECT_TRUE(car->resetKey && car->detonateKey && car->actionKey);
    }
}

TEST_F(CarDataTest, ResetKeysClearsAllTen) {
    auto car = CarData::Create("Default", "Mustang");
    car->UpdateKeys(true, true, true, true, true, true, true, true);
    // UpdateKeys has no argument for the two previous-key flags, so they are raised by hand.
    // Otherwise they might already be false and the check on them would prove nothing.
    car->prevForwardKey = car->prevActionKey = true;
    car->ResetKeys();
    for (bool key : {car->forwardKey, car->backwardKey, car->leftKey, car->rightKey, car->driftKey,
                     car->resetKey, car->detonateKey, car->actionKey, car->prevForwardKey,
                     car->prevActionKey}) {
        EXPECT_FALSE(key);
    }
}

// The second Create under the same name takes over the map entry. The first car stays alive
// through the local pointer, so comparing the two pointers really compares two objects.
TEST_F(CarDataTest, SameInstanceNameReplaces) {
    auto first = CarData::Create("Default", "Mustang");
    auto second = CarData::Create("Default", "Tank");
    EXPECT_EQ(Data::vehicles.size(), 1u);
    EXPECT_EQ(Data::vehicles.at("Default"), second);
    EXPECT_EQ(Data::vehicles.at("Default")->carName, "Tank");
    EXPECT_NE(first, second);
}

TEST_F(CarDataTest, SharedSettingEntry) {
    // A Setting entry in a vehicle's Car dictionary redirects the lookup in CarSetting. ChevyNova
    // then drives with Mustang's numbers but keeps its own model name.
    Data::Shared.at("Car")
        ->d()
        .at("ChevyNova")
        ->d()
        .set("Setting", std::make_shared<DicEntry>("Mustang"));
    auto chevy = CarData::Create("x", "ChevyNova");
    auto mustang = CarData::Create("y", "Mustang");
    EXPECT_EQ(chevy->vehicleMaxSpeed, mustang->vehicleMaxSpeed);
    EXPECT_EQ(chevy->modelName, "ChevyNova");
}

// Each case breaks one thing and expects the exact error text. Type mismatches give a general
// message about the wanted type, while missing keys give the full path that was looked up.
TEST_F(CarDataTest, BadDataStopsCreationAfterRegistering) {
    struct Case {
        const char* what;
        std::function<void()> edit;
        std::string message;
    };
    const std::vector<Case> cases{
        {"int where a float belongs",
         [&] { Setting("Mustang").set("MaxSpeed", std::make_shared<DicEntry>(50)); },
         "Got uninitialized float"},
        {"missing setting key", [&] { Setting("Mustang").erase("Grip"); },
         "CarData: key CarSetting/Mustang/Grip not found in Shared"},
        {"skin as a float",
         [&] {
             Data::Shared.at("Car")->d().at("Mustang")->d().set("Skin",
                                                                std::make_shared<DicEntry>(1.0f));
         },
         "Got uninitialized int"},
        {"no debris entry", [&] { Data::Shared.at("CarDebris")->d().erase("Mustang"); },
         "CarData: key CarDebris/Mustang not found in Shared"},
        {"damage debris not a dict",
         [&] {
             // An empty list is still an entry of the wrong kind, so this case tests the type
             // check and not a missing key.
             Data::Shared.at("CarDamageDebris")
                 ->d()
                 .set("Mustang", std::make_shared<DicEntry>(EntryList{}));
         },
         "Got uninitialized dictionary"},
        {"unknown vehicle", [] {}, "CarData: key Car/Nope not found in Shared"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tree and the vehicle map are both rebuilt for each case. Without that, earlier edits
        // would pile up, and a Default car left by the previous case would satisfy the last check
        // by itself.
        Data::Shared = EntryDict();
        TextLoader::LoadText(datatest::ShippedShared(), Data::Shared);
        Data::vehicles.clear();
        c.edit();
        // The vehicle is taken from the expected message: only the last case mentions Nope, so the
        // others all create a Mustang.
        const std::string vehicle =
            c.message.find("Nope") != std::string::npos ? "Nope" : "Mustang";
        try {
            CarData::Create("Default", vehicle);
            // Reached only when Create returns normally, which means the broken data went
            // unnoticed.
            ADD_FAILURE();
        } catch (const GameError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        // The car is registered before its data is read, so even an unknown vehicle leaves an
        // entry behind. Callers that catch the error must expect an incomplete car under that
        // name.
        EXPECT_TRUE(Data::vehicles.count("Default"));
    }
}
