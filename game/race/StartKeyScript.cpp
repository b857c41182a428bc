/*
 * Turns the Enter key or a new touch into the calls that start or retry a run. Each frame update()
 * reads the flow of Scripts::trackScript: up to SHOW_SHOP a press goes to PressStart(), at
 * CAM_REVERSED the key alone goes to PressRetry(), and otherwise input is ignored. PressRetry()
 * and start() are linked by Data::skipStart, which the one sets and the other reads to start the
 * run without a press.
 */
#include "game/race/StartKeyScript.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/race/TrackScript.h"
#include "game/vehicles/CarScript.h"

void StartKeyScript::PressStart() {
    TrackScript* flow = Scripts::trackScript;
    // Flow states are compared by their order, so a call in a state after SHOW_SHOP does nothing.
    if (flow == nullptr || flow->flow() > TrackScript::SHOW_SHOP) {
        return;
    }
    if (CarScript* car = Data::playerCarScript.get()) {
        car->setOnStartPos();
    }
    flow->StartRun();
}

void StartKeyScript::PressRetry() {
    TrackScript* flow = Scripts::trackScript;
    if (flow == nullptr) {
        return;
    }
    if (CarScript* car = Data::playerCarScript.get()) {
        car->setOnStartPos();
    }
    if (GlobalAudio* audio = Scripts::audioManager) {
        audio->FadeAllSounds(false, 0.4f);
    }
    // Both flags are set before RetryGame(), so that they already hold when start() runs for the
    // retried track.
    Data::skipStart = true;
    Data::retried = true;
    flow->RetryGame();
}

void StartKeyScript::start() {
    // A retried track skips the start screen.
    if (Data::skipStart) {
        if (TrackScript* flow = Scripts::trackScript) {
            flow->StartRun();
        }
    }
}

bool StartKeyScript::pStartPressed() const {
    auto* input = runtime().subsystem<engine::InputSystem>();
    if (input == nullptr) {
        return false;
    }
    if (input->keyDown("return")) {
        return true;
    }
    for (const engine::Touch& t : input->touches()) {
        if (t.phase == engine::Touch::Phase::Began) {
            return true;
        }
    }
    return false;
}

void StartKeyScript::update() {
    auto* input = runtime().subsystem<engine::InputSystem>();
    TrackScript* flow = Scripts::trackScript;
    if (input == nullptr || flow == nullptr) {
        return;
    }
    // The mute key belongs to the audio manager alone: a second toggle here
    // undid its own on release, so M muted only while held.
    if (flow->flow() <= TrackScript::SHOW_SHOP) {
        if (pStartPressed()) {
            PressStart();
        }
    } else if (flow->flow() == TrackScript::CAM_REVERSED && input->keyDown("return")) {
        PressRetry();
    }
}
