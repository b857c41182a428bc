// The clocks: game time (scaled, paused at scale 0), real time, the frame time
// and the fixed physics step.
#pragma once

#include <cstdint>

namespace engine {

struct Time {
    static constexpr float kFixedStep = 0.02f;     // seconds of game time per physics step
    static constexpr float kMaxFrameTime = 0.333f; // longest real frame simulated (seconds)

    float deltaTime = 0;      // scaled frame time (0.02 inside physics steps)
    float realDeltaTime = 0;  // unscaled frame time (seconds)
    float frameDeltaTime = 0; // the frame's scaled time, also inside physics steps
    double time = 0;          // game time since start (seconds)
    double realTime = 0;      // real time since start (seconds)
    uint64_t frameCount = 0;
    float timeScale = 1;      // written any time; read at the start of each frame
    float frameTimeScale = 1; // the scale in force for this frame
    bool inFixedStep = false;
    double fixedAccumulator = 0;
};

} // namespace engine
