// InterfaceStage (development, --stage NAME with --autopilot): sets a screen
// up during an autopilot run so it can be looked at or photographed:
// "pause" taps the pause button a second after "Go", "options" then opens the
// options, "banners" shows a pick-up banner, a bonus and a chain counter;
// "results" stays on the results screen after the run, and "replay",
// "replay-side" and "replay-above" watch the crash again there from that angle
// (the program goes on until --frames).
#pragma once

#include "engine/core/Component.h"

#include <string>

class InterfaceStage : public engine::Behaviour {
    ENGINE_COMPONENT(InterfaceStage)
public:
    std::string stage;
    void update() override;

private:
    bool pTap(const std::string& aButton);
    double pGoTime = -1;
    int pStep = 0;
    int pLift = 0;
    engine::Vec2 pPoint{0};
};
