/*
 * Gives the bus a half-second forward dash with a one-second cooldown. ActionSpecific starts both
 * timers and spawns the streaks, FixedUpdateSpecific pushes the body, and UpdateSpecific runs the
 * timers, credits wrecks to the dash and shapes the streaks and camera effect. Timing out, losing
 * the hover and exploding all end the dash through DisableDashEffect.
 */
#include "game/vehicles/SchoolbusScript.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/physics/RigidBody.h"
#include "game/camera/CameraScript.h"
#include "game/core/Data.h"
#include "game/progression/ScoreEntry.h"
#include "game/race/TrackManager.h"
#include "game/vehicles/VehicleResources.h"

using engine::Vec3;

float SchoolbusScript::DashForceShare(float aSpeed) {
    if (aSpeed <= 60.0f) {
        return 1.0f;
    }
    if (aSpeed < 90.0f) {
        // Fades the push out linearly between 60 and 90: at 75 the share is 15 * 0.0333, about one
        // half.
        return (90.0f - aSpeed) * 0.0333f;
    }
    return 0.0f;
}

void SchoolbusScript::StartSpecific() {
    if (pTrackManager) {
        pCameraScript = pTrackManager->cameraScript;
    }
}

void SchoolbusScript::ActionSpecific() {
    if (!pHovering || pPushCooldown > 0) {
        return;
    }
    pPushCooldown = 1;
    pPushForceTime = 0.5f;
    ++actionsUsed;
    // Minus one means no count has been taken yet, so the first update of the dash only records
    // the total and earlier wrecks are not credited to it.
    pWreckedAtDash = -1;
    PlaySound("SchoolbusPush_SFX");
    if (engine::Object* old = pSchoolBusDash.get()) {
        runtime().destroy(old);
    }
    engine::Object* dash = vehicleres::SpawnUnder(runtime(), "SchoolbusDash", object(), Vec3(0));
    pSchoolBusDash = dash;
    pSchoolbusDash1 = dash->findChild("SchoolbusDash1");
    pSchoolbusDash2 = dash->findChild("SchoolbusDash2");
}

void SchoolbusScript::FixedUpdateSpecific() {
    if (pPushForceTime <= 0) {
        return;
    }
    if (!pHovering) {
        DisableDashEffect();
        return;
    }
    engine::RigidBody* rb = pRigidBody();
    if (rb == nullptr) {
        return;
    }
    const float share = DashForceShare(engine::length(rb->velocity()));
    if (share > 0) {
        // Multiplying by the mass makes the acceleration 250 * share for a bus of any weight,
        // along its own forward axis.
        rb->addRelativeForce(Vec3(0, 0, rb->mass * 250.0f * share));
    }
}

void SchoolbusScript::UpdateSpecific() {
    const float dt = runtime().deltaTime();
    if (pPushCooldown > 0) {
        pPushCooldown -= dt;
    }
    if (pPushForceTime > 0) {
        // What the bus wrecks while it dashes is the dash's doing.
        const int wrecked = static_cast<int>(Data::destroyedTrafficList.size() +
                                             Data::destroyedDestructiblesList.size());
        // Only the increase since the previous update is added: a total going from 3 to 5 credits
        // two wrecks.
        if (pWreckedAtDash >= 0 && wrecked > pWreckedAtDash) {
            actionWrecks += wrecked - pWreckedAtDash;
        }
        pWreckedAtDash = wrecked;
        pPushForceTime -= dt;
        if (pPushForceTime <= 0) {
            DisableDashEffect();
            return;
        }
        // A hump from 0 to 1 and back over the half second.
        const float x = 2 * pPushForceTime - 0.5f;
        // As the time left falls from 0.5 to 0, x runs from 0.5 to -0.5. Halfway, at 0.25 s, x is
        // 0 and b is 1, which stretches the streaks to 1.5; at either end b is 0 and they are 0.5
        // long.
        const float b = 1 - 4 * x * x;
        for (engine::Object* streak : {pSchoolbusDash1.get(), pSchoolbusDash2.get()}) {
            if (streak) {
                streak->transform().setLocalScale(Vec3(1, 1, b + 0.5f));
            }
        }
        if (CameraScript* camera = pCameraScript.get()) {
            camera->busDashEffectTime = b;
        }
    }
}

// Can be called with no dash running, as ExplodeCarSpecific may do, because the dash and camera
// handles are checked first.
void SchoolbusScript::DisableDashEffect() {
    if (engine::Object* dash = pSchoolBusDash.get()) {
        runtime().destroy(dash);
    }
    pSchoolBusDash = nullptr;
    pSchoolbusDash1 = nullptr;
    pSchoolbusDash2 = nullptr;
    if (CameraScript* camera = pCameraScript.get()) {
        camera->busDashEffectTime = -1;
    }
    // A negative time stops both the push in FixedUpdateSpecific and the dash work in
    // UpdateSpecific; the cooldown is left to run on.
    pPushForceTime = -1;
}

void SchoolbusScript::ExplodeCarSpecific() {
    DisableDashEffect();
}
