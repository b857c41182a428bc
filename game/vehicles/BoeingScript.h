// BoeingScript: the plane. Its glide hop, rudders and roll levelling come with the vehicle actions;
// until then it drives as a plain car.
#pragma once

#include "game/vehicles/CarScript.h"

class BoeingScript : public CarScript {
    ENGINE_COMPONENT(BoeingScript)
public:
    BoeingScript() = default;
    BoeingScript(const BoeingScript&) = default;
};
