// ExplosionScript: one blast, an expanding sphere that lives for half a second
// of game time. It wrecks the traffic vehicles it reaches (each at most once,
// never the one that set it off) and throws them away from its centre, and it
// breaks the props it reaches. The candidate vehicles are those within seven
// radii when the blast starts. Removes its object when done; its decal stays.
// Made only by ExplosionManager.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

#include <vector>

namespace engine {
class Object;
}

class ExplosionManager;

class ExplosionScript : public engine::Behaviour {
    ENGINE_COMPONENT(ExplosionScript)
public:
    bool isNuke = false; // the nuclear detonation: throws 3.5 times as hard

    // Starts the blast: places it, leaves the scorch decal under aGroup (a ray
    // down onto the default layer) and picks the vehicles it may reach.
    void init(engine::Vec3 aPosition, float aRadius, engine::Object* aTrafficCar, bool aLeaveDecal,
              engine::Object* aGroup);

    void update() override;

    // Read-only views for tests.
    float progress() const { return pProgress; }
    float finalRadius() const { return pFinalRadius; }
    // The blast's reach this frame: twice the current radius, m.
    float reach() const { return 2.0f * pRadius; }
    size_t carsToCheck() const { return pCarsToCheck.size(); }

private:
    friend class ExplosionManager;

    void pHitTraffic(float aRadius);
    void pHitProps(float aRadius);

    ExplosionManager* pManager = nullptr; // cleared when the manager goes first
    float pProgress = 0;                  // 0 at the start, 1 after 0.5 s of game time
    float pFinalRadius = 2;               // R, m
    float pRadius = 0;                    // current radius r, m
    engine::Handle<engine::Object> pTrafficCar;
    std::vector<engine::Handle<engine::Object>> pCarsToCheck;
};
