// ExplosionLightScript: the flickering orange light over the player's wreck.
// It follows its object 5 m up, flickers its range, dims over its last second
// and removes its object when its time is up. Counts real seconds, so slow
// motion does not stretch it; stands still while the game is paused.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Object;
class Light;
} // namespace engine

class ExplosionLightScript : public engine::Behaviour {
    ENGINE_COMPONENT(ExplosionLightScript)
public:
    void awake() override;
    // aDuration in real seconds, aRange in m.
    void Init(engine::Object* aObjectToFollow, float aDuration, float aRange);
    void lateUpdate() override;

    engine::Light* light() const { return pLightComponent.get(); }
    float duration() const { return pDuration; }

private:
    engine::Handle<engine::Object> pObjectToFollow;
    engine::Handle<engine::Light> pLightComponent;
    float pRange = 10;   // m
    float pDuration = 1; // real seconds left
};
