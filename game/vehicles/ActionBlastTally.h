// ActionBlastTally: counts what the blasts of a vehicle's action wreck (the
// truck's pound, the tank's shells). When a blast goes off it notes the whole
// traffic and props within its full reach; once the blast has run its course,
// each of those now wrecked, broken or gone counts once, for the run report.
#pragma once

#include "engine/core/Handle.h"

#include <vector>

namespace engine {
class Object;
}

class ExplosionScript;

class ActionBlastTally {
public:
    using ObjectList = std::vector<engine::Handle<engine::Object>>;

    // Notes aBlast and what of aTraffic and aProps stands within its reach now.
    void Track(ExplosionScript& aBlast, const ObjectList& aTraffic, const ObjectList& aProps);
    // What the blasts that have run their course wrecked; those blasts are forgotten.
    int CountFinished();

private:
    struct pActionBlast {
        engine::Handle<ExplosionScript> blast;
        ObjectList traffic;
        ObjectList props;
    };
    std::vector<pActionBlast> pActionBlasts;
};
