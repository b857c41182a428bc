// ExplosionManager: the blast factory of one track. Every variant starts a
// half-second blast (ExplosionScript) at a world position raised by 0.2 m: with
// the visible "Shockwave" or on an empty "ShockwaveEmpty", with or without a
// scorch decal (grouped under "Decals"), optionally ignoring the traffic
// vehicle that set it off, or as the stronger nuclear blast. Blasts read the
// run manager's traffic and prop lists, which the manager is given when made.
// A plain object owned by the run manager; not the blast itself.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

#include <vector>

namespace engine {
class Object;
class Runtime;
} // namespace engine

class ExplosionScript;

class ExplosionManager {
public:
    using ObjectList = std::vector<engine::Handle<engine::Object>>;

    // The lists are the run manager's `activeTraffic` and `destructibles`; they
    // must outlive the manager. Creates the empty "Decals" group at the origin.
    ExplosionManager(engine::Runtime& aRuntime, const ObjectList& anActiveTraffic,
                     const ObjectList& aDestructibles);
    ~ExplosionManager();
    ExplosionManager(const ExplosionManager&) = delete;
    ExplosionManager& operator=(const ExplosionManager&) = delete;

    // The blast factory of the track being played (the latest one made and not
    // yet gone); null between tracks. Traffic wrecks set off their blasts here.
    static ExplosionManager* Current();

    // Each returns the new blast (the run's callers may ignore it).
    ExplosionScript* AddExplosion(engine::Vec3 aPosition, float aRadius);
    ExplosionScript* AddExplosion(engine::Vec3 aPosition, float aRadius,
                                  engine::Object* aTrafficCar);
    ExplosionScript* AddNukeExplosion(engine::Vec3 aPosition, float aRadius);
    ExplosionScript* AddExplosionNoShockwave(engine::Vec3 aPosition, float aRadius);
    ExplosionScript* AddExplosionNoShockwave(engine::Vec3 aPosition, float aRadius,
                                             engine::Object* aTrafficCar, bool aLeaveDecal);
    ExplosionScript* AddExplosionNoShockwaveNoDecal(engine::Vec3 aPosition, float aRadius);
    void Update() {}

    const ObjectList& activeTraffic() const { return pActiveTraffic; }
    const ObjectList& destructibles() const { return pDestructibles; }
    engine::Object* decalGroup() const { return pDecalGroup.get(); }
    // Blasts started since the manager was made (the run report and the benchmark).
    int blastCount() const { return pBlastCount; }

private:
    ExplosionScript* pStart(engine::Object* aBlastObject, engine::Vec3 aPosition, float aRadius,
                            engine::Object* aTrafficCar, bool aLeaveDecal, bool aNuke);
    engine::Object* pEmptyBlastObject();

    engine::Runtime& pRuntime;
    const ObjectList& pActiveTraffic;
    const ObjectList& pDestructibles;
    engine::Handle<engine::Object> pDecalGroup;           // "Decals"
    std::vector<engine::Handle<ExplosionScript>> pBlasts; // started, maybe finished
    int pBlastCount = 0;

    inline static ExplosionManager* pCurrent = nullptr;
};
