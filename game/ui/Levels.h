// Levels: the level screen after a run. It draws the level meter (a slot per
// point the next level needs, a star per point gathered), then for each
// mission completed in the run shows its box and flies its stars into the
// meter one by one, a point each; a level gained plays its sound and redraws
// the meter for the new level. Releasing Space (or a tap on the screen) ends
// every wait at once; the steps still all run. Ends with its buttons.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Sequence.h"
#include "game/ui/UiElements.h"

#include <string>
#include <vector>

namespace engine {
class Localization;
}

class Levels : public engine::Behaviour {
    ENGINE_COMPONENT(Levels)
public:
    engine::Handle<engine::Localization> localization;
    ui::Element barTop, barBottom, levelsButtons, levels, levelsMeter;
    ui::Element levelsHeader, levelsStarsList, loadedStarPrefab, emptyStarPrefab;
    ui::Element missionCleared, missionNameText, missionClearedStars;
    std::vector<std::string> stars; // picture for 0, 1, 2, ... stars
    std::string missionName;
    int missionXP = 3;
    int starLocation = 3;
    float timeMultiplier = 1;

    void Wire(engine::Object* aRoot);
    void skip() { timeMultiplier = 0; }

    void start() override;
    void update() override;

    // ---- read-only views (tests, the autopilot)
    bool sequenceDone() const { return pDone; }
    int starsBuilt() const { return pStarsBuilt; }

private:
    engine::Sequence pSequence();
    engine::Sequence pLevelMeter();
    engine::Sequence pMissionCleared(size_t anIndex);
    engine::Sequence pStarBuilding();
    engine::Sequence pSkippableWait(double aSeconds);
    void pBuildStar(int aLocation);
    engine::Object* pAddStar(const ui::Element& aPrefab, const std::string& aName, int aSlot);
    std::string pText(const std::string& aKey) const;
    std::string pStarsPicture(int aCount) const;
    int pSlots = 0; // slots the meter shows now
    bool pDone = false;
    int pStarsBuilt = 0;
};
