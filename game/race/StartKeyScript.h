// StartKeyScript: the start screen's stand-in on "Interface" until the
// interface screens exist. The start key (Enter, or a tap) does what the start
// button does: the vehicle goes to its start and the run starts. After the
// run, Enter retries the track the way the retry button does, and a retried
// track starts its run at once. M mutes and unmutes all sound.
#pragma once

#include "engine/core/Component.h"

class StartKeyScript : public engine::Behaviour {
    ENGINE_COMPONENT(StartKeyScript)
public:
    void start() override;
    void update() override;

    // The start button's steps: the vehicle to its start, then the run.
    static void PressStart();
    // The retry button's steps: the next track start skips the start screen.
    static void PressRetry();

private:
    bool pStartPressed() const;
};
