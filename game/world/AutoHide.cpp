/*
 * Queues a one-shot callback on start that deactivates the object.
 */
#include "game/world/AutoHide.h"

#include "engine/core/Object.h"

void AutoHide::start() {
    if (time == 0.0f) {
        time = 2.0f;
    }
    // The callback captures the object pointer, not this component.
    engine::Object* target = &object();
    callAfter(time, [target] { target->setActive(false); });
}
