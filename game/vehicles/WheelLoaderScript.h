// WheelLoaderScript: the wheel loader. Its arm and scoop come with the vehicle actions; until then
// it drives as a plain car.
#pragma once

#include "game/vehicles/CarScript.h"

class WheelLoaderScript : public CarScript {
    ENGINE_COMPONENT(WheelLoaderScript)
public:
    WheelLoaderScript() = default;
    WheelLoaderScript(const WheelLoaderScript&) = default;
};
