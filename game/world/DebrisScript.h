// DebrisScript: a chunk of a collapsing building that shatters when it first
// hits anything: a thinned-out copy of its small-piece template scatters from
// the impact, with an impact effect and, near the player, a debris sound; the
// chunk itself is gone at once. The settings come from "BuildingDebris"/<key>
// of the Shared data. Put on chunks by BuildingDestructionScript.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Contact.h"
#include "game/core/DicEntry.h"

#include <string>

class DebrisScript : public engine::Behaviour {
    ENGINE_COMPONENT(DebrisScript)
public:
    // aBuildingDebrisSettings: the key under "BuildingDebris".
    void initialize(const std::string& aBuildingDebrisSettings);

    void onContactBegin(const engine::Contact& aContact) override;

    // ---- read-only views
    float debrisPieces() const { return pDebrisPieces; }

private:
    void pShatter(engine::Vec3 anImpact);

    float pDebrisPieces = 0.0f; // small pieces used per child of the template
    DicEntryPtr pBuildingDebrisSettings;
    bool pShattered = false;
};
