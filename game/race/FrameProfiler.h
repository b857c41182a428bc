// FrameProfiler: how long each frame and each physics step takes on the CPU,
// for the run report. Two marks join the frame loop as subsystems, one before
// and one after every other module, and note the wall-clock time at the start
// and the end of each frame and of each physics step. Not a general profiler.
#pragma once

#include "engine/core/Subsystem.h"

#include <chrono>
#include <memory>
#include <vector>

namespace engine {
class Runtime;
}

class FrameProfiler {
public:
    // Adds the two marks to the runtime (which owns them; they share the
    // samples with this object, so either may go first).
    explicit FrameProfiler(engine::Runtime& aRuntime);

    // Forgets what was measured (a new run starts).
    void Reset();
    const std::vector<double>& frameMs() const { return pSamples->frameMs; }
    // Physics time of each frame (its steps summed); frames without a step count 0.
    const std::vector<double>& physicsMs() const { return pSamples->physicsMs; }

    // The value below which that share of the samples lies (0..1), 0 when empty.
    static double Percentile(std::vector<double> aSamples, double aShare);

private:
    using Clock = std::chrono::steady_clock;
    struct Samples {
        Clock::time_point frameStart{};
        Clock::time_point stepStart{};
        double framePhysics = 0; // ms
        bool inFrame = false;
        std::vector<double> frameMs;
        std::vector<double> physicsMs;
    };
    class Mark : public engine::Subsystem {
    public:
        Mark(std::shared_ptr<Samples> aSamples, bool anIsStart)
            : pSamples(std::move(aSamples)), pIsStart(anIsStart) {}
        void beginFrame() override;
        void physicsStep(float dt) override;
        void endFrame() override;
        int order() const override { return pIsStart ? -100000 : 100000; }

    private:
        std::shared_ptr<Samples> pSamples;
        bool pIsStart;
    };

    std::shared_ptr<Samples> pSamples;
};
