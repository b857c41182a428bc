// FocusPause: when the window loses the focus or is minimised, or the phone
// sends the game to the background, every sound holds where it is and a run
// under way is paused as by its pause button; when the game comes back the
// sound goes on and the pause screen waits for the player to resume, so
// nothing happens to the car while nobody is looking. Lives on the start-up
// object, across scenes.
#pragma once

#include "engine/core/Component.h"

class FocusPause : public engine::Behaviour {
    ENGINE_COMPONENT(FocusPause)
public:
    // The last focus loss paused the run (not the player).
    bool pausedRun() const { return pPausedRun; }
    bool away() const { return pAway; }

    void update() override;

private:
    void pLost();
    void pGained();
    bool pAway = false;
    bool pPausedRun = false;
};
