// InterfaceScript: the controller on "Interface" in a track scene. Owns the
// screen panels (in-race display, start, pause, options, how-to-play, medals
// overview, results, shop), hides them all when created, decides what shows
// first, answers every interface button by its object's name (OnButton), and
// turns fade requests into the track flow's scene actions. The pause
// hides the air-time and crash-time notices and brings them back.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "game/ui/UiElements.h"

#include <string>

namespace engine {
class Localization;
}
class InterfacePanel;
class StartPanel;

class InterfaceScript : public engine::Behaviour {
    ENGINE_COMPONENT(InterfaceScript)
public:
    engine::Handle<engine::Localization> localization;
    ui::Element interfaceRoot, interfacePanel;
    engine::Handle<InterfacePanel> interfacePanelScript;
    ui::Element howToPlayPanel, medalsOverviewPanel, pausePanel, resultsPanel, shopPanel,
        startPanel, optionsPanel;
    ui::Element PostFXVolume;

    void OnButton(engine::Object* go);
    void Results();
    void pauseGame();
    void unPauseGame();
    void StartGame();
    void QuitToMenu();
    void Restart();
    void Retry();
    void Continue();
    void Complete();

    // A boolean setting from the preferences (1 is true); a missing key keeps aCurrent.
    static bool SettingFromPrefs(const std::string& aKey, bool aCurrent);

    void awake() override;
    void start() override;
    void update() override;

private:
    template <class T> static T* pComponent(const ui::Element& aPanel) {
        engine::Object* o = aPanel.get();
        return o ? o->get<T>() : nullptr;
    }
    StartPanel* pStartPanel() const;
    void pRefreshStartPanel();
    void pUpdateFocus();
    bool pFirstEnable = true;
};
