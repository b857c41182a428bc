// AutoDestruct: removes its object 2 s of game time after it starts (short
// effects that clean up after themselves).
#pragma once

#include "engine/core/Component.h"

class AutoDestruct : public engine::Behaviour {
    ENGINE_COMPONENT(AutoDestruct)
public:
    static constexpr float kLifeTime = 2.0f; // s of game time

    void start() override;
};
