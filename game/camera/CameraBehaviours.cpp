#include "game/camera/CameraBehaviours.h"

void RegisterCameraBehaviours() {}
