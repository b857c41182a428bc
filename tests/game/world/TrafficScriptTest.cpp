// One traffic vehicle: set-up on the street, damage stages and health, quad
// damage, the wreck (once only), driving, braking and the building throw.
#include "TrafficTestSupport.h"

#include "engine/physics/Layers.h"
#include "game/core/GameError.h"
#include "game/progression/ScoreEntry.h"
#include "game/progression/ScoreManager.h"
#include "game/world/TrafficFireScript.h"

namespace traffictest {
namespace {

using TrafficScriptTest = TrafficFixture;

TEST_F(TrafficScriptTest, SetUpDropsOntoTheStreetAndFitsTheBoxOverBodyAndWheels) {
    TrafficScript* car = MakeCar(engine::Vec3(10, 4, 20), 90);
    engine::Object& o = car->object();
    EXPECT_EQ(car->trafficName(), "Sedan");
    EXPECT_NEAR(car->heldHeight(), 0.02f, 0.005f); // a hair above the street
    EXPECT_NEAR(car->heldZ(), 20, 1e-4f);
    EXPECT_NEAR(o.transform().position().y, car->heldHeight(), 1e-4f);
    EXPECT_EQ(o.layer(), engine::layers::Traffic);
    EXPECT_EQ(car->wheelCount(), 4u);
    EXPECT_FLOAT_EQ(Body(car)->mass, 1200);
    const auto* box = o.get<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    // Body 0.3..1.7 m high, wheels down to the road and 0.15 m out to the sides.
    EXPECT_NEAR(box->size.y, 1.7f, 1e-4f);
    EXPECT_NEAR(box->center.y, 0.85f, 1e-4f);
    EXPECT_NEAR(box->size.x, 1.9f, 1e-4f);
    EXPECT_NEAR(box->size.z, 4.5f, 1e-4f);
    // Parked: it stays where it is.
    Step(50);
    EXPECT_NEAR(o.transform().position().y, 0.02f, 0.01f);
    EXPECT_NEAR(o.transform().position().x, 10, 0.01f);
}

TEST_F(TrafficScriptTest, ATypeWithoutSettingsCannotBeCreated) {
    AddTrafficTemplate("Hovercraft");
    MakeCar(engine::Vec3(0), 0, "Hovercraft");
    EXPECT_TRUE(log.contains(engine::log::Level::Error, "Hovercraft"));
}

TEST_F(TrafficScriptTest, OneContactShowsTheStagesItsHealthFallsThrough) {
    struct Case {
        std::vector<float> speeds; // closing speeds of successive contacts, m/s
        float health;
        int stage;
    };
    // Each contact costs |v| / 4 (at least 0.5); a skipped stage is never shown later.
    const Case cases[] = {
        {{40}, 90, 1},           // 100 -> 90
        {{160}, 60, 2},          // 100 -> 60: stages 1 and 2 at once
        {{240}, 40, 0},          // 100 -> 40: none at all
        {{240, 40, 40}, 20, 0},  // ... and never later either
        {{40, 100, 80}, 45, 2},  // 90 (1), 65 (2), 45: stage 3 waits for 33
        {{40, 100, 140}, 30, 3}, // 90 (1), 65 (2), 30 (3)
        {{1.2f}, 99.5f, 0},      // a weak but real contact costs at least 0.5
        {{0.9f}, 100, 0},        // below unit speed: no damage, no hit
    };
    engine::Object* wall = rt.createObject("Wall");
    float x = -400;
    for (const Case& c : cases) {
        TrafficScript* car = MakeCar(engine::Vec3(x += 20, 0, 50));
        for (float v : c.speeds) {
            Touch(car, wall, v);
        }
        EXPECT_NEAR(car->health(), c.health, 1e-3f) << c.speeds.size() << " contacts";
        EXPECT_EQ(car->damageLevel(), c.stage) << c.health;
        EXPECT_EQ(car->isHit(), c.speeds.front() >= 1);
        EXPECT_EQ(car->object().layer(), engine::layers::DamagedTraffic);
        if (car->damageLevel() > 0) {
            EXPECT_EQ(car->object().get<engine::Renderer>()->sharedMaterial(),
                      TrafficScript::DamageMaterial(car->damageLevel()));
        }
    }
}

TEST_F(TrafficScriptTest, ThePlayersAttackScalesTheDamageAndQuadDamageWrecksAtTheFirstRealContact) {
    TestPlayer* player = MakePlayer();
    player->carData->attack = 2;
    TrafficScript* rammed = MakeCar(engine::Vec3(0, 0, 30));
    Touch(rammed, &player->object(), 40);
    EXPECT_NEAR(rammed->health(), 80, 1e-3f);

    player->pQuadDamageTime = 5;
    ASSERT_TRUE(player->hasQuadDamage());
    TrafficScript* brushed = MakeCar(engine::Vec3(20, 0, 30));
    Touch(brushed, &player->object(), 0.5f);
    EXPECT_TRUE(brushed->isHit());
    EXPECT_FALSE(brushed->isDestroyed());
    EXPECT_FLOAT_EQ(brushed->health(), -1);
    Touch(brushed, &player->object(), 1.5f);
    EXPECT_TRUE(brushed->isDestroyed());
}

TEST_F(TrafficScriptTest, AWreckShedsItsPartsBurnsScoresAndSetsOffOneBlast) {
    TrafficScript* car = MakeCar(engine::Vec3(0, 0, 30));
    engine::Object& o = car->object();
    car->Explode(false);
    car->Explode(false);
    car->Explode(true);
    EXPECT_TRUE(car->isDestroyed());
    EXPECT_EQ(blasts->blastCount(), 1);
    ASSERT_EQ(Data::destroyedTrafficList.size(), 1u);
    EXPECT_EQ(Data::destroyedTrafficList[0].item, "Sedan");
    EXPECT_EQ(Data::currentChainReaction, 1);
    EXPECT_EQ(o.layer(), engine::layers::DamagedTraffic);
    EXPECT_EQ(o.get<engine::Renderer>()->sharedMaterial(), TrafficScript::DestroyedMaterial());
    EXPECT_NE(o.get<TrafficFireScript>(), nullptr);
    // The box now fits the body alone.
    EXPECT_NEAR(o.get<engine::BoxCollider>()->size.y, 1.4f, 1e-4f);
    // Wheels and doors fly off, shadow and glass go; the blast effect is the only child.
    Step();
    ASSERT_EQ(o.childCount(), 1u);
    EXPECT_EQ(o.child(0)->name(), "Explosion_PS(Clone)");
    engine::Object* door = rt.find("DoorRight");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->parent(), nullptr);
    EXPECT_NE(door->get<engine::RigidBody>(), nullptr);
    EXPECT_EQ(rt.find("Glass"), nullptr);
    EXPECT_EQ(rt.find("Shadow"), nullptr);
    // Parts are gone after 5 s, the fire too; the hulk stays.
    Step(260);
    EXPECT_EQ(rt.find("DoorRight"), nullptr);
    EXPECT_EQ(rt.find("CarFire_PS(Clone)"), nullptr);
    EXPECT_EQ(o.get<TrafficFireScript>(), nullptr);
    EXPECT_FALSE(o.destroyRequested());
}

TEST_F(TrafficScriptTest, StartingDrivesAlongTheHeadingAndWrapsAroundTheBoulevard) {
    TrafficScript* car = MakeCar(engine::Vec3(280, 0, 12), 90);
    car->StartDriving(0, 10);
    Step(2, 0.004f);
    EXPECT_FALSE(car->isDriving());
    Step(1, 0.004f);
    EXPECT_TRUE(car->isDriving());
    // Two seconds of eased ramp reach the cruising speed.
    Step(100);
    EXPECT_NEAR(car->currentSpeed(), 10, 0.01f);
    Step(100);
    const engine::Vec3 p = car->object().transform().position();
    EXPECT_LT(p.x, -300 + 30);
    EXPECT_GT(p.x, -300);
    EXPECT_NEAR(p.z, 12, 1e-3f);
    EXPECT_NEAR(p.y, 0, 0.1f); // held on the road, not sunk or flown off
}

TEST_F(TrafficScriptTest, AVehicleBrakesWhenTheOneAheadHasBeenHit) {
    TrafficScript* ahead = MakeCar(engine::Vec3(-100, 0, 40), 90);
    TrafficScript* behind = MakeCar(engine::Vec3(-115, 0, 40), 90);
    behind->StartDriving(0, 5);
    Step(30);
    EXPECT_FALSE(behind->isBraking());
    ahead->Explode(false);
    Step(160); // the look-ahead comes round every 3 s
    EXPECT_TRUE(behind->isBraking());
    Step(60);
    EXPECT_LT(behind->currentSpeed(), 0.01f);
}

TEST_F(TrafficScriptTest, ABuildingThrowIsFastestAtTwelveAndAHalfMetres) {
    struct Case {
        float length;
        float speed;
    };
    const Case cases[] = {{12.5f, 156.25f}, {5, 100}, {24, 24}, {30, 30}};
    float x = -300;
    for (const Case& c : cases) {
        TrafficScript* car = MakeCar(engine::Vec3(x += 40, 0, -60));
        car->ExplodeByBuildingExplosion(engine::Vec3(0, c.length, 0));
        EXPECT_TRUE(car->isDestroyed());
        EXPECT_NEAR(engine::length(Body(car)->velocity()), c.speed, 1e-3f) << c.length;
    }
}

} // namespace
} // namespace traffictest
