// SchoolbusScript: the school bus. Its forward dash comes with the vehicle actions; until then it
// drives as a plain car.
#pragma once

#include "game/vehicles/CarScript.h"

class SchoolbusScript : public CarScript {
    ENGINE_COMPONENT(SchoolbusScript)
public:
    SchoolbusScript() = default;
    SchoolbusScript(const SchoolbusScript&) = default;
};
