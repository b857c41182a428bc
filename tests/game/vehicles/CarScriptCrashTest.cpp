// Contacts, damage stages, loose parts and the wreck.
#include "VehicleTestSupport.h"

#include "game/vehicles/FallOffPartScript.h"
#include "game/world/DestructibleScript.h"

namespace vehicletest {
namespace {

using CarCrash = VehicleFixture;

// Makes a contact by hand, for tests that call the car's contact methods directly. The speed is
// then exact, where a simulated crash would only come close to it. The relative velocity lies
// along Z, and the other fields keep their defaults.
engine::Contact Hit(engine::Object* anOther, float aSpeed) {
    engine::Contact c;
    c.otherObject = anOther;
    c.relativeVelocity = engine::Vec3(0, 0, aSpeed);
    return c;
}

// Reads the damage stage from what the renderer shows, not from the car's own fields. Without a
// texture the name is empty, so a comparison fails instead of crashing.
std::string DamageTextureName(CarScript* aCar) {
    auto* r = aCar->object().get<engine::Renderer>();
    auto t = r->sharedMaterial()->texture("_Damage");
    return t ? t->name : std::string();
}

// A part has come off once it has a rigid body of its own and its FallOffPartScript is gone. It is
// looked up below the car, so a loose part must still be a descendant there. A name that is not
// found counts as not off.
bool CameOff(engine::Object& aCar, const std::string& aPart) {
    engine::Object* part = aCar.findInDescendants(aPart);
    return part && part->get<engine::RigidBody>() && !part->get<FallOffPartScript>();
}

// At armour 1 a hit costs 0.02 of damage per m/s: 60 m/s give 1.2, which is past the 1 that wrecks
// the car. This test goes through the real physics, while most others here hand the contact over
// directly.
TEST_F(CarCrash, AWallHitAtSixtyWrecksACarOfArmourOne) {
    TestCar* car = MakeCar();
    Settle(car, 30);
    ASSERT_FLOAT_EQ(car->carData->armor, 1);
    // A heavy block flies into the waiting car at 60 m/s.
    engine::Object* wall = rt.createObject("Wall");
    wall->transform().setPosition(engine::Vec3(0, 0.8f, 4.2f));
    wall->add<engine::BoxCollider>()->size = engine::Vec3(4, 1.5f, 1);
    auto* body = wall->add<engine::RigidBody>();
    // Far heavier than the car, so the block hardly slows in the crash and the contact sees nearly
    // the full 60 m/s. Without gravity it also flies level.
    body->mass = 50000;
    body->useGravity = false;
    body->setVelocity(engine::Vec3(0, 0, -60));
    // 0.1 s, in which the block covers up to 6 m, more than the gap to the car.
    Step(5);
    EXPECT_TRUE(car->IsDestroyed());
    EXPECT_NEAR(car->damage, 1.2f, 0.03f);
    // One blow took the car from whole to wrecked, so the damage texture is still that of the
    // first stage. The burnt look comes from the base texture instead.
    EXPECT_EQ(DamageTextureName(car), "_BaseMap0_Texture") << "a wreck keeps the last stage";
    auto base = car->object().get<engine::Renderer>()->sharedMaterial()->texture("_BaseMap");
    EXPECT_EQ(base->name, "CarExploded_Texture");
    Step(); // the next frame throws the wheels and parts off
    for (auto& w : car->pWheels) {
        EXPECT_EQ(w->parent(), nullptr);
        EXPECT_NE(w->get<engine::RigidBody>(), nullptr);
    }
    EXPECT_TRUE(CameOff(car->object(), "MustangDebris06"));
    // The wreck changes the collision rules of the whole world, not just of its own parts: loose
    // parts no longer hit traffic.
    EXPECT_FALSE(world.layersCollide(engine::layers::CarPart, engine::layers::Traffic));
}

TEST_F(CarCrash, ASecondContactWithinHalfASecondDoesNothing) {
    TestCar* car = MakeCar();
    // Must not start the immunity either, or the wall hit that follows would be ignored.
    car->onContactBegin(Hit(street, 0)); // nothing: too slow
    engine::Object* wall = rt.createObject("Wall");
    car->onContactBegin(Hit(wall, 10));
    EXPECT_NEAR(car->damage, 0.2f, 1e-5f);
    Step(20); // 0.4 s
    // Would add 0.8 if it counted. An ignored contact is dropped, not saved up for later.
    car->onContactBegin(Hit(wall, 40));
    EXPECT_NEAR(car->damage, 0.2f, 1e-5f);
    // 26 steps of 0.02 s make 0.52 s, just past the immunity, so the next 10 m/s add their 0.2.
    Step(6); // past 0.5 s
    car->onContactBegin(Hit(wall, 10));
    EXPECT_NEAR(car->damage, 0.4f, 1e-5f);
}

TEST_F(CarCrash, APropBumpShakesAndSoundsButNeverDamages) {
    TestCar* car = MakeCar();
    engine::Object* crate = rt.createObject("Crate");
    crate->add<DestructibleScript>();
    car->onContactBegin(Hit(crate, 40));
    EXPECT_FLOAT_EQ(car->damage, 0);
    EXPECT_FLOAT_EQ(car->pImmuneTime, 0.5f) << "the bump still counts as a contact";
    // 0.6 s, so the immunity from the bump is over and cannot hide the wall hit.
    Step(30);
    // The same speed as the crate, now with its full 0.8: the kind of object made the difference.
    car->onContactBegin(Hit(rt.createObject("Wall"), 40));
    EXPECT_NEAR(car->damage, 0.8f, 1e-5f);
}

TEST_F(CarCrash, AWreckThrownOffTheWorldStopsThereInsteadOfFallingForEver) {
    TestCar* car = MakeCar();
    Settle(car, 10);
    car->ExplodeCar();
    auto* body = car->object().get<engine::RigidBody>();
    // One metre above the height of -50 where the fall is stopped. At 30 m/s the wreck drops 0.6 m
    // a step and passes it in the second step.
    body->setPosition(engine::Vec3(0, -49, 0));
    body->setVelocity(engine::Vec3(0, -30, 0));
    Step(10);
    EXPECT_LT(car->object().transform().position().y, -50);
    EXPECT_LT(engine::length(body->velocity()), 0.01f);
    const engine::Vec3 at = car->object().transform().position();
    // Another second. A wreck that was only slowed once would pick up speed again and fail here.
    Step(50);
    EXPECT_LT(engine::length(car->object().transform().position() - at), 1e-4f);
}

// Each case has a single reason to be ignored; the last four would cost 0.8 without theirs. The
// immunity must stay at 0 as well, since a filtered contact that started it would shield the car
// from a real hit right after.
TEST_F(CarCrash, FilteredContactsLeaveDamageAndImmunityAlone) {
    struct Case {
        const char* other;
        float speed;
        void (*prepare)(TestCar*);
    };
    const Case cases[] = {
        {"Ramp01", 40, nullptr},
        {"Street", 40, nullptr},
        {"Wall", 5, nullptr},
        {"Wall", 40, [](TestCar* c) { c->pInvincibilityTime = 1; }},
        {"Wall", 40, [](TestCar* c) { c->pQuadDamageTime = 1; }},
        {"Wall", 40, [](TestCar* c) { c->pPimp = CarScript::Pimp::XformGold; }},
        {"Wall", 40, [](TestCar* c) { c->LockCar(true); }},
    };
    for (const Case& c : cases) {
        TestCar* car = MakeCar();
        if (c.prepare) {
            c.prepare(car);
        }
        engine::Object* other = rt.createObject(c.other);
        car->onContactBegin(Hit(other, c.speed));
        EXPECT_FLOAT_EQ(car->damage, 0) << c.other << " " << c.speed;
        EXPECT_FLOAT_EQ(car->pImmuneTime, 0) << c.other << " " << c.speed;
        // A new car for each case, so that no damage, lock or power-up is carried over.
        rt.destroy(&car->object());
        rt.destroy(other);
        Step();
    }
}

// The speeds give damages of 0.3, 0.5, 0.7 and 0.9, one in each stage and all below a wreck. A hit
// that jumps over stages sheds just the parts of the stage it lands in: at 35 m/s part 01 stays on
// although its stage lies below.
TEST_F(CarCrash, DamageStagesSwapTexturesAndShedTheirParts) {
    struct Case {
        float speed;
        const char* texture;
        std::vector<std::string> off;  // parts that came off
        std::vector<std::string> kept; // parts still on
    };
    const Case cases[] = {
        {15, "_BaseMap0_Texture", {}, {"MustangDebris01"}},
        {25, "_BaseMap1_Texture", {"MustangDebris01"}, {"MustangDebris02"}},
        {35, "_BaseMap2_Texture", {"MustangDebris02", "MustangDebris03"}, {"MustangDebris01"}},
        {45,
         "_BaseMap3_Texture",
         {"MustangDebris04", "MustangDebris05", "MustangDebris06"},
         {"MustangDebris01", "MustangDebris02"}},
    };
    for (const Case& c : cases) {
        TestCar* car = MakeCar();
        engine::Object* wall = rt.createObject("Wall");
        car->onContactBegin(Hit(wall, c.speed));
        EXPECT_FALSE(car->IsDestroyed());
        EXPECT_EQ(DamageTextureName(car), c.texture) << c.speed;
        for (const auto& name : c.off) {
            EXPECT_TRUE(CameOff(car->object(), name)) << c.speed << " " << name;
        }
        for (const auto& name : c.kept) {
            EXPECT_FALSE(CameOff(car->object(), name)) << c.speed << " " << name;
        }
        rt.destroy(&car->object());
        Step();
    }
}

TEST_F(CarCrash, TheDetonateKeyWrecksOnceAndNotWhileFrozen) {
    TestCar* car = MakeCar();
    // The key stays down from here on. The freeze only holds its effect back, so the car blows up
    // in the first step after the lock is released.
    Keys(car).detonateKey = true;
    car->LockCar(true);
    Step(3);
    EXPECT_FALSE(car->IsDestroyed());
    car->LockCar(false);
    Step();
    EXPECT_TRUE(car->IsDestroyed());
    Step(); // the lift acts in the next physics step
    const float lift = car->body()->velocity().y;
    EXPECT_GT(lift, 15.0f) << "the wreck jumps up";
    // A wreck keeps taking contacts without damage; only the immunity is renewed.
    car->pImmuneTime = 0;
    car->onContactBegin(Hit(street, 0));
    engine::Object* wall = rt.createObject("Wall");
    const float before = car->damage;
    car->onContactBegin(Hit(wall, 30));
    EXPECT_FLOAT_EQ(car->damage, before);
    EXPECT_FLOAT_EQ(car->pImmuneTime, 0.5f);
}

TEST_F(CarCrash, AWreckOnTheStreetSlowsWhileAnUprightCarDoesNot) {
    TestCar* car = MakeCar();
    Settle(car, 30);
    car->LockCarAtStart(false);
    engine::Contact scrape = Hit(street, 0);
    car->body()->setVelocity(engine::Vec3(0, 0, 10));
    car->onContactPersist(scrape);
    EXPECT_NEAR(car->body()->velocity().z, 10, 1e-4f);
    // Sets the flag alone. ExplodeCar() would also throw the car up and spoil the speed measured
    // here.
    car->pDestroyed = true;
    car->onContactPersist(scrape);
    // One contact call takes 0.15 off the 10 m/s. The call repeats while the wreck touches the
    // street, so it slides to a halt gradually.
    EXPECT_NEAR(car->body()->velocity().z, 9.85f, 1e-4f);
    EXPECT_TRUE(car->pColliding);
}

// 35 m/s leave a damage of 0.7 and a later texture, and the repair has to undo both. For a wreck
// the destroyed state decides, not the number: even with damage set back to 0.5 the repair changes
// nothing.
TEST_F(CarCrash, RepairClearsDamageOnlyOnAWholeCar) {
    TestCar* car = MakeCar();
    engine::Object* wall = rt.createObject("Wall");
    car->onContactBegin(Hit(wall, 35));
    car->RepairCar();
    EXPECT_FLOAT_EQ(car->damage, 0);
    EXPECT_EQ(DamageTextureName(car), "_BaseMap0_Texture");
    car->ExplodeCar();
    car->damage = 0.5f;
    car->RepairCar();
    EXPECT_FLOAT_EQ(car->damage, 0.5f);
}

} // namespace
} // namespace vehicletest
