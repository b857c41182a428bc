#include "game/core/Scripts.h"

void Scripts::Init() {
    // The score and medal managers (and the level recomputation on loaded
    // progress) join here once they exist.
}
