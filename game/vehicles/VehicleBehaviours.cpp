#include "game/vehicles/VehicleBehaviours.h"

void RegisterVehicleBehaviours() {}
