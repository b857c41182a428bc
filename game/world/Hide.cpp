/*
 * Deactivates its object on request; nothing here reactivates it.
 */
#include "game/world/Hide.h"

#include "engine/core/Object.h"

void Hide::HideMe() {
    object().setActive(false);
}
