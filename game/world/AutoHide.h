// AutoHide: hides its object `time` seconds of game time after it starts
// (0 in the scene means 2 s).
#pragma once

#include "engine/core/Component.h"

class AutoHide : public engine::Behaviour {
    ENGINE_COMPONENT(AutoHide)
public:
    float time = 0.0f; // s of game time; 0 means 2

    void start() override;
};
