#include "game/GameBehaviours.h"

void RegisterGameBehaviours() {}
