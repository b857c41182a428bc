// ExplosionRateScript: a burst effect whose emission follows the speed of the
// object it rides on (the wreck's flying parts), between 50 and 100 particles
// a second. After its duration (real seconds) it stops looping and removes its
// object once the last particles have had "Misc"/"ParticleSysDestroyTime" to fade.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Object;
class ParticleSystem;
} // namespace engine

class ExplosionRateScript : public engine::Behaviour {
    ENGINE_COMPONENT(ExplosionRateScript)
public:
    static constexpr float kMinRate = 50;  // particles per second
    static constexpr float kMaxRate = 100; // particles per second

    engine::Handle<engine::Object> attachedObject; // its body's speed drives the emission
    float duration = 1;                            // real seconds left

    // Raises GameError when the object has no particle system.
    void awake() override;
    void update() override;

private:
    engine::Handle<engine::ParticleSystem> pParticleSystem;
};
