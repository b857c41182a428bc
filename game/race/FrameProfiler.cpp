/*
 * Times every frame and the physics steps inside it by means of two marks that share one block of
 * samples. The start mark stamps the clock; the end mark turns the stamps into milliseconds. Step
 * times add up during a frame and are stored beside the frame time when it closes, so both lists
 * keep the same length.
 */
#include "game/race/FrameProfiler.h"

#include "engine/core/Runtime.h"

#include <algorithm>
#include <cmath>

FrameProfiler::FrameProfiler(engine::Runtime& aRuntime) : pSamples(std::make_shared<Samples>()) {
    aRuntime.addSubsystem<Mark>(pSamples, true);
    aRuntime.addSubsystem<Mark>(pSamples, false);
}

void FrameProfiler::Reset() {
    pSamples->frameMs.clear();
    pSamples->physicsMs.clear();
    pSamples->inFrame = false;
}

double FrameProfiler::Percentile(std::vector<double> aSamples, double aShare) {
    if (aSamples.empty()) {
        return 0;
    }
    std::sort(aSamples.begin(), aSamples.end());
    // The rank may fall between two samples: for 1, 2, 3, 4 and a share of 0.5 it is 1.5, giving
    // 2.5.
    const double at = std::clamp(aShare, 0.0, 1.0) * static_cast<double>(aSamples.size() - 1);
    const size_t lo = static_cast<size_t>(std::floor(at));
    const size_t hi = std::min(lo + 1, aSamples.size() - 1);
    return aSamples[lo] + (aSamples[hi] - aSamples[lo]) * (at - static_cast<double>(lo));
}

void FrameProfiler::Mark::beginFrame() {
    if (!pIsStart) {
        return;
    }
    pSamples->frameStart = Clock::now();
    pSamples->framePhysics = 0;
    pSamples->inFrame = true;
}

void FrameProfiler::Mark::physicsStep(float dt) {
    (void)dt;
    if (pIsStart) {
        pSamples->stepStart = Clock::now();
    } else {
        pSamples->framePhysics +=
            std::chrono::duration<double, std::milli>(Clock::now() - pSamples->stepStart).count();
    }
}

void FrameProfiler::Mark::endFrame() {
    if (pIsStart || !pSamples->inFrame) {
        return;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(Clock::now() - pSamples->frameStart).count();
    pSamples->frameMs.push_back(ms);
    pSamples->physicsMs.push_back(pSamples->framePhysics);
    pSamples->inFrame = false;
}
