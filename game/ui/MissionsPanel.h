// MissionsPanel: the start screen's sliding list of the three current missions
// (score, wreck, collect) with their stars, dark while a mission is open. Its
// tab slides it down into view and up again.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/ui/UiElements.h"

#include <string>

namespace engine {
class Localization;
class UiTween;
} // namespace engine
class InterfaceScript;
class Mission;

class MissionsPanel : public engine::Behaviour {
    ENGINE_COMPONENT(MissionsPanel)
public:
    engine::Handle<InterfaceScript> interfaceScript;
    ui::Element MissionAnimation;
    engine::Handle<engine::UiTween> tweenPosition;
    ui::Element mission1Label, mission2Label, mission3Label;
    ui::Element mission1Stars, mission2Stars, mission3Stars;
    ui::Element missionsDirLeft, missionsDirRight;
    ui::Element boxCollider; // the panel's tab, the touch area
    // The operation the tab calls next: "ShowMissions" or "HideMissions".
    std::string buttonMessage = "ShowMissions";
    engine::Handle<engine::Localization> localization;

    void Wire(engine::Object* aRoot);
    void ShowMissions();
    void HideMissions();
    void TweenDone();
    void UpdateMissions();
    // The tab's click: the operation it calls now.
    void OnTab();

    void start() override;

    // "Star" + stars, with "Empty" while the mission is open.
    static std::string StarsPicture(const Mission& aMission);

private:
    void pTouchArea(bool anEnabled);
    void pFoldedAway(bool aFolded);
};
