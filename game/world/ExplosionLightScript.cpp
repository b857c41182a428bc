/*
 * Keeps a point light hovering over a moving object. awake finds or adds the light, so it has to
 * run before Init for the range to reach it. lateUpdate then re-places the light, gives its range
 * fresh noise and counts the duration down to the destroy. If the followed object vanishes, the
 * light stays where it was and still runs out.
 */
#include "game/world/ExplosionLightScript.h"

#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/render/Light.h"
#include "game/core/Data.h"

namespace {
const engine::Vec3 kAbove(0, 5, 0);

// This frame's step in real seconds: the scaled step undone.
float pRealStep(const engine::Runtime& aRuntime) {
    // A step of 0.005 s at scale 0.25 counts as 0.02 s; a scale of 0 cannot be divided by.
    const engine::Time& t = aRuntime.time();
    return t.frameTimeScale > 0 ? t.deltaTime / t.frameTimeScale : t.realDeltaTime;
}
} // namespace

void ExplosionLightScript::awake() {
    engine::Light* light = object().get<engine::Light>();
    if (light == nullptr) {
        light = object().add<engine::Light>();
    }
    light->type = engine::Light::Type::Point;
    light->color = engine::Color(1, 0.8f, 0.2f, 1);
    light->intensity = 3;
    pLightComponent = light;
}

void ExplosionLightScript::Init(engine::Object* aObjectToFollow, float aDuration, float aRange) {
    pObjectToFollow = aObjectToFollow;
    pRange = aRange;
    if (engine::Light* light = pLightComponent.get()) {
        light->range = aRange;
    }
    transform().translate(kAbove);
    pDuration = aDuration;
}

void ExplosionLightScript::lateUpdate() {
    if (Data::pause) {
        return;
    }
    if (engine::Object* followed = pObjectToFollow.get()) {
        transform().setPosition(followed->transform().position() + kAbove);
    }
    if (engine::Light* light = pLightComponent.get()) {
        // A range of 10 flickers between 9 and 12; with 0.25 s left it is cut to a quarter.
        float range = pRange + engine::Random::global().range(-1, 2);
        if (pDuration < 1) {
            range *= pDuration;
        }
        light->range = range;
    }
    pDuration -= pRealStep(runtime());
    if (pDuration < 0) {
        runtime().destroy(&object());
    }
}
