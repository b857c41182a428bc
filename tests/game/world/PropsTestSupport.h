// A small world for the prop, building and small-behaviour tests: a tuning
// table written here (so each test's numbers stand next to it), a static
// street, effect templates with particles, a track flow with its run manager
// (for the traffic and prop lists), the score manager, and a stand-in for
// the player's car: a plain body with a car behaviour that never starts, so
// the test sets its speed and "last velocity" directly.
#pragma once

#include "engine/core/Log.h"
#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/core/TextLoader.h"
#include "game/progression/ScoreManager.h"
#include "game/race/TrackManager.h"
#include "game/race/TrackScript.h"
#include "game/vehicles/CarScript.h"
#include "game/world/TrafficScript.h"
#include "game/world/WorldPropBehaviours.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace propstest {

constexpr double kFrame = 0.02; // one physics step a frame

// Lines joined with the data format's CR LF.
inline std::string Lines(std::initializer_list<const char*> aLines) {
    std::string text;
    for (const char* l : aLines) {
        text += std::string(l) + "\r\n";
    }
    return text;
}

inline std::string TestShared() {
    return Lines({
        "Misc_Begin",
        "\tChainReactionTimeLeft 2.0",
        "\tBonusSpeed 2500",
        "\tBonusJumpheight 3000",
        "\tBonusJumpdistance 3500",
        "\tChainReactionSmall [#MinVehicles:3,#Score:5000]",
        "\tChainReactionMedium [#MinVehicles:5,#Score:15000]",
        "\tChainReactionBig [#MinVehicles:8,#Score:40000]",
        "Misc_End",
        "PickUps_Begin",
        "\tCashBonusSmall [#Score:1000]",
        "\tCashBonusBig [#Score:5000]",
        "PickUps_End",
        "Traffic_Begin",
        "\tSedan [#Spacing:1.0,#Mass:1200,#HornSound:None,#LoopSound:0,#SpawnCoins:0,"
        "#SpawnCoinRadius:1.0,#Score:500]",
        "Traffic_End",
        "Destructible_Begin",
        "\tCrate [#ReqVelocity:5.0,#SpeedReduc:0.25,#PartSys:Break_PS,"
        "#PartSysOffset:[0.0,0.5,0.0],#Sound:None,#Score:100]",
        "\tPallet [#ReqVelocity:5.0,#SpeedReduc:-0.5,#PartSys:None,"
        "#PartSysOffset:[0.0,0.0,0.0],#Sound:None,#Score:80]",
        "\tHedge [#ReqVelocity:0.0,#SpeedReduc:0.0,#PartSys:Leaves_PS,"
        "#PartSysOffset:[0.0,1.0,0.0],#Sound:None,#Score:0]",
        "\tBench [#ReqVelocity:3.0,#SpeedReduc:0.1,#PartSys:None,"
        "#PartSysOffset:[0.0,0.0,0.0],#Sound:None,#Score:200]",
        "\tCarDealerGlass [#ReqVelocity:1.0,#SpeedReduc:0.0,#PartSys:Break_PS,"
        "#PartSysOffset:[0.0,0.0,0.0],#Sound:None,#InstantDestroy:true,#Score:250]",
        "Destructible_End",
        "Kiosk_Begin",
        "\tMainSound Collapse_SFX",
        "\tScore 5000",
        "\tEffect1 [#Name:Base,#Time:0.5,#Sound:None,#ParticleSystem:Blast_PS,"
        "#DebrisTrail:Smoke,#Force:100,#BuildingDebris:Concrete]",
        "\tEffect2 [#Name:Upper*,#Time:[2.0,4.0],#Sound:None,#ParticleSystem:Blast_PS,"
        "#DebrisTrail:None,#Force:100]",
        "Kiosk_End",
        "DebrisTrail_Begin",
        "\tSmoke [#ParticleSystem:Trail_PS,#Scale:2.5,#Duration:3.0]",
        "DebrisTrail_End",
        "BuildingDebris_Begin",
        "\tConcrete [#Pieces:0.25,#Prefab:Pieces_Prefab,#ParticleSystem:Impact_PS]",
        "\tAll [#Pieces:1.0,#Prefab:Pieces_Prefab,#ParticleSystem:Impact_PS]",
        "\tNoPieces [#Pieces:0.0,#Prefab:Pieces_Prefab,#ParticleSystem:Impact_PS]",
        "BuildingDebris_End",
    });
}

// A car behaviour that never starts (it is disabled): the test drives its body.
class StandInCar : public CarScript {
    ENGINE_COMPONENT(StandInCar)
public:
    void setQuadDamage(float aSeconds) { pQuadDamageTime = aSeconds; }
};

class PropsFixture : public ::testing::Test {
protected:
    engine::Runtime rt;
    engine::PhysicsWorld& world = engine::PhysicsWorld::of(rt);
    engine::log::Capture log;
    TrackScript* flow = nullptr;

    void SetUp() override {
        Data::ResetToStartValues();
        TrafficScript::ResetShared();
        TextLoader::LoadText(TestShared(), Data::Shared);
        Scripts::scoreManager = std::make_unique<ScoreManager>();
        RegisterPropBehaviours();
        rt.resources().add<engine::PhysicsMaterial>("Misc/SmallDebrisMaterial",
                                                    std::make_shared<engine::PhysicsMaterial>());
        for (const char* effect : {"Break_PS", "Leaves_PS", "Blast_PS", "Trail_PS", "Impact_PS"}) {
            AddEffect(effect);
        }
        AddPiecesTemplate("Pieces_Prefab", 8);
        engine::Object* street = rt.createObject("Street");
        street->transform().setPosition(engine::Vec3(0, -0.5f, 0));
        street->add<engine::BoxCollider>()->size = engine::Vec3(2000, 1, 2000);

        engine::Object* flowObject = rt.createObject("TrackFlow");
        flowObject->setActive(false); // its set-up needs a whole track; only the lists are used
        flow = flowObject->add<TrackScript>();
        flow->trackManager = std::make_unique<TrackManager>(rt);
        Scripts::trackScript = flow;
    }
    void TearDown() override {
        Scripts::trackScript = nullptr;
        Scripts::scoreManager.reset();
        TrafficScript::ResetShared();
        Data::ResetToStartValues();
    }

    TrackManager& manager() { return *flow->trackManager; }

    void Step(int aFrames = 1) {
        for (int i = 0; i < aFrames; ++i) {
            rt.frame(kFrame);
        }
    }
    // Frames until aSeconds of game time have passed (at the current time scale).
    void StepFor(float aSeconds) {
        const double end = rt.time().time + aSeconds;
        while (rt.time().time < end - 1e-6) {
            Step();
        }
    }

    void AddEffect(const std::string& aName) {
        auto tpl = std::make_shared<engine::Template>();
        tpl->name = aName;
        tpl->root = rt.createTemplateObject(aName);
        auto* ps = tpl->root->add<engine::ParticleSystem>();
        ps->playOnAwake = false;
        ps->looping = false;
        ps->duration = 1;
        rt.resources().add<engine::Template>(aName, tpl);
    }
    // A template whose root holds aCount small pieces with meshes.
    void AddPiecesTemplate(const std::string& aName, int aCount) {
        auto tpl = std::make_shared<engine::Template>();
        tpl->name = aName;
        tpl->root = rt.createTemplateObject(aName);
        for (int i = 0; i < aCount; ++i) {
            auto piece = rt.createTemplateObject("Piece" + std::to_string(i + 1));
            piece->add<engine::MeshHolder>()->mesh = engine::Mesh::box(engine::Vec3(0.3f));
            piece->add<engine::MeshRenderer>();
            tpl->root->adoptChild(std::move(piece));
        }
        rt.resources().add<engine::Template>(aName, tpl);
    }
    // Copies of an effect template now in the scene.
    int CountCopies(const std::string& aTemplate) {
        int n = 0;
        for (engine::Object* o : rt.allObjects()) {
            if (o->name() == aTemplate + "(Clone)") {
                ++n;
            }
        }
        return n;
    }

    // A box of aSize with a mesh and a renderer (a visible body of its own).
    engine::Object* MakeBox(const std::string& aName, engine::Vec3 aPosition, engine::Vec3 aSize,
                            engine::Object* aParent = nullptr) {
        engine::Object* o = rt.createObject(aName);
        if (aParent != nullptr) {
            o->setParent(aParent, false);
            o->transform().setLocalPosition(aPosition);
        } else {
            o->transform().setPosition(aPosition);
        }
        o->add<engine::MeshHolder>()->mesh = engine::Mesh::box(aSize);
        o->add<engine::MeshRenderer>();
        return o;
    }

    // The stand-in player car: a 2 x 1 x 4 m box body hovering without gravity.
    StandInCar* MakeCar(engine::Vec3 aPosition) {
        engine::Object* car = rt.createObject("Mustang_Player");
        car->transform().setPosition(aPosition);
        auto* box = car->add<engine::BoxCollider>();
        box->size = engine::Vec3(2, 1, 4);
        auto* body = car->add<engine::RigidBody>();
        body->mass = 1500;
        body->useGravity = false;
        auto* script = car->add<StandInCar>();
        script->setEnabled(false);
        Data::playerCarScript = script;
        return script;
    }
    engine::RigidBody& Body(CarScript* aCar) { return *aCar->object().get<engine::RigidBody>(); }
    // Sends the car off at aVelocity; its velocity before any contact is that.
    void Launch(CarScript* aCar, engine::Vec3 aVelocity) {
        Body(aCar).setVelocity(aVelocity);
        Data::lastPlayerVelocity = aVelocity;
        Data::lastPlayerAngularVelocity = engine::Vec3(0, 2, 0);
    }

    // A hand-placed traffic vehicle of type "Sedan" standing at aPosition.
    TrafficScript* MakeTraffic(engine::Vec3 aPosition) {
        engine::Object* car = rt.createObject("Traffic_Sedan");
        car->transform().setPosition(aPosition);
        car->add<engine::MeshHolder>()->mesh = engine::Mesh::box(engine::Vec3(2, 1.4f, 4.4f));
        car->add<engine::MeshRenderer>();
        auto* script = car->add<TrafficScript>();
        manager().activeTraffic.emplace_back(car);
        return script;
    }
};

} // namespace propstest
