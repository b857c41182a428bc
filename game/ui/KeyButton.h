// KeyButton: lets a keyboard key press an interface button: when the key
// named `key` is released, the button's object goes to the interface
// controller's OnButton as if it had been tapped.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

#include <string>

class InterfaceScript;

class KeyButton : public engine::Behaviour {
    ENGINE_COMPONENT(KeyButton)
public:
    std::string key = "space";
    engine::Handle<InterfaceScript> interfaceScript;
    void update() override;
};
