#include "game/vehicles/InputMnager.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "game/core/CarData.h"
#include "game/core/Data.h"
#include "game/core/GameSettings.h"
#include "game/vehicles/CarScript.h"

void InputMnager::awake() {
    // The frame rate the game's per-frame steps are tuned for (90 per second) is
    // the engine's default target. A desktop build counts as a phone only with --touch.
    onMobile = touchScreen;
}

void InputMnager::pSetButton(const std::string& aButtonName, bool aPressed) {
    if (aButtonName == "Acceleration") {
        accelerate = aPressed;
    } else if (aButtonName == "Brake") {
        decelerate = aPressed;
    } else if (aButtonName == "Left") {
        left = aPressed;
    } else if (aButtonName == "Right") {
        right = aPressed;
    } else if (aButtonName == "PowerUP") {
        powerUp = aPressed;
    } else if (aButtonName == "Detonate") {
        detonate = aPressed;
    }
}

void InputMnager::onPointerDown(engine::Object* aButton) {
    if (aButton) {
        pSetButton(aButton->name(), true);
    }
    updateKeys();
}

void InputMnager::onPointerUp(engine::Object* aButton) {
    if (aButton) {
        pSetButton(aButton->name(), false);
    }
    updateKeys();
}

void InputMnager::updateKeys() {
    CarScript* car = Data::playerCarScript.get();
    if (!car || !acceptUserInput || !car->carData) {
        return;
    }
    CarData& keys = *car->carData;
    keys.forwardKey = accelerate;
    keys.backwardKey = decelerate;
    keys.leftKey = left;
    keys.rightKey = right;
    if (keys.driftEnabled) {
        keys.driftKey = handBrake;
    }
    keys.resetKey = reset;
    keys.detonateKey = detonate;
    keys.actionKey = powerUp;
}

void InputMnager::update() {
    if (onMobile || !acceptUserInput) {
        return;
    }
    auto* input = runtime().subsystem<engine::InputSystem>();
    if (!input) {
        return;
    }
    // The player's keys and pad controls (W A S D and the arrows, Space, X and
    // right Shift until rebound); the arrows move between buttons only where
    // nothing drives.
    engine::InputBindings& b = input->bindings();
    if (b.actions().empty()) {
        GameSettings::DefineActions(b);
    }
    accelerate = b.held(*input, "accelerate");
    decelerate = b.held(*input, "brake");
    left = b.held(*input, "left");
    right = b.held(*input, "right");
    handBrake = b.held(*input, "drift");
    powerUp = b.held(*input, "action");
    detonate = b.held(*input, "detonate");
    updateKeys();
}
