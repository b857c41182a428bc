#include "game/race/RaceBehaviours.h"

void RegisterRaceBehaviours() {}
