/*
 * Gives this car the Mustang's armour, speed and handling upgrades, provided its car data exists.
 */
#include "game/vehicles/ChevyNovaScript.h"

#include "game/vehicles/MustangScript.h"

void ChevyNovaScript::ApplyUpgradesSpecific() {
    if (carData) {
        MustangScript::ApplyHandlingUpgrades(*carData);
    }
}
