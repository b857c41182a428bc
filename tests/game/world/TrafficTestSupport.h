// A small street for the traffic and blast tests: the shipped data, a flat
// ground, traffic templates built in code (a box body, four wheels, a shadow,
// glass and two loose panels), the effect templates the wrecks copy, a blast
// factory over the fixture's traffic and prop lists, and a stand-in for the
// player's vehicle. One physics step per frame.
#pragma once

#include "engine/core/Contact.h"
#include "engine/core/Log.h"
#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "game/core/CarData.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/core/StartUpCode.h"
#include "game/core/TextLoader.h"
#include "game/progression/ScoreManager.h"
#include "game/vehicles/CarScript.h"
#include "game/world/ExplosionManager.h"
#include "game/world/TrafficScript.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace traffictest {

// Builds a fresh engine runtime for each test, fills its resource store with templates made in
// code, and offers helpers to place cars, inject contacts and advance frames. SetUp resets the
// process-wide state (Data, Scripts, the random generator, TrafficScript's shared values) and
// TearDown puts most of it back, so tests don't inherit each other's leftovers. MakeCar copies a
// registered template and records the car in the list the blast factory was built over; Wrecked
// later counts over the same list. Tests drive time only through Step, whose default frame length
// is this constant.
constexpr float kStep = 0.02f;

using testsupport::ReadFile;

// The player's vehicle as traffic sees it: its object, its attack and quad damage.
class TestPlayer : public CarScript {
    ENGINE_COMPONENT(TestPlayer)
public:
    using CarScript::pQuadDamageTime;
};

class TrafficFixture : public ::testing::Test {
protected:
    // Declared first because world is bound from it during construction, and because members are
    // destroyed in reverse order: the handles and the blast factory go before the runtime they
    // refer to.
    engine::Runtime rt;
    engine::PhysicsWorld& world = engine::PhysicsWorld::of(rt);
    engine::log::Capture log;
    std::vector<engine::Handle<engine::Object>> traffic; // the run manager's activeTraffic
    std::vector<engine::Handle<engine::Object>> props;   // and its destructibles
    std::unique_ptr<ExplosionManager> blasts;
    // Holds the score manager that was installed before the test, so TearDown can hand it back.
    std::unique_ptr<ScoreManager> savedScore;

    void SetUp() override {
        // The reset comes before Init, so values left by an earlier test in the same process don't
        // mix with the freshly loaded data.
        Data::ResetToStartValues();
        engine::Prefs::instance().openInMemory();
        Data::Init(testsupport::ShippedGlobals(), testsupport::ShippedShared());
        // Assigned after Init, so these choices stand whatever the loaded texts contain.
        Data::unlockedTraffic = {"Sedan", "Taxi", "Van"};
        Data::playerCarModel = "Mustang";
        StartUpCode::_trafficPath = "Prefabs/Traffic/";
        TrafficScript::ResetShared();
        // A fixed seed makes the draws from the global generator repeat from run to run.
        engine::Random::global().setSeed(1234);
        savedScore = std::move(Scripts::scoreManager);
        Scripts::scoreManager = std::make_unique<ScoreManager>();
        Data::currentChainReaction = 0;

        engine::Object* street = rt.createObject("Street");
        // The ground is 1 m thick and centred at -0.5, so its top face lies at y = 0, the road
        // level the other helpers assume.
        street->transform().setPosition(engine::Vec3(0, -0.5f, 0));
        street->add<engine::BoxCollider>()->size = engine::Vec3(2000, 1, 2000);

        // Five types get templates though only three are unlocked above; a test can still place a
        // Pickup or BigTruck by naming it in MakeCar.
        for (const char* type : {"Sedan", "Taxi", "Van", "Pickup", "BigTruck"}) {
            AddTrafficTemplate(type);
        }
        for (const char* effect : {"Explosion_PS", "CarFire_PS", "Shockwave"}) {
            AddEffect(effect);
        }
        // The decal is registered without a particle system, unlike the three effects above.
        AddEffect("ExplosionDecal_Prefab", false);
        for (const char* texture :
             {"Textures/TrafficDamage1_Texture", "Textures/TrafficDamage2_Texture",
              "Textures/TrafficDamage3_Texture", "Textures/CarExploded_Texture"}) {
            // The pictures share one colour but are separate objects, so a test can tell them
            // apart by name, not by pixels.
            auto t = engine::Texture::solid(200, 50, 50);
            t->name = texture;
            rt.resources().add<engine::Texture>(texture, t);
        }
        rt.resources().add<engine::Material>(
            "Materials/Traffic_Material", std::make_shared<engine::Material>("Traffic_Material"));
        auto physics = std::make_shared<engine::PhysicsMaterial>();
        physics->name = "Traffic_PhysicsMaterial";
        rt.resources().add<engine::PhysicsMaterial>("Physic/Traffic_PhysicsMaterial", physics);

        blasts = std::make_unique<ExplosionManager>(rt, traffic, props);
    }

    void TearDown() override {
        // Goes first, while the score manager and shared data of this test are still in place.
        blasts.reset();
        Scripts::scoreManager = std::move(savedScore);
        // The global reference is dropped here because the player object belongs to rt, which is
        // destroyed with the fixture after TearDown.
        Data::playerCarScript.reset();
        TrafficScript::ResetShared();
        Data::ResetToStartValues();
    }

    // Replaces or adds root entries of the shared data from text lines.
    void SetShared(const std::string& aText) { TextLoader::LoadText(aText, Data::Shared); }

    // Lifts a centred box so that its underside sits at aBottom. For a height of 1.4 and a bottom
    // of 0.3 each vertex rises by 0.7 + 0.3 = 1.0, giving a span of 0.3 to 1.7. The bounds must be
    // recalculated after the vertices move, or they would still describe the unshifted box.
    static std::shared_ptr<engine::Mesh> RaisedBox(engine::Vec3 aSize, float aBottom) {
        auto mesh = engine::Mesh::box(aSize);
        for (auto& p : mesh->positions) {
            p.y += aSize.y * 0.5f + aBottom;
        }
        mesh->recalculateBounds();
        return mesh;
    }

    // Ownership of the new part passes to aParent, and the returned pointer is only a view of it.
    // The position is set after adoption and is relative to the parent.
    engine::Object* AddPart(engine::Object& aParent, const std::string& aName, engine::Vec3 aAt,
                            std::shared_ptr<engine::Mesh> aMesh) {
        auto owned = rt.createTemplateObject(aName);
        engine::Object* part = aParent.adoptChild(std::move(owned));
        part->transform().setLocalPosition(aAt);
        part->add<engine::MeshHolder>()->mesh = std::move(aMesh);
        part->add<engine::MeshRenderer>();
        return part;
    }

    // A 1.8 x 1.4 x 4.5 m body standing on wheels of radius 0.35 m, pivot at road level.
    void AddTrafficTemplate(const std::string& aType) {
        auto tpl = std::make_shared<engine::Template>();
        tpl->name = "Traffic_" + aType;
        tpl->root = rt.createTemplateObject(tpl->name);
        engine::Object& root = *tpl->root;
        root.add<engine::MeshHolder>()->mesh = RaisedBox(engine::Vec3(1.8f, 1.4f, 4.5f), 0.3f);
        root.add<engine::MeshRenderer>();
        const char* wheels[4] = {"Wheel_LF", "Wheel_RF", "Wheel_LB", "Wheel_RB"};
        // Hub height equals the wheel radius, so the 0.7 m tall wheel boxes reach down to 0.35 -
        // 0.35 = 0, the pivot's level.
        const engine::Vec3 hubs[4] = {
            {-0.8f, 0.35f, 1.4f}, {0.8f, 0.35f, 1.4f}, {-0.8f, 0.35f, -1.4f}, {0.8f, 0.35f, -1.4f}};
        for (int i = 0; i < 4; ++i) {
            AddPart(root, wheels[i], hubs[i], engine::Mesh::box(engine::Vec3(0.3f, 0.7f, 0.7f)));
        }
        AddPart(root, "Shadow", engine::Vec3(0, 0.03f, 0),
                engine::Mesh::box(engine::Vec3(2, 0, 5)));
        AddPart(root, "Glass", engine::Vec3(0, 1.5f, 0),
                engine::Mesh::box(engine::Vec3(1.6f, 0.5f, 2)));
        // The body's side is at 1.8 / 2 = 0.9, so each 0.1 m thick door is half sunk into it and
        // sticks out by 0.05 m.
        AddPart(root, "DoorLeft", engine::Vec3(-0.9f, 0.9f, 0),
                engine::Mesh::box(engine::Vec3(0.1f, 0.8f, 1.2f)));
        AddPart(root, "DoorRight", engine::Vec3(0.9f, 0.9f, 0),
                engine::Mesh::box(engine::Vec3(0.1f, 0.8f, 1.2f)));
        // This key must match the one MakeCar loads; its folder part equals the _trafficPath set
        // in SetUp.
        rt.resources().add<engine::Template>("Prefabs/Traffic/Traffic_" + aType, tpl);
    }

    // Effects are registered under their bare name, with no folder prefix.
    void AddEffect(const std::string& aName, bool aParticles = true) {
        auto tpl = std::make_shared<engine::Template>();
        tpl->name = aName;
        tpl->root = rt.createTemplateObject(aName);
        if (aParticles) {
            tpl->root->add<engine::ParticleSystem>()->duration = 1;
        }
        rt.resources().add<engine::Template>(aName, tpl);
    }

    // A parked vehicle of aType standing at aPosition, heading aYaw degrees.
    TrafficScript* MakeCar(engine::Vec3 aPosition, float aYaw = 0,
                           const std::string& aType = "Sedan") {
        // aType must have been registered through AddTrafficTemplate, since the loaded template is
        // dereferenced unchecked. The copy is created 1 m above aPosition.
        auto tpl = rt.resources().load<engine::Template>("Prefabs/Traffic/Traffic_" + aType);
        engine::Object* car = rt.instantiate(*tpl->root, aPosition + engine::Vec3(0, 1, 0),
                                             engine::euler(0, aYaw, 0));
        TrafficScript* script = car->add<TrafficScript>();
        traffic.emplace_back(car);
        return script;
    }

    // The player's vehicle, parked out of the way and asleep to the frame loop.
    TestPlayer* MakePlayer(engine::Vec3 aPosition = engine::Vec3(0, 0, -500)) {
        // Must run before the vehicles lookup below, which uses the same "Mustang_Player" key.
        CarData::Create("Mustang_Player", "Mustang");
        engine::Object* car = rt.createObject("Mustang_Player");
        // Deactivated before the script is added, so the component joins an object that is already
        // inactive.
        car->setActive(false);
        car->transform().setPosition(aPosition);
        TestPlayer* player = car->add<TestPlayer>();
        player->carData = Data::vehicles.at("Mustang_Player");
        Data::playerCarScript = player;
        return player;
    }

    // A contact of aCar with anOther at the given closing speed (m/s).
    static void Touch(TrafficScript* aCar, engine::Object* anOther, float aSpeed) {
        // Calls the handler directly, without a physics step, so the cars need not really meet.
        // The velocity always lies along world x: a speed of 12 gives (12, 0, 0) whatever the
        // car's heading.
        engine::Contact c;
        c.otherObject = anOther;
        c.otherBodyObject = anOther;
        c.relativeVelocity = engine::Vec3(aSpeed, 0, 0);
        aCar->onContactBegin(c);
    }

    // Neither the template nor MakeCar adds a rigid body itself, so the result depends on one
    // having been attached to the car since.
    engine::RigidBody* Body(TrafficScript* aCar) { return aCar->object().get<engine::RigidBody>(); }

    // Step(50) at the default delta advances 50 x 0.02 = 1 second; a count of zero or less does
    // nothing.
    void Step(int aFrames = 1, float aDelta = kStep) {
        for (int i = 0; i < aFrames; ++i) {
            rt.frame(aDelta);
        }
    }

    int Wrecked() const {
        int n = 0;
        for (const auto& h : traffic) {
            // Handles whose object is gone are skipped, so a wreck already removed is no longer
            // counted. Every live entry must carry a TrafficScript, as those added by MakeCar do.
            if (engine::Object* o = h.get(); o && o->get<TrafficScript>()->isDestroyed()) {
                ++n;
            }
        }
        return n;
    }
};

} // namespace traffictest
