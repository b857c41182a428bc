// ChevyNovaScript: the ChevyNova: no paint extras, the armour, speed and
// handling upgrades.
#pragma once

#include "game/vehicles/CarScript.h"

class ChevyNovaScript : public CarScript {
    ENGINE_COMPONENT(ChevyNovaScript)
public:
    ChevyNovaScript() = default;
    ChevyNovaScript(const ChevyNovaScript&) = default;

protected:
    void ApplyUpgradesSpecific() override;
};
