// Upgrades, nitro, shield and quad-damage tints, the detonator, the paint
// jobs of the Mustang and the car's own air-time and jump bookkeeping.
#include "VehicleTestSupport.h"

#include "engine/physics/MeshCollider.h"
#include "game/core/RunConfiguration.h"
#include "game/vehicles/ChevyNovaScript.h"

namespace vehicletest {
namespace {

using CarExtras = VehicleFixture;

// Compares equal only if all four channels match, so a wrong alpha fails a tint check just as a
// wrong hue does. The car's own object must carry the Renderer, because the pointer is used
// unchecked.
engine::Color Tint(CarScript* aCar) {
    return aCar->object().get<engine::Renderer>()->sharedMaterial()->color("_BaseColor");
}

// The data list supplies red, green and blue; alpha is fixed at 1, so a tint must be fully opaque
// to match.
engine::Color SharedColor(const char* aPickUp) {
    const EntryList& l = Data::Shared.at("PickUps")->d().at(aPickUp)->d().at("Color")->l();
    return engine::Color(l[0]->f(), l[1]->f(), l[2]->f(), 1);
}

// The level becomes part of the key: Upgrade("Speed", 5) reads the entry "Upgrade5" under "Speed".
float Upgrade(const char* aKey, int aLevel) {
    return Data::Shared.at("Upgrades")
        ->d()
        .at(aKey)
        ->d()
        .at("Upgrade" + std::to_string(aLevel))
        ->f();
}

// Expected values are read from the shared tables instead of being written out, so retuning the
// data does not break the test.
TEST_F(CarExtras, UpgradesSetNitroShieldQuadAirControlAndHandling) {
    for (const char* key : {"NitroLength", "ShieldLength", "QuadDamageLength", "AirControlStrength",
                            "ArmorStrength", "Speed", "Handling"}) {
        Data::upgradedLevels[key] = 2;
    }
    TestCar* car = MakeCar();
    // A copy, not a reference: ApplyUpgrades changes carData in place, and the checks below need
    // the values from before it.
    const CarData base = *car->carData;
    car->ApplyUpgrades();
    const EntryDict& pickUps = Data::Shared.at("PickUps")->d();
    EXPECT_FLOAT_EQ(car->pNitroDuration, pickUps.at("InstantNitro")->d().at("Duration")->f() +
                                             Upgrade("NitroLength", 2));
    // Air control is replaced by the upgrade's value, while nitro time, armour, speed and turn
    // gain have it added to a base.
    EXPECT_FLOAT_EQ(car->pAirControlStrength, Upgrade("AirControlStrength", 2));
    EXPECT_FLOAT_EQ(car->carData->armor, base.armor + Upgrade("ArmorStrength", 2));
    // The stored reciprocal has to follow every change of armour, or the two would disagree.
    EXPECT_FLOAT_EQ(car->carData->armorInv, 1 / car->carData->armor);
    // Both speed limits rise by the same amount, so the margin that nitro gives stays as wide as
    // before.
    EXPECT_FLOAT_EQ(car->carData->vehicleMaxSpeed, base.vehicleMaxSpeed + Upgrade("Speed", 2));
    EXPECT_FLOAT_EQ(car->carData->vehicleMaxNitroSpeed,
                    base.vehicleMaxNitroSpeed + Upgrade("Speed", 2));
    EXPECT_FLOAT_EQ(car->carData->vehicleTurnGain, base.vehicleTurnGain + Upgrade("Handling", 2));
}

TEST_F(CarExtras, WithoutUpgradesAirControlIsOneAndTheChevyNovaUpgradesLikeTheMustang) {
    TestCar* car = MakeCar();
    car->ApplyUpgrades();
    EXPECT_FLOAT_EQ(car->pAirControlStrength, 1);
    EXPECT_FLOAT_EQ(car->carData->armor, 1);

    Data::upgradedLevels["Speed"] = 5;
    // Stands 50 m aside so that it cannot touch the first car, which is still in the world.
    auto* nova = MakeCar<ChevyNovaScript>(engine::Vec3(50, 0.1f, 0), 0, "Mustang_Player");
    const float before = nova->carData->vehicleMaxSpeed;
    nova->ApplyUpgrades();
    EXPECT_FLOAT_EQ(nova->carData->vehicleMaxSpeed, before + Upgrade("Speed", 5));
}

TEST_F(CarExtras, AnAmericanMustangHasArmourFiveBeforeItsUpgrades) {
    // Has to be set before MakeCar: pPimp is already American before ApplyUpgrades runs.
    Data::currRunConfig->pimp = "MustangAmerican";
    Data::upgradedLevels["ArmorStrength"] = 1;
    TestCar* car = MakeCar();
    EXPECT_EQ(car->pPimp, CarScript::Pimp::American);
    car->ApplyUpgrades();
    // The upgrade is added to the paint job's 5, where a plain car starts from 1.
    EXPECT_FLOAT_EQ(car->carData->armor, 5 + Upgrade("ArmorStrength", 1));
    // A trail object is named after the object it follows plus "Trail", so this one belongs to
    // "AmericanTrailPos1".
    EXPECT_NE(rt.find("AmericanTrailPos1Trail"), nullptr);
}

TEST_F(CarExtras, PaintJobsGuardOrPowerTheCar) {
    Data::currRunConfig->pimp = "MustangFromHell";
    TestCar* hell = MakeCar();
    // Neither ApplyUpgrades nor a pick-up came first, so the paint job alone grants the quad
    // damage. The armorInv of 0.1 corresponds to an armour of 10.
    EXPECT_TRUE(hell->hasQuadDamage());
    EXPECT_FLOAT_EQ(hell->carData->armorInv, 0.1f);
    // The first car goes, and a step passes, before the second is made at the same default spot.
    rt.destroy(&hell->object());
    Step();
    Data::currRunConfig->pimp = "MustangNormal";
    TestCar* plain = MakeCar();
    EXPECT_EQ(plain->pPimp, CarScript::Pimp::None);
    EXPECT_FALSE(plain->hasQuadDamage());
}

TEST_F(CarExtras, NitroRefillsOnlyWhenLessThanOnePickUpIsLeft) {
    TestCar* car = MakeCar();
    car->ApplyUpgrades();
    car->AddNitro();
    // From an empty tank one pick-up gives exactly one duration, which is also the threshold the
    // next calls are measured against.
    EXPECT_FLOAT_EQ(car->pNitroTimeLeft, car->pNitroDuration);
    car->AddGadgetFullForceNitro();
    const float full = car->pNitroTimeLeft;
    EXPECT_GT(full, car->pNitroDuration);
    car->AddNitro(); // more than one pick-up's worth left: only the sound
    EXPECT_FLOAT_EQ(car->pNitroTimeLeft, full);
    // Nitro runs down with time even though no key is held: ten steps of 0.02 s take 0.2 s off.
    Step(10);
    EXPECT_NEAR(car->pNitroTimeLeft, full - 10 * kStep, 1e-4f);
}

TEST_F(CarExtras, NitroPushesPastTheTopSpeedUpToTheNitroSpeed) {
    TestCar* car = MakeCar();
    car->ApplyUpgrades();
    Settle(car, 30);
    car->LockCarAtStart(false);
    Keys(car).forwardKey = true;
    // 400 steps are 8 s of full throttle, enough for the speed to level out before it is taken as
    // the reference.
    Step(400);
    const float top = car->GetSpeed();
    car->AddGadgetFullForceNitro();
    Step(200);
    EXPECT_GT(car->GetSpeed(), top + 8);
    EXPECT_LT(car->GetSpeed(), car->carData->vehicleMaxNitroSpeed + 0.5f);
    EXPECT_GT(car->carData->nitroIntensity, 0.5f);
}

TEST_F(CarExtras, AShieldDuringQuadDamageKeepsTheQuadTintAndShowsWhenQuadEnds) {
    TestCar* car = MakeCar();
    car->ApplyUpgrades();
    car->GrantQuadDamage();
    EXPECT_EQ(Tint(car), SharedColor("QuadDamage"));
    car->pQuadDamageTime = 0.5f; // let quad damage run out long before the shield
    car->GrantImmunity();
    EXPECT_EQ(Tint(car), SharedColor("QuadDamage"));
    // 40 steps are 0.8 s, which outlasts the 0.5 s of quad damage but not the shield.
    Step(40);
    EXPECT_LE(car->pQuadDamageTime, 0);
    EXPECT_GT(car->pInvincibilityTime, 0);
    EXPECT_EQ(Tint(car), SharedColor("Shield"));
    car->ExplodeCar();
    // The shield was still running here, so the explosion itself must have ended it.
    EXPECT_FALSE(car->hasInvincibility());
    EXPECT_FALSE(car->hasQuadDamage());
}

TEST_F(CarExtras, TheShieldBlinksInItsLastSecondsAndEndsWhite) {
    TestCar* car = MakeCar();
    car->ApplyUpgrades();
    car->GrantImmunity();
    const EntryDict& shield = Data::Shared.at("PickUps")->d().at("Shield")->d();
    // Starts just inside the blinking phase, which spares the test the steady part of the shield.
    car->pInvincibilityTime = shield.at("StartBlink")->f() - 0.01f;
    int toggles = 0;
    engine::Color last = Tint(car);
    while (car->pInvincibilityTime > 0) {
        Step();
        // Counts each change of colour, so one blink off and on again makes two toggles.
        if (!(Tint(car) == last)) {
            ++toggles;
            last = Tint(car);
        }
    }
    const float blinks = shield.at("StartBlink")->f() / shield.at("BlinkInterval")->f();
    // One toggle fewer is allowed, since the countdown starts 0.01 s short and moves in whole
    // steps. A 2 s phase with a 0.5 s interval, for instance, would need at least 3.
    EXPECT_GE(toggles, static_cast<int>(blinks) - 1);
    EXPECT_EQ(Tint(car), engine::Color(1, 1, 1, 1));
}

TEST_F(CarExtras, ASixthDetonatorStaysAtLevelFiveButGrowsTheBlast) {
    TestCar* car = MakeCar();
    const float inc = Data::Shared.at("PickUps")->d().at("Detonator")->d().at("DetonatorInc")->f();
    const float range = car->carData->explosionRange;
    for (int i = 0; i < 5; ++i) {
        car->AddDetonator();
    }
    EXPECT_EQ(car->detonatorLevel, 5);
    // Every call multiplies the range: an increment of 1.1, for example, would give about 1.61
    // times the range after five.
    EXPECT_NEAR(car->carData->explosionRange, range * std::pow(inc, 5.0f), 1e-3f);
}

TEST_F(CarExtras, AirTimeCountsFromTakeOffAndAHopReportsItsJumpOnLanding) {
    AddTrackFlow();
    TestCar* car = MakeCar(engine::Vec3(0, 12, 0)); // 12 m above the street: about 1.5 s of fall
    car->LockCarAtStart(false);
    Step(2);
    // Zero or more means airborne; on the ground the value rests at -1.
    EXPECT_GE(car->pAirTime, 0);
    EXPECT_GT(car->pJumpdistanceBonusPos.y, 10) << "take-off recorded";
    Step(60);
    EXPECT_GT(car->pAirTime, 1.0f);
    EXPECT_GT(car->pJumpheightBonus, 10);
    // 122 steps in all, 2.44 s, well past the fall of about 1.5 s.
    Step(60);
    EXPECT_FLOAT_EQ(car->pAirTime, -1) << "landed";
    EXPECT_LT(car->pJumpdistanceBonusPos.y, -999) << "jump distance reported";
    EXPECT_LT(car->pJumpheightBonus, 0) << "jump height reported";
}

// A wedge like the tracks' ramp: 6.5 m high over 30 m, its foot at z = 74,
// its lip at z = 44, approached from +z.
engine::Object* AddRamp(engine::Runtime& aRuntime) {
    auto mesh = std::make_shared<engine::Mesh>();
    const float x0 = -6.5f, x1 = 6.5f;
    // Corners 0 and 1 are the foot, 2 and 3 the lip, 4 and 5 the ground straight below the lip;
    // the triangles index them in this order.
    mesh->positions = {{x0, 0, 74},    {x1, 0, 74}, {x0, 6.5f, 44},
                       {x1, 6.5f, 44}, {x0, 0, 44}, {x1, 0, 44}};
    // Clockwise seen from outside: slope, back, bottom and the two sides.
    mesh->triangles = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 4, 5, 0, 5, 1, 0, 2, 4, 0, 1, 5, 3};
    mesh->recalculateBounds();
    engine::Object* ramp = aRuntime.createObject("Ramp");
    ramp->add<engine::MeshCollider>()->mesh = mesh;
    return ramp;
}

TEST_F(CarExtras, AFullSpeedRampJumpFliesForOverASecond) {
    AddTrackFlow();
    AddRamp(rt);
    // Facing 180 degrees the car drives towards -z and has 226 m of run-up to the foot at z = 74.
    TestCar* car = MakeCar(engine::Vec3(0, 0.1f, 300), 180);
    car->LockCarAtStart(false);
    Keys(car).forwardKey = true;
    float longest = 0, highest = 0;
    for (int i = 0; i < 700; ++i) {
        Step();
        // The peak has to be kept while driving, because pAirTime falls back to -1 on landing.
        longest = std::max(longest, car->pAirTime);
        highest = std::max(highest, car->GetTransform().position().y);
    }
    EXPECT_GT(longest, 1.5f) << "the car must climb the ramp and leave its lip";
    // The lip is only 6.5 m high, so the car must still be rising after it leaves the ramp.
    EXPECT_GT(highest, 8.0f);
    EXPECT_LT(car->GetTransform().position().z, 0) << "landed beyond the lip";
    RecordProperty("airTime", std::to_string(longest));
    RecordProperty("height", std::to_string(highest));
}

} // namespace
} // namespace vehicletest
