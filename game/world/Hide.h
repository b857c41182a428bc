// Hide: an operation for scene bindings (animation events, buttons) that
// hides the object with everything under it.
#pragma once

#include "engine/core/Component.h"

class Hide : public engine::Behaviour {
    ENGINE_COMPONENT(Hide)
public:
    void HideMe();
};
