// MustangScript: the Mustang. Its paint jobs bring their own extras: the
// "American" light trails, dash meshes and stars shown in the air, the gold
// "XformGold" overlay (no damage from contacts) and the "FromHell" fire
// (quad damage at all times, armour 10). Armour, speed and handling upgrades.
#pragma once

#include "engine/core/Handle.h"
#include "game/vehicles/CarScript.h"

class TrailScript;

class MustangScript : public CarScript {
    ENGINE_COMPONENT(MustangScript)
public:
    MustangScript() = default;
    MustangScript(const MustangScript&) = default;

    // Armour, speed and handling upgrades (shared with the ChevyNova).
    static void ApplyHandlingUpgrades(CarData& aCarData);

protected:
    void StartSpecific() override;
    void ApplyUpgradesSpecific() override;
    void UpdateSpecific() override;
    void ExplodeCarSpecific() override;

    engine::Handle<TrailScript> pAmericanTrailScript1;
    engine::Handle<TrailScript> pAmericanTrailScript2;
    engine::Handle<engine::Object> pAmericanDash1;
    engine::Handle<engine::Object> pAmericanDash2;
    engine::Handle<engine::ParticleSystem> pAmericanStarParticles;
    engine::Handle<engine::ParticleSystem> pAmericanPushParticles;
    engine::Handle<engine::Object> pGoldMesh;
    engine::Handle<engine::Object> pFromHellFirePS;
    float pAmericanProgress = 0.0f;
};
