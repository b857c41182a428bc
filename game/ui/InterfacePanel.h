// InterfacePanel: the display over the race: speedometer, detonator
// countdown, coins, the run's gadgets, "READY?" / "GO!?", the air-time and
// crash-time notices, and the short-lived banners (pick-up, bonus, score
// multiplier, chain reaction, mission cleared). It owns no game state: it
// reads Data every frame and is told about events by the track flow, the run
// manager, the vehicle, the camera and the interface controller. Its elements
// come from the layout "InterfacePanel" and are found by name (Wire).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/ui/UiElements.h"

#include <string>

class InterfaceScript;
class Mission;

class InterfacePanel : public engine::Behaviour {
    ENGINE_COMPONENT(InterfacePanel)
public:
    // The display of the running track, or null
    // (Scripts.trackScript.interfaceScript.interfacePanelScript).
    static InterfacePanel* Current();

    engine::Handle<InterfaceScript> interfaceScript;
    ui::Element airTime, coins, coinsIcon, coinsValue;
    std::string displayCoins;
    ui::Element pauseButton, crashTime, detonator, detonatorTime, detonatorFlare;
    bool detonatorTimeBlink = false;
    ui::Element detonatorUpgrades;
    int detonatorUpgradesAmount = 0;
    ui::Element extras;
    ui::Element bonus, BonusIcon, BonusHeader, BonusDescription;
    std::string BonusSpeed = "BonusSpeed", BonusJumpHeight = "BonusJumpHeight",
                BonusJumpDistance = "BonusJumpDistance";
    ui::Element chainReaction, ChainReactionIcon, ChainReactionHeader, ChainReactionDescription;
    std::string ChainReactionSmall = "ChainReactionSmall",
                ChainReactionMedium = "ChainReactionMedium", ChainReactionBig = "ChainReactionBig";
    ui::Element multiplier, MultiplierIcon, MultiplierHeader, MultiplierDescription;
    std::string MultiplierX2 = "ScoreMultiplier2X", MultiplierX4 = "ScoreMultiplier4X";
    ui::Element item;
    ui::Element pickUps, pickUpsNameText, pickUpsDescriptionText;
    ui::Element spedometer, spedometerValue, spedometerBar;
    ui::Element status, statusIcon, _statusText;
    ui::Element gadgets;
    ui::Element NitroPanel;
    bool interfaceActive = false, triggerTimeActive = false, airTimeActive = false,
         crashTimeActive = false;
    ui::Element MissionClearedPanel, misionClearedText, misionClearedStars;
    std::string oneStarMission = "Star1", towStarMission = "Star2", threeStarMission = "Star3";
    ui::Element controlsPanel;

    // Finds every element above under the panel's root by its field name.
    void Wire(engine::Object* aRoot);

    void StatusUpdate(const std::string& statusText);
    void InterfaceActive(bool i);
    void TriggerTime(bool active);
    void AirTime(bool active);
    void CrashTime(bool active);
    void Nitro() {}
    // A mission's name and xp (the missions come with the progression).
    void MissionCleared(const std::string& aMissionName, int anXp);
    void CoinUp();
    void PickUp(const std::string& name);
    void StartChainReaction();
    void UpdateChainReaction();
    void EndChainReaction();
    void ObtainedExtra(const std::string& anExtra);
    void Multiplier(const std::string& type);

    void start() override;
    void update() override;

    // Shows the on-screen driving controls with the regular display (touch).
    static bool ShowControls();

private:
    std::string pLocalized(const std::string& aKey) const;
    void pStartBlink();
    void pHideLater(const ui::Element& anElement, float aSeconds);
};
