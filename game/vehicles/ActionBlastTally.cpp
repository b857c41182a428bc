/*
 * Counts the traffic and props wrecked by explosions. Track notes which intact targets stand in
 * reach when a blast is registered, and CountFinished later checks those same targets once the
 * blast has ended. Each entry is dropped as it is counted, so a blast adds to just one call's
 * result.
 */
#include "game/vehicles/ActionBlastTally.h"

#include "engine/core/Object.h"
#include "game/world/DestructibleScript.h"
#include "game/world/ExplosionScript.h"
#include "game/world/TrafficScript.h"

void ActionBlastTally::Track(ExplosionScript& aBlast, const ObjectList& aTraffic,
                             const ObjectList& aProps) {
    pActionBlast entry;
    entry.blast = &aBlast;
    const engine::Vec3 at = aBlast.transform().position();
    // What stands within the blast's full reach now (it grows to twice its radius).
    const float reach = 2.0f * aBlast.finalRadius();
    for (const auto& handle : aTraffic) {
        engine::Object* o = handle.get();
        auto* traffic = o ? o->get<TrafficScript>() : nullptr;
        // Targets already destroyed are left out, so the blast gets no credit for them. Comparing
        // squares avoids a root: a final radius of 5 gives a reach of 10, tested against 100.
        if (traffic && !traffic->isDestroyed() &&
            engine::sqrLength(o->transform().position() - at) < reach * reach) {
            entry.traffic.push_back(o);
        }
    }
    for (const auto& handle : aProps) {
        engine::Object* o = handle.get();
        auto* prop = o ? o->get<DestructibleScript>() : nullptr;
        if (prop && !prop->isBroken() &&
            engine::sqrLength(o->transform().position() - at) < reach * reach) {
            entry.props.push_back(o);
        }
    }
    pActionBlasts.push_back(std::move(entry));
}

int ActionBlastTally::CountFinished() {
    int wrecked = 0;
    // Walks backwards because erase shifts only the entries after i, which have been visited
    // already.
    for (size_t i = pActionBlasts.size(); i-- > 0;) {
        pActionBlast& entry = pActionBlasts[i];
        ExplosionScript* blast = entry.blast.get();
        // A blast whose object is gone counts as finished, just like one at full progress.
        if (blast != nullptr && blast->progress() < 1.0f) {
            continue;
        }
        for (const auto& handle : entry.traffic) {
            engine::Object* o = handle.get();
            auto* traffic = o ? o->get<TrafficScript>() : nullptr;
            // A target removed from the world since Track counts as wrecked too, as its handle is
            // now empty.
            if (o == nullptr || (traffic && traffic->isDestroyed())) {
                ++wrecked;
            }
        }
        for (const auto& handle : entry.props) {
            engine::Object* o = handle.get();
            auto* prop = o ? o->get<DestructibleScript>() : nullptr;
            if (o == nullptr || (prop && prop->isBroken())) {
                ++wrecked;
            }
        }
        pActionBlasts.erase(pActionBlasts.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return wrecked;
}
