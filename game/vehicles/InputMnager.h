// InputMnager: turns the on-screen driving buttons, or the keyboard and a
// gamepad (through the player's bindings), into the key flags
// of the player's vehicle (its CarData), which the driving model reads. The
// track flow switches it on and off through acceptUserInput. Not the
// interface buttons (KeyButton) and not the autopilot, which writes the same
// flags itself.
#pragma once

#include "engine/core/Component.h"

#include <string>

namespace engine {
class Object;
}

class InputMnager : public engine::Behaviour {
    ENGINE_COMPONENT(InputMnager)
public:
    bool accelerate = false;      // throttle held -> forwardKey
    bool decelerate = false;      // brake / reverse held -> backwardKey
    bool left = false;            // -> leftKey
    bool right = false;           // -> rightKey
    bool handBrake = false;       // drift held -> driftKey (only on cars with drift)
    bool powerUp = false;         // vehicle action held -> actionKey
    bool reset = false;           // nothing sets it -> resetKey
    bool detonate = false;        // -> detonateKey
    bool acceptUserInput = false; // set by the track flow
    bool onMobile = false;        // the game runs on a phone

    // The game counts as a phone or tablet (--touch on desktop): the on-screen
    // driving controls show and only they drive.
    inline static bool touchScreen = false;

    // Press and release of the touch buttons "Acceleration", "Brake", "Left",
    // "Right", "PowerUP" and "Detonate"; other names change nothing.
    void onPointerDown(engine::Object* aButton);
    void onPointerUp(engine::Object* aButton);
    // Copies the flags into the player vehicle's key flags, while input is accepted.
    void updateKeys();

    void awake() override;
    void update() override;

private:
    void pSetButton(const std::string& aButtonName, bool aPressed);
};
