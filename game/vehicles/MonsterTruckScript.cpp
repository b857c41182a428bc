/*
 * Turns the vehicle action into a leap and a pound on the landing that follows. ActionSpecific
 * arms pPound and starts the cooldown, UpdateSpecific runs the cooldown down, the contact handlers
 * note body touches, and FixedUpdateSpecific combines all of these to decide when the jump is over
 * and whether it sets off a blast.
 */
#include "game/vehicles/MonsterTruckScript.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "game/camera/CameraShake.h"
#include "game/race/TrackManager.h"
#include "game/vehicles/VehicleResources.h"
#include "game/world/ExplosionManager.h"

using engine::Vec3;

void MonsterTruckScript::ActionSpecific() {
    if (!pHovering || pJumpCooldown > 0) {
        return;
    }
    engine::RigidBody* rb = pRigidBody();
    if (rb == nullptr) {
        return;
    }
    pJumpCooldown = 1;
    // A velocity change ignores mass, so the truck gains 25 units of upward speed however heavy it
    // is.
    rb->addForce(Vec3(0, 25, 0), engine::ForceMode::VelocityChange);
    pPound = true;
    ++actionsUsed;
    PlaySound("MonsterTruckJump_SFX");
}

void MonsterTruckScript::onContactBegin(const engine::Contact& aContact) {
    CarScript::onContactBegin(aContact);
    pTouched = true;
}

void MonsterTruckScript::onContactPersist(const engine::Contact& aContact) {
    CarScript::onContactPersist(aContact);
    pTouched = true;
}

void MonsterTruckScript::UpdateSpecific() {
    if (pJumpCooldown > 0) {
        pJumpCooldown -= runtime().deltaTime();
    }
}

void MonsterTruckScript::FixedUpdateSpecific() {
    // The cooldown starts at 1, so no landing is looked for during the first half second. Without
    // this wait, the ground the truck is just leaving could still count as hovering and set off
    // the pound at once.
    if (!pPound || pJumpCooldown > 0.5f) {
        return;
    }
    const engine::Transform& t = object().transform();
    const bool tilted = engine::angle(t.up(), Vec3(0, 1, 0)) >= 45.0f;
    // Down on its side or roof the springs may not reach the road: the body's touch
    // counts as the landing, and it pounds nothing (a new jump is needed).
    const bool touched = pTouched;
    pTouched = false;
    // Upright, only pHovering ends the jump; tilted by 45 degrees or more, a body touch ends it
    // too.
    if (!pHovering && !(tilted && touched)) {
        return;
    }
    pPound = false;
    if (tilted) {
        return;
    }
    engine::Runtime& rt = runtime();
    const Vec3 at = t.position();
    engine::Object* dust = vehicleres::Spawn(rt, "DetonatorShockwave3_PS");
    dust->transform().setPosition(at + Vec3(0, 0.75f, 0));
    engine::ParticleSystem& ps = vehicleres::ParticlesOf(*dust, "DetonatorShockwave3_PS");
    ps.startSize = 9;
    ps.play();
    rt.destroy(dust, ps.duration);
    // The track's own explosion manager comes first and the current one is the fallback; with
    // neither, the blast is left out but the dust, shake and sound still happen.
    ExplosionManager* blasts = pTrackManager && pTrackManager->explosionManager
                                   ? pTrackManager->explosionManager.get()
                                   : ExplosionManager::Current();
    if (blasts != nullptr) {
        TrackActionBlast(blasts->AddExplosionNoShockwaveNoDecal(at, 7.5f));
    }
    pAddCameraShake(CameraShake(0.5f, 1.5f, 0.25f));
    PlaySound("MonsterTruckPound_SFX");
}
