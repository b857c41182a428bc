// MonsterTruckScript: the monster truck. Its jump and ground pound come with the vehicle actions;
// until then it drives as a plain car.
#pragma once

#include "game/vehicles/CarScript.h"

class MonsterTruckScript : public CarScript {
    ENGINE_COMPONENT(MonsterTruckScript)
public:
    MonsterTruckScript() = default;
    MonsterTruckScript(const MonsterTruckScript&) = default;
};
