// StartPanel: the track's start screen: the player's picture, level and
// experience bar, high score, coins, version, the three current missions and
// the shop's new-item mark. Refreshed by the interface controller.
#pragma once

#include "engine/core/Component.h"
#include "game/ui/UiElements.h"

class StartPanel : public engine::Behaviour {
    ENGINE_COMPONENT(StartPanel)
public:
    ui::Element playerLevelText, highscoreValue, totalCoinsValue, gameVersionText;
    ui::Element mission1Text, mission1StarsText, mission2Text, mission2StarsText, mission3Text,
        mission3StarsText;
    ui::Element playerSelectedIcon, playerXpSlider, mission1Slider, mission2Slider, mission3Slider;
    ui::Element newItmeInShopIcon, missionsPanel;

    void Wire(engine::Object* aRoot);
    void updatePanelInfo();
    void UpdateMissionsInfo();

    // A mission's bar: current / goal as a real fraction, 0 when the goal is 0.
    static float MissionFill(int aCurrent, int aGoal);
};
