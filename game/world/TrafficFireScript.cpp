/*
 * Spawns a fire, carries it along with the wreck and lets both effect and behaviour expire
 * together.
 */
#include "game/world/TrafficFireScript.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"

namespace {
const engine::Vec3 kAbove(0, 1, 0);
}

void TrafficFireScript::awake() {
    auto templ = runtime().resources().load<engine::Template>("CarFire_PS");
    if (templ && templ->root) {
        // The fire is not made a child of the wreck, so it stays upright when the wreck rolls;
        // update has to move it.
        engine::Object* fire = runtime().instantiate(*templ->root, transform().position() + kAbove,
                                                     engine::identityQuat());
        pPS = fire;
        runtime().destroy(fire, kBurnTime);
    } else {
        engine::log::error("Resource not found: CarFire_PS");
    }
    // Also requested when the template is missing, so no idle behaviour remains.
    runtime().destroy(this, kBurnTime);
}

void TrafficFireScript::update() {
    if (engine::Object* fire = pPS.get()) {
        fire->transform().setPosition(transform().position() + kAbove);
    }
}
