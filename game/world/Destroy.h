// Destroy: operations for scene bindings that remove the object now or 5 s
// of game time later.
#pragma once

#include "engine/core/Component.h"

class Destroy : public engine::Behaviour {
    ENGINE_COMPONENT(Destroy)
public:
    static constexpr float kDelay = 5.0f; // s of game time

    void DestroyMe();
    void DestroyMeDelayed();
};
