/*
 * Turns the plane's rudders with the steering, lets it hop off the ground on its action, and blows
 * up an engine that has come off and is destroyed. StartSpecific stores the rudders and their rest
 * rotations, from which UpdateSpecific poses them. ActionSpecific only starts two timers and the
 * engine effects: UpdateSpecific runs the timers down, and FixedUpdateSpecific pushes the plane up
 * while the lift timer is above zero. pHovering, set by the base class, means that the wheels have
 * ground under them; it gates both the hop and the roll levelling.
 */
#include "game/vehicles/BoeingScript.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/CarData.h"
#include "game/core/Scripts.h"
#include "game/race/TrackManager.h"
#include "game/race/TrackScript.h"
#include "game/vehicles/VehicleResources.h"
#include "game/world/ExplosionManager.h"

#include <algorithm>

using engine::Vec3;

namespace {
const Vec3 kWorldUp(0, 1, 0);
} // namespace

// A standing plane gets a fifth of the lift and half speed gives 0.7; from 0.8 of the top speed
// the sum is cut to 1. Reversing at 0.2 or faster gives none.
float BoeingScript::GlideLiftShare(float aSpeedPerc) {
    return std::clamp(aSpeedPerc + 0.2f, 0.0f, 1.0f);
}

void BoeingScript::StartSpecific() {
    engine::Object& plane = object();
    pTailRudder = plane.findPath("BoeingDebris07/BoeingDebris05/BoeingRudderRear");
    pRudderLeft = plane.findPath("BoeingDebris13/BoeingDebris16/BoeingRudderLeft");
    pRudderRight = plane.findPath("BoeingDebris14/BoeingDebris15/BoeingRudderRight");
    if (engine::Object* r = pTailRudder.get()) {
        pTailRudderQuat = r->transform().localRotation();
    }
    if (engine::Object* r = pRudderLeft.get()) {
        pRudderLeftQuat = r->transform().localRotation();
    }
    if (engine::Object* r = pRudderRight.get()) {
        pRudderRightQuat = r->transform().localRotation();
    }
    // A squared distance, so 10 units. It replaces the value that pTakeSettings derives from the
    // body's width, which works because start() calls StartSpecific later.
    pickUpRangeSqr = 100;
}

void BoeingScript::UpdateSpecific() {
    const float w = pVehicleWheelTurn;
    const struct {
        engine::Object* rudder;
        engine::Quat rest;
        Vec3 axis;
        float degrees;
    } rudders[] = {{pTailRudder.get(), pTailRudderQuat, Vec3(0, 1, 0), -15 * w},
                   {pRudderLeft.get(), pRudderLeftQuat, Vec3(1, 0, 0), 30 * w},
                   {pRudderRight.get(), pRudderRightQuat, Vec3(1, 0, 0), -30 * w}};
    for (const auto& r : rudders) {
        // A rudder that came off with its wing is left alone.
        if (r.rudder != nullptr && r.rudder->parent() != nullptr &&
            r.rudder->parent()->get<engine::RigidBody>() == nullptr) {
            // Built on the rest rotation every time, so the turn does not add up over frames: at w
            // = 0.5 the left rudder stands 15 degrees from rest.
            r.rudder->transform().setLocalRotation(r.rest * engine::angleAxis(r.degrees, r.axis));
        }
    }
    const float dt = runtime().deltaTime();
    if (pGlideCooldown > 0) {
        pGlideCooldown -= dt;
    }
    if (pPushForceTime > 0) {
        pPushForceTime -= dt;
    }
}

void BoeingScript::ActionSpecific() {
    if (!pHovering || pGlideCooldown > 0) {
        return;
    }
    // The cooldown of 1 s outlasts the 0.2 s of lift, so two hops cannot overlap.
    pGlideCooldown = 1;
    pPushForceTime = 0.2f;
    ++actionsUsed;
    PlaySound("BoeingGlide_SFX");
    engine::Runtime& rt = runtime();
    for (const char* name : {"BoeingDebris02", "BoeingDebris03"}) {
        engine::Object* engineObject = object().findChild(name);
        if (engineObject == nullptr) {
            continue;
        }
        engine::Object* burst = vehicleres::Spawn(rt, "BoeingEngineGlide_PS");
        burst->transform().setPositionAndRotation(engineObject->transform().position(),
                                                  engineObject->transform().rotation());
        burst->setParent(engineObject, true);
        engine::ParticleSystem& ps = vehicleres::ParticlesOf(*burst, "BoeingEngineGlide_PS");
        ps.play();
        pGlideEffectDuration = ps.duration;
        rt.destroy(burst, 2 * ps.duration);
    }
}

void BoeingScript::FixedUpdateSpecific() {
    engine::RigidBody* rb = pRigidBody();
    if (rb == nullptr) {
        return;
    }
    const engine::Transform& t = object().transform();
    if (pHovering && engine::angle(t.up(), kWorldUp) < 30.0f) {
        const Vec3 f = t.forward();
        // The cross product along the nose is the sine of the roll, so pitch brings no torque. A
        // pure roll of 20 degrees gives about 17 x mass against it.
        rb->addTorque(f * (engine::dot(engine::cross(kWorldUp, t.up()), f) * rb->mass * -50.0f));
    }
    if (pPushForceTime > 0) {
        const float perc = carData ? carData->currentSpeedPerc : 0.0f;
        // Pushes along the world's up, not the plane's: at half speed the force is 0.7 x 210 = 147
        // x mass.
        rb->addForce(Vec3(0, rb->mass * 210.0f * GlideLiftShare(perc), 0));
    }
}

void BoeingEngineScript::onDestroy() {
    // Only an engine that has come off and is then destroyed during the run: not
    // the plane going with its scene, nor one still on the plane.
    engine::Object& self = object();
    engine::Object* top = self.root();
    if (self.get<engine::RigidBody>() == nullptr || (top != &self && top->destroyRequested())) {
        return;
    }
    TrackScript* flow = Scripts::trackScript;
    ExplosionManager* blasts = ExplosionManager::Current();
    if (flow == nullptr || !flow->trackManager || blasts == nullptr) {
        return;
    }
    blasts->AddExplosion(self.transform().position(), 10.0f);
}
