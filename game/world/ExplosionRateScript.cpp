/*
 * Matches a particle system's rate to the speed of another object's body while a real-time
 * countdown runs. Switching looping off at the end also marks the effect as done: update then
 * returns early, so the delayed destroy is requested once.
 */
#include "game/world/ExplosionRateScript.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"

#include <algorithm>

namespace {
float pRealStep(const engine::Runtime& aRuntime) {
    const engine::Time& t = aRuntime.time();
    // Undoes slow motion: 0.01 s at scale 0.5 counts as 0.02 s.
    return t.frameTimeScale > 0 ? t.deltaTime / t.frameTimeScale : t.realDeltaTime;
}
} // namespace

void ExplosionRateScript::awake() {
    engine::ParticleSystem* ps = object().get<engine::ParticleSystem>();
    if (ps == nullptr) {
        throw GameError("Error, no particle system is attached in game object " + object().name());
    }
    pParticleSystem = ps;
}

void ExplosionRateScript::update() {
    engine::ParticleSystem* ps = pParticleSystem.get();
    if (Data::pause || ps == nullptr || !ps->looping) {
        return;
    }
    float speed = 0;
    if (engine::Object* rider = attachedObject.get()) {
        if (const auto* body = rider->get<engine::RigidBody>()) {
            speed = engine::length(body->velocity());
        }
    }
    // A speed of 72 gives 72 particles a second and 130 gives 100. Without an object or body the
    // speed stays 0, which gives 50.
    ps->rateOverTime = std::clamp(speed, kMinRate, kMaxRate);
    duration -= pRealStep(runtime());
    if (duration < 0) {
        ps->looping = false;
        runtime().destroy(&object(),
                          Data::Shared.at("Misc")->d().at("ParticleSysDestroyTime")->f());
    }
}
