/*
 * Turns each request for a blast into an object carrying an ExplosionScript. The public Add
 * variants only choose the object and the flags, and all of them end in pStart, which attaches the
 * script, links it to this manager and starts it. A blast reaches the traffic and prop lists
 * through that link, so the manager keeps handles to its blasts and cuts the links in its
 * destructor.
 */
#include "game/world/ExplosionManager.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "game/world/ExplosionScript.h"

namespace {
// Blasts start a little above the point they are given, so a blast set off on
// the road still finds the road below it for its decal.
constexpr float kRaise = 0.2f; // m
} // namespace

ExplosionManager::ExplosionManager(engine::Runtime& aRuntime, const ObjectList& anActiveTraffic,
                                   const ObjectList& aDestructibles)
    : pRuntime(aRuntime), pActiveTraffic(anActiveTraffic), pDestructibles(aDestructibles) {
    // A group at the origin adds no offset to the decals parented under it.
    engine::Object* decals = pRuntime.createObject("Decals");
    decals->transform().setPosition(engine::Vec3(0));
    pDecalGroup = decals;
    pCurrent = this;
}

ExplosionManager::~ExplosionManager() {
    // A newer manager may already have taken over pCurrent; its pointer must survive the end of
    // this one.
    if (pCurrent == this) {
        pCurrent = nullptr;
    }
    // Blasts still running outlive their factory: they stop breaking props.
    for (const auto& handle : pBlasts) {
        // The handle of a finished blast yields null. A running blast still hits the vehicles it
        // picked at its start, because it holds its own list of them.
        if (ExplosionScript* blast = handle.get()) {
            blast->pManager = nullptr;
        }
    }
}

ExplosionManager* ExplosionManager::Current() {
    return pCurrent;
}

ExplosionScript* ExplosionManager::AddExplosion(engine::Vec3 aPosition, float aRadius) {
    return AddExplosion(aPosition, aRadius, nullptr);
}

ExplosionScript* ExplosionManager::AddExplosion(engine::Vec3 aPosition, float aRadius,
                                                engine::Object* aTrafficCar) {
    engine::Object* blast = nullptr;
    auto shockwave = pRuntime.resources().load<engine::Template>("Shockwave");
    // A template without a root counts as missing too.
    if (shockwave && shockwave->root) {
        blast = pRuntime.instantiate(*shockwave->root);
    } else {
        // The blast still goes off, only unseen.
        engine::log::error("Resource not found: Shockwave");
        blast = pEmptyBlastObject();
    }
    return pStart(blast, aPosition, aRadius, aTrafficCar, true, false);
}

ExplosionScript* ExplosionManager::AddNukeExplosion(engine::Vec3 aPosition, float aRadius) {
    return pStart(pEmptyBlastObject(), aPosition, aRadius, nullptr, false, true);
}

ExplosionScript* ExplosionManager::AddExplosionNoShockwave(engine::Vec3 aPosition, float aRadius) {
    return AddExplosionNoShockwave(aPosition, aRadius, nullptr, true);
}

ExplosionScript* ExplosionManager::AddExplosionNoShockwave(engine::Vec3 aPosition, float aRadius,
                                                           engine::Object* aTrafficCar,
                                                           bool aLeaveDecal) {
    return pStart(pEmptyBlastObject(), aPosition, aRadius, aTrafficCar, aLeaveDecal, false);
}

ExplosionScript* ExplosionManager::AddExplosionNoShockwaveNoDecal(engine::Vec3 aPosition,
                                                                  float aRadius) {
    return AddExplosionNoShockwave(aPosition, aRadius, nullptr, false);
}

engine::Object* ExplosionManager::pEmptyBlastObject() {
    return pRuntime.createObject("ShockwaveEmpty");
}

ExplosionScript* ExplosionManager::pStart(engine::Object* aBlastObject, engine::Vec3 aPosition,
                                          float aRadius, engine::Object* aTrafficCar,
                                          bool aLeaveDecal, bool aNuke) {
    ExplosionScript* blast = aBlastObject->add<ExplosionScript>();
    // The link must be set before init, which gathers the candidate vehicles through it; with a
    // null manager the blast would find none.
    blast->pManager = this;
    blast->isNuke = aNuke;
    blast->init(aPosition + engine::Vec3(0, kRaise, 0), aRadius, aTrafficCar, aLeaveDecal,
                pDecalGroup.get());
    ++pBlastCount;
    // Forget finished blasts now and then, so a long chain keeps the list short.
    if (pBlasts.size() >= 64) {
        // If all 64 are still running nothing is removed, the list grows past 64 and each later
        // blast sweeps again until some have ended.
        std::erase_if(pBlasts, [](const auto& h) { return h.get() == nullptr; });
    }
    pBlasts.emplace_back(blast);
    return blast;
}
