// BuildingDestructionScript: plays the collapse of a building whose explosion
// trigger was collected. It sits on the copy of <name>Destroyed_Prefab (the
// building cut into named pieces, each made of chunks) and follows the
// building's timed effects from the Shared data: at each effect's time a
// group of pieces blows apart, each piece at its own moment, with its effect,
// sound, flung chunks, debris trails and chunks that shatter on impact;
// traffic within 20 m and props within 30 m of a blowing piece are thrown.
// The collapse runs in game time, so slow motion stretches it. Put there by
// the run manager, which calls Init. Not the score or the camera of the
// collapse (the run manager's pick-up handling does those).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/core/DicEntry.h"

#include <string>
#include <vector>

namespace engine {
class Object;
}

// One piece waiting to blow: the effect it belongs to and its moment.
struct SingleEffect {
    DicEntryPtr props;                        // the effect's settings (a DICT entry)
    float time = 0.0f;                        // s after the collapse began
    engine::Handle<engine::Object> transform; // the piece
};

class BuildingDestructionScript : public engine::Behaviour {
    ENGINE_COMPONENT(BuildingDestructionScript)
public:
    // Reads the building's settings, removes its charge, schedules its effects
    // and starts the collapse sound. Raises GameError when the building has
    // no settings or an effect has no "Time".
    void Init(const std::string& aBuildingName);
    // Schedules the pieces of one effect.
    void DoMainEffect(const DicEntryPtr& anEffectProps);
    // Blows one piece apart.
    void DoSingleEffect(const SingleEffect& aSingleEffect);

    void update() override;

    // ---- read-only views
    const std::string& buildingName() const { return pBuildingName; }
    float collapseTime() const { return pTime; }
    const std::vector<std::string>& effectsToDo() const { return pMainEffectsTodo; }
    const std::vector<SingleEffect>& piecesToDo() const { return pSingleEffectList; }

private:
    std::vector<engine::Object*> pSelectPieces(const std::string& aName);

    std::string pBuildingName;
    DicEntryPtr pBuildingProps; // Shared/<building>
    std::vector<std::string> pMainEffectsTodo;
    std::vector<SingleEffect> pSingleEffectList;
    float pTime = 0.0f; // s of game time since the collapse began
};
