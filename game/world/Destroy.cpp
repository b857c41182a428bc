/*
 * Asks the runtime to remove the owning object, with or without kDelay.
 */
#include "game/world/Destroy.h"

#include "engine/core/Runtime.h"

void Destroy::DestroyMe() {
    runtime().destroy(&object());
}

void Destroy::DestroyMeDelayed() {
    runtime().destroy(&object(), kDelay);
}
