#include "VehicleTestSupport.h"

#include "engine/physics/SphereCollider.h"
#include "engine/render/Light.h"
#include "game/vehicles/BoeingScript.h"
#include "game/vehicles/BulletScript.h"
#include "game/vehicles/FadeCarScript.h"
#include "game/vehicles/MonsterTruckScript.h"
#include "game/vehicles/NukeScript.h"
#include "game/vehicles/SchoolbusScript.h"
#include "game/vehicles/TankScript.h"
#include "game/vehicles/WheelLoaderScript.h"
#include "game/world/DestructibleScript.h"
#include "game/world/ExplosionManager.h"
#include "game/world/ExplosionScript.h"
#include "game/world/TextureScrollScript.h"

#include <functional>
#include <memory>
#include <vector>

namespace vehicletest {
namespace {

// The vehicle types with their state open to the tests.
#define OPEN_VEHICLE(Name, Base)                                                                   \
    class Name : public Base {                                                                     \
        ENGINE_COMPONENT(Name)                                                                     \
    public:                                                                                        \
        using CarScript::pHovering;                                                                \
        engine::RigidBody* body() const { return pRigidBody(); }                                   \
    };
// Each line derives from the real script, so its own behaviour is what runs; the subclass only
// opens pHovering and the rigid body to the tests.
OPEN_VEHICLE(TestBus, SchoolbusScript)
OPEN_VEHICLE(TestTruck, MonsterTruckScript)
OPEN_VEHICLE(TestTank, TankScript)
OPEN_VEHICLE(TestPlane, BoeingScript)
OPEN_VEHICLE(TestLoader, WheelLoaderScript)
#undef OPEN_VEHICLE

class VehicleActions : public VehicleFixture {
protected:
    // Declared ahead of blasts, which is built from them, so they are destroyed after it.
    std::vector<engine::Handle<engine::Object>> traffic, props;
    std::unique_ptr<ExplosionManager> blasts;

    void SetUp() override {
        VehicleFixture::SetUp();
        for (const char* name : {"TankFire_PS", "TankShellTrail_PS", "TankShellExplosion_PS",
                                 "DebrisDust_PS", "BoeingEngineGlide_PS"}) {
            AddTemplate(name);
        }
        // The dash effect with its two streaks, and concrete chips for the shell.
        auto dash = std::make_shared<engine::Template>();
        // The two streaks hang under one root, so they appear and vanish with the dash effect as a
        // whole.
        dash->root = rt.createTemplateObject("SchoolbusDash");
        for (const char* streak : {"SchoolbusDash1", "SchoolbusDash2"}) {
            dash->root->adoptChild(rt.createTemplateObject(streak));
        }
        rt.resources().add<engine::Template>("SchoolbusDash", dash);
        auto chips = std::make_shared<engine::Template>();
        chips->root = rt.createTemplateObject("BuildingDebris_Concrete_Prefab");
        for (int i = 0; i < 10; ++i) {
            auto piece = rt.createTemplateObject("Chip");
            piece->add<engine::MeshHolder>()->mesh = engine::Mesh::box(engine::Vec3(0.3f));
            // The move hands the piece over to the root; it must not be used here afterwards.
            chips->root->adoptChild(std::move(piece));
        }
        rt.resources().add<engine::Template>("BuildingDebris_Concrete_Prefab", chips);
        // Comes last because it needs the runtime that the base SetUp prepares.
        blasts = std::make_unique<ExplosionManager>(rt, traffic, props);
    }
    void TearDown() override {
        // The manager was built on the runtime, so it goes before the base class tears that down.
        blasts.reset();
        VehicleFixture::TearDown();
    }

    // The key is held for one step and released for another, so the next Tap counts as a new
    // press. A Tap therefore costs two steps, 0.04 s, which the timings below include.
    void Tap(CarScript* aCar) {
        Keys(aCar).actionKey = true;
        Step();
        Keys(aCar).actionKey = false;
        Step();
    }
    // Blasts started so far, with their radii.
    std::vector<const ExplosionScript*> Blasts() {
        // Searches the live objects anew on each call. A blast that has been destroyed drops out,
        // so the pointers should not be kept across steps.
        std::vector<const ExplosionScript*> found;
        for (engine::Object* o : rt.allObjects()) {
            if (auto* b = o->get<ExplosionScript>()) {
                found.push_back(b);
            }
        }
        return found;
    }
};

TEST_F(VehicleActions, DashJumpAndGlideNeedTheGroundAndASecondTheCannonOnlyTheSecond) {
    struct Case {
        const char* vehicle;
        // A function rather than a car, so that each vehicle is made only when its turn comes and
        // has the street to itself.
        std::function<CarScript*()> make;
        bool inTheAir; // the action also works off the ground
    };
    const Case cases[] = {
        {"bus", [&] { return MakeCar<TestBus>(); }, false},
        {"truck", [&] { return MakeCar<TestTruck>(); }, false},
        {"plane", [&] { return MakeCar<TestPlane>(); }, false},
        {"tank", [&] { return MakeCar<TestTank>(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vehicle);
        CarScript* car = c.make();
        Settle(car);
        engine::RigidBody* body = car->object().get<engine::RigidBody>();
        // Aloft: the car is high above the street with nothing under its springs.
        body->setPosition(engine::Vec3(0, 40, 0));
        // Without this the car would keep the motion it had on the ground.
        body->setVelocity(engine::Vec3(0));
        Step(2);
        Tap(car);
        EXPECT_EQ(car->actionsUsed, c.inTheAir ? 1 : 0) << "in the air";
        // On the ground: once, not again within the second, then again.
        car->ResetCar(engine::Vec3(0, 0.1f, 0));
        // 2.4 s cover the drop back onto the springs and also let the tank's second run out, since
        // its shot in the air did count.
        Settle(car, 120);
        // Counted from here because the tank arrives with one action already used and the others
        // with none.
        const int before = car->actionsUsed;
        Tap(car);
        EXPECT_EQ(car->actionsUsed, before + 1) << "on the ground";
        // From press to press it is the release step, these 30 and the new press step: 32 steps of
        // 0.02 s.
        Step(30); // 0.64 s after the first
        Tap(car);
        EXPECT_EQ(car->actionsUsed, before + 1) << "within the second";
        car->ResetCar(engine::Vec3(0, 0.1f, 0));
        // With these 60 steps the third press comes 94 steps, 1.88 s, after the counted one. The
        // refused press in between must not restart the wait.
        Settle(car, 60);
        Tap(car);
        EXPECT_EQ(car->actionsUsed, before + 2) << "a second later";
        // Removed before the next vehicle is made at the same spot.
        rt.destroy(&car->object());
        Step();
    }
}

TEST_F(VehicleActions, TheDashPushesFullyUpTo60FadesOutBy90AndEndsOffTheGround) {
    struct Case {
        float speed, share;
    };
    // 75 is halfway down the fade, yet the expected share is 0.4995, which is 15 times 0.0333. The
    // tolerance of 1e-4 is tight enough to reject an exact 0.5.
    for (const Case c :
         {Case{30, 1}, Case{50, 1}, Case{60, 1}, Case{75, 0.4995f}, Case{90, 0}, Case{120, 0}}) {
        EXPECT_NEAR(SchoolbusScript::DashForceShare(c.speed), c.share, 1e-4f) << c.speed;
    }
    auto* bus = MakeCar<TestBus>();
    Settle(bus);
    Tap(bus);
    // Positive while the dash is pushing; once it has ended the value is below zero.
    EXPECT_GT(bus->pushForceTime(), 0.0f);
    // An instance of a template carries the suffix "(Clone)", which tells it from the template
    // itself.
    EXPECT_NE(rt.find("SchoolbusDash(Clone)"), nullptr);
    // Off the ground the push and its streaks end at once.
    bus->body()->setPosition(engine::Vec3(0, 40, 0));
    Step(2);
    EXPECT_LT(bus->pushForceTime(), 0.0f);
    EXPECT_EQ(rt.find("SchoolbusDash(Clone)"), nullptr);
}

TEST_F(VehicleActions, ATruckPoundsOnlyWhenItLandsUpright) {
    struct Case {
        float tilt; // degrees of roll when it comes down
        int blasts;
    };
    for (const Case c : {Case{0, 1}, Case{60, 0}}) {
        SCOPED_TRACE(c.tilt);
        auto* truck = MakeCar<TestTruck>();
        Settle(truck);
        // The manager keeps counting across both cases, so only the difference belongs to this
        // truck.
        const int before = blasts->blastCount();
        Tap(truck);
        EXPECT_TRUE(truck->poundPending());
        // 0.4 s is enough for the jump to carry the truck above 3 m, where it can be tilted
        // without touching the street.
        Step(20);
        EXPECT_GT(truck->body()->position().y, 3.0f);
        truck->body()->setRotation(engine::euler(0, 0, c.tilt));
        // Any spin left from the jump would change the roll before the landing.
        truck->body()->setAngularVelocity(engine::Vec3(0));
        // Down again: the pound's blast (radius 7.5) goes off on the landing step.
        float radius = 0;
        for (int i = 0; i < 400; ++i) {
            Step();
            if (!Blasts().empty()) {
                // Noted during the loop, because the blast may be gone again before the 400 steps
                // are over.
                radius = Blasts().back()->finalRadius();
            }
        }
        // The tilted landing uses up the pound as well; otherwise it would go off later, once the
        // truck stood upright.
        EXPECT_FALSE(truck->poundPending());
        EXPECT_EQ(blasts->blastCount() - before, c.blasts);
        EXPECT_FLOAT_EQ(radius, c.blasts ? 7.5f : 0.0f);
        // Put back on its wheels, a tilted landing still pounds nothing.
        truck->ResetCar(engine::Vec3(0, 0.1f, 0));
        Step(120);
        EXPECT_EQ(blasts->blastCount() - before, c.blasts);
        rt.destroy(&truck->object());
        Step();
    }
}

TEST_F(VehicleActions, AShellThatHitsNothingBurstsAfterFiveSecondsAsOneThatHits) {
    auto* tank = MakeCar<TestTank>();
    Settle(tank);
    // Up in the sky the shell meets nothing.
    tank->body()->setPosition(engine::Vec3(0, 500, 0));
    tank->body()->setRotation(engine::euler(-60, 0, 0));
    Step();
    Tap(tank);
    engine::Object* shell = rt.find("TankShell");
    ASSERT_NE(shell, nullptr);
    // At this speed the shell covers 6 m in each step.
    EXPECT_FLOAT_EQ(engine::length(shell->get<engine::RigidBody>()->velocity()), 300.0f);
    Step(240); // 4.8 s
    EXPECT_NE(rt.find("TankShell"), nullptr);
    EXPECT_TRUE(Blasts().empty());
    // Brings the flight to about 5.1 s, just past the limit, so the two checks enclose the five
    // seconds from both sides.
    Step(15);
    EXPECT_EQ(rt.find("TankShell"), nullptr);
    ASSERT_EQ(Blasts().size(), 1u);
    EXPECT_FLOAT_EQ(Blasts().front()->finalRadius(), 10.0f);

    // Fired along the street at a wall, the shell bursts there with the same blast and chips.
    rt.destroy(&Blasts().front()->object());
    tank->ResetCar(engine::Vec3(0, 0.1f, 0));
    Settle(tank);
    engine::Object* wall = rt.createObject("Wall");
    wall->transform().setPosition(engine::Vec3(0, 2, 60));
    wall->add<engine::BoxCollider>()->size = engine::Vec3(20, 10, 1);
    // Lets the new wall's collider join the world before the shot.
    Step(60);
    Tap(tank);
    // Ten steps carry a shell 60 m, enough to reach the wall.
    Step(10);
    EXPECT_EQ(rt.find("TankShell"), nullptr);
    ASSERT_EQ(Blasts().size(), 1u);
    EXPECT_FLOAT_EQ(Blasts().front()->finalRadius(), 10.0f);
    // The wall is 1 m thick and its near face lies at 59.5. A shell moving 6 m per step could skip
    // it if only its positions were tested, so the burst has to come from the path in between.
    EXPECT_NEAR(Blasts().front()->transform().position().z, 59.0f, 2.0f);
    EXPECT_NE(rt.find("BuildingDebris_Concrete_Prefab(Clone)"), nullptr);
}

TEST_F(VehicleActions, TheLoadersArmAndScoopLeaveItsHandlingAsItWas) {
    // The same car without and with the arm: the arm's colliders are set up and posed.
    auto* plain = MakeCar<TestCar>(engine::Vec3(0, 0.1f, 0), 0, "Plain_Player");
    // The plain car's mass centre and inertia are the reference. Extra colliders on a body would
    // normally shift both, and with them the handling.
    const engine::Vec3 com = plain->body()->centerOfMass();
    const engine::Vec3 inertia = plain->body()->inertiaTensor();
    // Passed to MakeCar to hang the two parts on the car, both directly under it.
    auto arm = [&](engine::Object& car) {
        engine::Object* arms = rt.createObject("WheelLoaderArms");
        arms->setParent(&car, false);
        arms->transform().setLocalPosition(engine::Vec3(0, 1.9f, 0.9f));
        arms->add<engine::MeshHolder>()->mesh = engine::Mesh::box(engine::Vec3(1.5f, 0.3f, 2));
        arms->add<engine::MeshRenderer>();
        engine::Object* scoop = rt.createObject("WheelLoaderScoop");
        scoop->setParent(&car, false);
        scoop->transform().setLocalPosition(engine::Vec3(0, 1.0f, 3.0f));
        scoop->add<engine::MeshHolder>()->mesh = engine::Mesh::box(engine::Vec3(2.6f, 1, 1));
        scoop->add<engine::MeshRenderer>();
    };
    auto* loader = MakeCar<TestLoader>(engine::Vec3(20, 0.1f, 0), 0, "Loader_Player", arm);
    EXPECT_NE(loader->arm()->get<engine::MeshCollider>(), nullptr);
    // The scoop began as a child of the car, so the script has moved it under the arm, where it
    // follows the lift.
    EXPECT_EQ(loader->scoop()->parent(), loader->arm());
    // Rest is 285 degrees, the same as -75; the lift to 355 therefore swings the arm through 70
    // degrees.
    EXPECT_NEAR(loader->arm()->transform().localEulerAngles().x, 285.0f, 0.01f);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(loader->body()->centerOfMass()[axis], com[axis], 1e-4f);
        EXPECT_NEAR(loader->body()->inertiaTensor()[axis], inertia[axis], 1e-3f);
    }
    // A scoop lifts the arm to 355 degrees halfway and lowers it back to rest.
    Settle(loader, 50);
    Tap(loader);
    // The Tap's two steps count too, which makes 12 steps.
    Step(10); // 0.24 s of lift
    EXPECT_GT(loader->arm()->transform().localEulerAngles().x, 350.0f);
    // Now 52 steps, 1.04 s, have passed since the press, and the whole movement is over.
    Step(40);
    EXPECT_EQ(loader->scoopAnimParam(), 0.0f);
    EXPECT_NEAR(loader->arm()->transform().localEulerAngles().x, 285.0f, 0.01f);
}

TEST_F(VehicleActions, TheScoopCatchesOnlyWhatIsWithinItsReachOfThePointAhead) {
    auto arm = [&](engine::Object& car) {
        engine::Object* arms = rt.createObject("WheelLoaderArms");
        arms->setParent(&car, false);
        arms->transform().setLocalPosition(engine::Vec3(0, 1.9f, 0.9f));
        arms->add<engine::MeshHolder>()->mesh = engine::Mesh::box(engine::Vec3(1.5f, 0.3f, 2));
        arms->add<engine::MeshRenderer>();
        engine::Object* scoop = rt.createObject("WheelLoaderScoop");
        scoop->setParent(&car, false);
        scoop->transform().setLocalPosition(engine::Vec3(0, 1.0f, 3.0f));
        scoop->add<engine::MeshHolder>()->mesh = engine::Mesh::box(engine::Vec3(2.6f, 1, 1));
        scoop->add<engine::MeshRenderer>();
    };
    auto* loader = MakeCar<TestLoader>(engine::Vec3(0, 0.1f, 0), 0, "Loader_Player", arm);
    Settle(loader, 50);
    const engine::Vec3 forward = loader->transform().forward();
    const engine::Vec3 right = loader->transform().right();
    // The reach is measured from 1 m ahead of the scoop, not from the car.
    const engine::Vec3 point = loader->scoop()->transform().position() + forward;
    // Small crates (0.2 m) round the point ahead of the bucket: their centres decide.
    struct Case {
        engine::Vec3 offset;
        bool caught;
    };
    // The last case shows that the reach is round: 5 ahead and 6 aside are each within 7.2, but
    // together they lie 7.81 away and are missed. The limit is thus somewhere between 7.2 and
    // 7.81.
    const Case cases[] = {
        {forward * 6.9f, true},  {right * 7.0f, true},  {-right * 7.2f, true},
        {forward * 8.2f, false}, {right * 8.0f, false}, {forward * 5.0f + right * 6.0f, false},
    };
    std::vector<DestructibleScript*> crates;
    for (const Case& c : cases) {
        engine::Object* crate = rt.createObject("Destructible_Crate");
        crate->transform().setPosition(point + c.offset);
        crate->add<engine::MeshHolder>()->mesh = engine::Mesh::box(engine::Vec3(0.2f));
        crate->add<engine::MeshRenderer>();
        crates.push_back(crate->add<DestructibleScript>());
        props.emplace_back(crate);
    }
    // The break effect has to be registered before the tap wrecks the first crate.
    AddTemplate("CrateBreak_PS");
    Step(3); // the crates' colliders join the world
    Tap(loader);
    for (size_t i = 0; i < crates.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(crates[i]->isBroken(), cases[i].caught);
    }
    // Matches the three cases marked as caught, so no crate is counted twice and no missed one is
    // counted.
    EXPECT_EQ(loader->actionWrecks, 3);
}

TEST_F(VehicleActions, ThePlanesRuddersFollowTheSteeringAndItReachesFurtherForPickUps) {
    auto rudders = [&](engine::Object& plane) {
        // Each row is a chain of names from the plane downwards, with the rudder itself at the
        // end.
        const char* paths[3][3] = {{"BoeingDebris07", "BoeingDebris05", "BoeingRudderRear"},
                                   {"BoeingDebris13", "BoeingDebris16", "BoeingRudderLeft"},
                                   {"BoeingDebris14", "BoeingDebris15", "BoeingRudderRight"}};
        for (const auto& path : paths) {
            engine::Object* parent = &plane;
            for (const char* name : path) {
                // A part that already exists is reused, so the chain never gets a second child of
                // the same name.
                engine::Object* o = parent->findChild(name);
                if (o == nullptr) {
                    o = rt.createObject(name);
                    o->setParent(parent, false);
                }
                parent = o;
            }
        }
    };
    auto* plane = MakeCar<TestPlane>(engine::Vec3(0, 0.1f, 0), 0, "Boeing_Player", rudders);
    // Kept squared so that it can be compared with a squared distance; 100 means 10 m.
    EXPECT_FLOAT_EQ(plane->pickUpRangeSqr, 100.0f);
    Settle(plane);
    Keys(plane).rightKey = true;
    Step(60);
    const engine::Vec3 tail = plane->tailRudder()->transform().localEulerAngles();
    // Euler angles read from 0 to 360, so a small negative turn shows up just below 360. The two
    // bounds ask for more than 5 degrees that way.
    EXPECT_GT(tail.y, 180.0f); // turned the other way about its local up
    EXPECT_LT(tail.y, 360.0f - 5.0f);
    // A static function, so the share can be checked without bringing the plane into a glide.
    EXPECT_NEAR(BoeingScript::GlideLiftShare(0.9f), 1.0f, 1e-6f);
    EXPECT_NEAR(BoeingScript::GlideLiftShare(0.3f), 0.5f, 1e-6f);
}

TEST_F(VehicleActions, TheNukeCloudScrollsGrowsAndDimsTheSunOverThreeSeconds) {
    engine::Object* sun = rt.createObject("Directional light");
    auto* light = sun->add<engine::Light>();
    engine::Object* cloud = rt.createObject("Nuke");
    for (const char* part : {"NukeFire", "NukeSmoke"}) {
        rt.createObject(part)->setParent(cloud, false);
    }
    // The sun and both cloud parts have to exist by now: the checks that follow run without a
    // step, so the script sets them up as it is added.
    cloud->add<NukeScript>();
    EXPECT_EQ(light->colorTemperature, 3314.0f);
    EXPECT_TRUE(light->useColorTemperature);
    EXPECT_EQ(cloud->findChild("NukeFire")->get<TextureScrollScript>()->ScrollVector,
              engine::Vec2(0.05f, -0.5f));
    EXPECT_EQ(cloud->findChild("NukeSmoke")->get<TextureScrollScript>()->ScrollVector,
              engine::Vec2(0.0f, -0.5f));
    Step(50); // 1 s
    // The light falls from 4 to about 2.667 in the first second and comes to rest at 1, so the sun
    // is dimmed but never put out.
    EXPECT_NEAR(light->intensity, 4 - 1.333f, 0.05f);
    // A gain of 0.4 in one second; three seconds of it give the final height of 2.2.
    EXPECT_NEAR(cloud->transform().localScale().y, 1.4f, 0.02f);
    // 4 s in total. Growth at 0.4 per second without a stop would have reached 2.6 by now.
    Step(150); // well past 3 s: it stops where it got to
    EXPECT_NEAR(light->intensity, 1.0f, 1e-4f);
    EXPECT_NEAR(cloud->transform().localScale().x, 1.3f, 0.01f);
    EXPECT_NEAR(cloud->transform().localScale().y, 2.2f, 0.03f);
}

TEST_F(VehicleActions, AFadingShellSharesOneSeeThroughMaterialAndGoesAfterASecond) {
    // Registered first, so that the script can find it when it is added.
    rt.resources().add<engine::Material>("TrafficFade_Material",
                                         std::make_shared<engine::Material>("Fade"));
    engine::Object* shell = rt.createObject("Shell");
    shell->add<engine::MeshHolder>()->mesh = engine::Mesh::box(engine::Vec3(1));
    auto* body = shell->add<engine::MeshRenderer>();
    engine::Object* door = rt.createObject("Door");
    door->setParent(shell, false);
    auto* doorRenderer = door->add<engine::MeshRenderer>();
    shell->add<FadeCarScript>();
    // One material serves the shell and its door, so a single change of alpha fades both together.
    EXPECT_EQ(body->sharedMaterial(), doorRenderer->sharedMaterial());
    // It is a copy: fading the loaded resource itself would also change every later user of it.
    EXPECT_NE(body->sharedMaterial(),
              rt.resources().load<engine::Material>("TrafficFade_Material"));
    Step(25); // half a second
    // Alpha drops from 1 to 0 within a second, so 25 steps leave about half.
    EXPECT_NEAR(body->sharedMaterial()->mainColor().a, 0.5f, 0.03f);
    EXPECT_NEAR(body->sharedMaterial()->mainColor().r, 0.59f, 1e-4f);
    // A handle reads null once its object is destroyed, whereas the raw shell pointer would dangle
    // after the steps below.
    engine::Handle<engine::Object> handle(shell);
    // Makes 55 steps, 1.1 s, just past the shell's one second.
    Step(30);
    EXPECT_EQ(handle.get(), nullptr);
}

} // namespace
} // namespace vehicletest
