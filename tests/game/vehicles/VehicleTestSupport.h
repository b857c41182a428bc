// A small world for the vehicle tests: the shipped data, a flat street, the
// effect templates and textures the car copies, and a test car built in code
// (a box body with the four named wheels), stepped one physics step a frame.
#pragma once

#include "engine/core/Log.h"
#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "game/core/CarData.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/race/TrackScript.h"
#include "game/vehicles/CarScript.h"
#include "game/vehicles/MustangScript.h"
#include "game/vehicles/VehicleBehaviours.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace vehicletest {

// Builds a small world for each test and steps it in fixed frames of 0.02 s. SetUp resets the
// global game data, fills the runtime's resources with bare templates, textures and a material
// under the names the car looks for, and lays a street. MakeCar then assembles a car from plain
// objects, adds the script last and runs one frame, after which Step and Settle move time on. Data
// and Scripts are static and outlive a fixture, so they are put back at both ends of a test.
constexpr float kStep = 0.02f;

using testsupport::ReadFile;

// Opens the car's state to the tests.
class TestCar : public MustangScript {
    ENGINE_COMPONENT(TestCar)
public:
    using CarScript::FixedUpdateCrashOrAirTime;
    using CarScript::pAirControlStrength;
    using CarScript::pAirTime;
    using CarScript::pColliding;
    using CarScript::pDestroyed;
    using CarScript::pDetachParts;
    using CarScript::pHovering;
    using CarScript::pImmuneTime;
    using CarScript::pInvincibilityTime;
    using CarScript::pJumpdistanceBonusPos;
    using CarScript::pJumpheightBonus;
    using CarScript::pNitroDuration;
    using CarScript::pNitroTimeLeft;
    using CarScript::pPimp;
    using CarScript::pQuadDamageTime;
    using CarScript::pResetTime;
    using CarScript::pVehicleAdjGrip;
    using CarScript::pVehicleSlip;
    using CarScript::pVehicleWheelTurn;
    using CarScript::pWheels;
    using CarScript::pWheelSet;
    engine::RigidBody* body() const { return pRigidBody(); }
};

// Members are built in order of declaration, and the rest of the fixture hangs on the runtime:
// world is looked up from rt, and street and flow point to objects created in it. Keep rt first.
class VehicleFixture : public ::testing::Test {
protected:
    engine::Runtime rt;
    engine::PhysicsWorld& world = engine::PhysicsWorld::of(rt);
    // As a member, the capture is already listening while SetUp runs, so messages from the data
    // and effect set-up are in it too.
    engine::log::Capture log;
    engine::Object* street = nullptr;
    engine::Object* flow = nullptr;

    void SetUp() override {
        Data::ResetToStartValues();
        engine::Prefs::instance().openInMemory();
        Data::Init(testsupport::ShippedGlobals(), testsupport::ShippedShared());
        RegisterVehicleBehaviours();
        // No audio manager and no track flow unless a test adds one (earlier
        // tests may leave the registry pointing at objects of their runtime).
        Scripts::audioManager = nullptr;
        Scripts::trackScript = nullptr;
        // Set after ResetToStartValues, so the reset cannot overwrite these test values.
        Data::playerCarModel = "Mustang";
        Data::raceInProgress = true;
        AddEffects();
        street = rt.createObject("Street");
        street->transform().setPosition(engine::Vec3(0, -0.5f, 0));
        // A triangle mesh, as the tracks' roads are.
        street->add<engine::MeshCollider>()->mesh = engine::Mesh::box(engine::Vec3(2000, 1, 2000));
    }
    void TearDown() override {
        // The script belongs to this test's runtime, which goes away with the fixture, so the
        // static pointer must not be left for the next test.
        Scripts::trackScript = nullptr;
        Data::ResetToStartValues();
    }

    // The track flow the car asks whether input is taken (no run manager: the
    // car's own bookkeeping runs, nothing is reported).
    void AddTrackFlow() {
        flow = rt.createObject("TrackFlow");
        // Deactivated before the script is added, so TrackScript is never attached to an active
        // object; the car only needs its acceptUserInput flag.
        flow->setActive(false);
        TrackScript* ts = flow->add<TrackScript>();
        ts->acceptUserInput = true;
        Scripts::trackScript = ts;
    }

    // Registers a template under its own name. With aParticles false the root stays bare, which is
    // enough where only the object itself is wanted; otherwise it gets a one-second particle
    // system that does not start by itself.
    void AddTemplate(const std::string& aName, bool aParticles = true) {
        auto tpl = std::make_shared<engine::Template>();
        tpl->name = aName;
        tpl->root = rt.createTemplateObject(aName);
        if (aParticles) {
            auto* ps = tpl->root->add<engine::ParticleSystem>();
            ps->playOnAwake = false;
            ps->duration = 1;
        }
        rt.resources().add<engine::Template>(aName, tpl);
    }
    void AddEffects() {
        for (const char* name : {"DamagedSmoke_PS", "ExhaustSmoke_PS", "Nitro_PS", "WheelSmoke_PS",
                                 "Spark_PS", "CarDebrisExplosion_PS"}) {
            AddTemplate(name);
        }
        for (int level = 1; level <= 5; ++level) {
            AddTemplate("CarExplosionDetonator" + std::to_string(level));
            AddTemplate("DetonatorShockwave" + std::to_string(level) + "_PS");
        }
        for (const char* name : {"MustangAmerican", "MustangGold", "MustangFromHell"}) {
            AddTemplate(name, false);
        }
        for (int stage = 0; stage <= 3; ++stage) {
            AddTexture("_BaseMap" + std::to_string(stage) + "_Texture");
        }
        AddTexture("CarExploded_Texture");
        rt.resources().add<engine::Material>("Materials/TrailMaterial",
                                             std::make_shared<engine::Material>("Trail"));
        for (int skin = 1; skin <= 4; ++skin) {
            AddTexture("Textures/MustangSkin" + std::to_string(skin) + "_Texture");
        }
    }
    void AddTexture(const std::string& aName) {
        auto t = engine::Texture::solid(128, 128, 128);
        // The texture carries the same name as its resource key, so code that compares texture
        // names sees the string it asked for.
        t->name = aName;
        rt.resources().add<engine::Texture>(aName, t);
    }

    // A Mustang-like car: a 1.8 x 0.9 x 4.2 m box body whose pivot is at road
    // level, wheels of radius 0.35 m at the corners, optional loose parts.
    template <class Car = TestCar>
    Car* MakeCar(engine::Vec3 aPosition = engine::Vec3(0, 0.1f, 0), float aYaw = 0,
                 const std::string& aName = "Mustang_Player",
                 const std::function<void(engine::Object&)>& aExtraParts = {}) {
        // The record takes the same name as the object and exists before the script is added, so
        // it is there when the script's set-up runs.
        CarData::Create(aName, "Mustang");
        engine::Object* car = rt.createObject(aName);
        car->transform().setPosition(aPosition);
        car->transform().setRotation(engine::euler(0, aYaw, 0));
        car->add<engine::MeshHolder>()->mesh = engine::Mesh::box(engine::Vec3(1.8f, 0.9f, 4.2f));
        car->add<engine::MeshRenderer>()->setSharedMaterial(
            std::make_shared<engine::Material>("Body"));
        auto* box = car->add<engine::BoxCollider>();
        // Centre 0.75 and height 0.9 put the underside 0.3 m and the roof 1.2 m above the pivot.
        // The wheels span 0 to 0.7 m, so they meet the road before the body does.
        box->center = engine::Vec3(0, 0.75f, 0);
        box->size = engine::Vec3(1.8f, 0.9f, 4.2f);
        const char* wheels[4] = {"MustangWheel_LF", "MustangWheel_RF", "MustangWheel_LB",
                                 "MustangWheel_RB"};
        // Matched to the wheel names by index: left is negative x and front is positive z, giving
        // a track of 1.6 m and a wheelbase of 2.6 m.
        const engine::Vec3 at[4] = {
            {-0.8f, 0.35f, 1.3f}, {0.8f, 0.35f, 1.3f}, {-0.8f, 0.35f, -1.3f}, {0.8f, 0.35f, -1.3f}};
        for (int i = 0; i < 4; ++i) {
            engine::Object* w = rt.createObject(wheels[i]);
            w->setParent(car, false);
            // Set after parenting, so the offset is measured from the car and follows its position
            // and yaw.
            w->transform().setLocalPosition(at[i]);
        }
        for (int i = 1; i <= 6; ++i) {
            engine::Object* part = rt.createObject("MustangDebris0" + std::to_string(i));
            part->setParent(car, false);
            // The six parts form a row along the car, from z = -1.4 for the first to z = 1.6 for
            // the last.
            part->transform().setLocalPosition(engine::Vec3(0, 1.0f, -2.0f + 0.6f * i));
            part->add<engine::MeshHolder>()->mesh = engine::Mesh::box(engine::Vec3(0.3f));
            part->add<engine::MeshRenderer>();
        }
        engine::Object* exhaust = rt.createObject("MustangExhaust1_Dummy");
        exhaust->setParent(car, false);
        exhaust->transform().setLocalPosition(engine::Vec3(0.5f, 0.3f, -2.1f));
        engine::Object* smoke = rt.createObject("MustangSmoke_Dummy");
        smoke->setParent(car, false);
        smoke->transform().setLocalPosition(engine::Vec3(0, 1.0f, 1.6f));
        // Extra parts go on before the script, so its set-up meets a complete car. An empty
        // function is skipped.
        if (aExtraParts) {
            aExtraParts(*car);
        }
        Car* script = car->add<Car>();
        // Each call replaces the player's car, so with several cars the last one made is the
        // player's.
        Data::playerCarScript = script;
        rt.frame(kStep); // set-up runs before the first step
        return script;
    }

    // Returns the car's own record, not a copy, so a test can change values through it. The car
    // must already have its carData.
    CarData& Keys(CarScript* aCar) { return *aCar->carData; }
    void Step(int aFrames = 1) {
        for (int i = 0; i < aFrames; ++i) {
            rt.frame(kStep);
        }
    }
    // Frames until the car has settled on its springs.
    void Settle(CarScript* aCar, int aFrames = 100) {
        (void)aCar;
        // The default of 100 frames is 2 s of game time.
        Step(aFrames);
    }
};

} // namespace vehicletest
