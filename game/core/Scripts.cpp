#include "game/core/Scripts.h"

void Scripts::Init() {
    scoreManager = std::make_unique<ScoreManager>();
    // The medal manager (and the level recomputation on loaded progress)
    // join here once they exist.
}
