// MenuScript: the controller of the "Menu" scene: title music, the selected
// track, the name and picture a first-time player is asked for, and loading
// the track scene behind a loading bar.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/ui/UiElements.h"

#include <memory>

namespace engine {
class Localization;
struct SceneLoad;
} // namespace engine

class MenuScript : public engine::Behaviour {
    ENGINE_COMPONENT(MenuScript)
public:
    engine::Handle<engine::Localization> localization;
    ui::Element loadingBarFill, loadingText, NewPanel, continueBtton, playerNameInput,
        playerSelectedIcon;

    void Wire(engine::Object* aRoot);
    void StartGame();
    void SetTrack(int aTrackNumber);
    void setPlayerIcon(int iconID);
    void saveUser();

    void start() override;
    void onDestroy() override;

    // The stored name is missing or "Null": the player has not entered one.
    static bool NeedsName();
    bool loading() const { return pLoad != nullptr; }

private:
    std::shared_ptr<engine::SceneLoad> pLoad;
    ui::Element pLoadingBar; // the bar's frame around the fill
};
