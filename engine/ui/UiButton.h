// Something to press: every finger is its own touch (press, release, and a
// click when released over the button that was pressed), the mouse counts as
// one more finger, and keyboard or gamepad focus presses it with Enter / A.
// The callbacks get the button's object, whose name tells the game what it is.
#pragma once

#include "engine/core/Component.h"

#include <functional>
#include <string>

namespace engine {

class Object;

class UiButton : public Component {
    ENGINE_COMPONENT(UiButton)
public:
    using Callback = std::function<void(Object*)>;

    bool interactable = true;
    bool focusable = true; // reachable with arrows / d-pad
    float hitPadding = 8;  // reference px around the box that still count (fingers)
    float pressedScale = 0.93f;
    Color pressedTint{0.8f, 0.8f, 0.8f, 1};

    Callback onClick;   // released over the button it was pressed on
    Callback onPress;   // a finger or the mouse went down on it
    Callback onRelease; // ... and came up again, wherever

    bool isUnique() const override { return true; }

    // ---- state kept by the interface system
    int pressCount = 0; // fingers holding it now
    bool focused = false;
};

} // namespace engine
