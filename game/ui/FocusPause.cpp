#include "game/ui/FocusPause.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "game/core/Data.h"
#include "game/ui/InterfacePanel.h"
#include "game/ui/InterfaceScript.h"

void FocusPause::update() {
    auto* input = runtime().subsystem<engine::InputSystem>();
    if (input == nullptr) {
        return;
    }
    // Lost and back within one frame: the loss counts, then the return.
    if (input->focusLost()) {
        pLost();
    }
    if (input->focusGained() && input->hasFocus()) {
        pGained();
    }
}

void FocusPause::pLost() {
    pAway = true;
    if (auto* audio = runtime().subsystem<engine::AudioSystem>()) {
        audio->setPaused(true);
    }
    pPausedRun = false;
    // A run on the road pauses as its pause button does; the menus, the start
    // panel and a run already paused stay as they are.
    // The built-in driver plays on unwatched.
    if (runtime().find("Autopilot") != nullptr) {
        return;
    }
    engine::Object* iface = runtime().find("Interface");
    InterfaceScript* s = iface ? iface->get<InterfaceScript>() : nullptr;
    InterfacePanel* display = s ? s->interfacePanelScript.get() : nullptr;
    if (s == nullptr || display == nullptr || Data::pause || !ui::Shown(s->interfacePanel)) {
        return;
    }
    // On the road, in the air or counting down to "Go" (the pause button hides
    // in the air, yet the pause comes as Escape brings it).
    if (!Data::raceInProgress && !ui::Shown(display->pauseButton)) {
        return;
    }
    engine::Object* holder = display->pauseButton.get();
    engine::Object* button = holder ? holder->findInDescendants("PauseButton") : nullptr;
    if (button == nullptr && holder != nullptr && holder->name() == "PauseButton") {
        button = holder;
    }
    if (button != nullptr) {
        engine::log::info("Paused: the game lost the focus");
        s->OnButton(button);
        pPausedRun = true;
    }
}

void FocusPause::pGained() {
    if (!pAway) {
        return;
    }
    pAway = false;
    if (auto* audio = runtime().subsystem<engine::AudioSystem>()) {
        audio->setPaused(false);
    }
}
