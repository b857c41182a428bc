// ResultsPanel: the results screen's frame. It shows the score rows (Results),
// and its continue operations lead on: to the level screen (Levels) when
// missions were completed, to the unlock screen (ItemUnlocked) when there are
// rewards to show, or else straight to the fade and the track's restart. Both
// follow-up screens live in newUnlockPanel.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/ui/UiElements.h"

namespace engine {
class Localization;
}
class InterfaceScript;

class ResultsPanel : public engine::Behaviour {
    ENGINE_COMPONENT(ResultsPanel)
public:
    engine::Handle<InterfaceScript> interfaceScript;
    engine::Handle<engine::Localization> localization;
    ui::Element resultsPanel, newUnlockPanel;
    // The two screens newUnlockPanel hosts.
    ui::Element levelsScreen, itemUnlockedScreen;

    void Wire(engine::Object* aRoot);
    void OnResultsPanel();
    void ResultsContinue();
    void LevelsContinue();
    void ItemUnlockedContinue();

    void awake() override;
    void start() override;

    // Whatever the unlock screen still has to show (a mission's, a level's or the crate's reward).
    static bool AnyReward();

private:
    void pShowUnlockScreens(bool aLevels);
    void pRestart();
    void pNextOutroShot();
};
