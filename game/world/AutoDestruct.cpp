/*
 * Hands its own object to the runtime for delayed removal on start.
 */
#include "game/world/AutoDestruct.h"

#include "engine/core/Runtime.h"

void AutoDestruct::start() {
    runtime().destroy(&object(), kLifeTime);
}
