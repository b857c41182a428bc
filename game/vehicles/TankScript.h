// TankScript: the tank. Its cannon and scrolling tracks come with the vehicle actions; until then
// it drives as a plain car.
#pragma once

#include "game/vehicles/CarScript.h"

class TankScript : public CarScript {
    ENGINE_COMPONENT(TankScript)
public:
    TankScript() = default;
    TankScript(const TankScript&) = default;
};
