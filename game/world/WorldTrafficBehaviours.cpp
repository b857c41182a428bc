/*
 * Ties the traffic, fire, blast and flash behaviours to the text names the component registry
 * knows them by, and lists which of their operations and fields can be reached by name. The
 * strings are a contract with the data that uses them: renaming a C++ member leaves its string
 * valid, while changing a string cuts off data written with the old one.
 */
#include "game/world/WorldTrafficBehaviours.h"

#include "engine/core/Registry.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "game/world/ExplosionLightScript.h"
#include "game/world/ExplosionRateScript.h"
#include "game/world/ExplosionScript.h"
#include "game/world/FlashScript.h"
#include "game/world/TrafficFireScript.h"
#include "game/world/TrafficScript.h"

void RegisterTrafficBehaviours() {
    auto& r = engine::Registry::instance();
    // StartDriving and ExplodeByBuildingExplosion, among others, get no name here and stay
    // reachable through C++ calls.
    r.add<TrafficScript>("TrafficScript")
        .operation("StopDriving", &TrafficScript::StopDriving)
        .operation("Explode", &TrafficScript::Explode)
        .operation("SpawnCoins", &TrafficScript::SpawnCoins)
        .operation("StopSounds", &TrafficScript::StopSounds);
    r.add<TrafficFireScript>("TrafficFireScript");
    r.add<ExplosionScript>("ExplosionScript").field("isNuke", &ExplosionScript::isNuke);
    r.add<ExplosionLightScript>("ExplosionLightScript");
    r.add<ExplosionRateScript>("ExplosionRateScript")
        .field("attachedObject", &ExplosionRateScript::attachedObject)
        .field("duration", &ExplosionRateScript::duration);
    r.add<FlashScript>("FlashScript")
        .field("fadeTime", &FlashScript::fadeTime)
        .field("blackTime", &FlashScript::blackTime)
        .field("alphaFadeValue", &FlashScript::alphaFadeValue)
        .field("blackFadeValue", &FlashScript::blackFadeValue)
        .field("filterTexture", &FlashScript::filterTexture);
}
