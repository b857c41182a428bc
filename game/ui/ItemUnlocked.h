// ItemUnlocked: the unlock screen after a run. It reveals the rewards of the
// race one by one (the completed missions' first, then the levels', then the
// secret crate's) with their picture, name and description; NEXT shows the
// next one, CONTINUE after the last ends the results.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Sequence.h"
#include "game/ui/UiElements.h"

#include <string>

namespace engine {
class Localization;
}
class ResultsPanel;

class ItemUnlocked : public engine::Behaviour {
    ENGINE_COMPONENT(ItemUnlocked)
public:
    engine::Handle<ResultsPanel> _ResultsPanel;
    ui::Element nextButton;
    ui::Element itemUnlockedName, itemUnlockedDescription, itemUnlockedContainer;
    std::string item, hashName, type;
    int totalItems = 0;
    int totalItemsProcessed = 0;
    int crateItems = 0;
    std::string itemType = "none";
    bool lastItem = false;
    engine::Handle<engine::Localization> localization;

    void Wire(engine::Object* aRoot);
    void NextItem();
    void useButton();

    void awake() override;
    void start() override;

    // Rewards not yet revealed.
    int pending() const;
    int revealed() const { return pRevealed; }

private:
    engine::Sequence pStart();
    engine::Sequence pReveal();
    std::string pText(const std::string& aKey) const;
    std::string pWorth() const;
    bool pCrateShown = false;
    int pRevealed = 0;
};
