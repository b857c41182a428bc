// The master bus's peak limiter: a look-ahead brick-wall limiter with a smooth
// release. The signal is delayed by the look-ahead, so the gain is already down
// when a peak arrives: no sample leaves above the ceiling, and there is no
// hard clipping to crackle. Stereo-linked, streaming, any block size.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace engine {

class PeakLimiter {
public:
    // ceiling: the highest sample value let out (0.89 is -1 dBFS).
    PeakLimiter(int aSampleRate, int aChannels, float aCeiling = 0.89f,
                float aLookAheadSeconds = 0.005f, float aReleaseSeconds = 0.15f);

    // Limits interleaved samples in place (`aFrames` frames of `channels` each).
    void process(float* aSamples, size_t aFrames);
    // Forgets all signal (the delay line is silent again).
    void reset();

    float ceiling() const { return pCeiling; }
    // The gain applied to the last frame let out (1 = untouched).
    float gain() const { return pLastGain; }
    // Frames of delay the look-ahead adds.
    size_t latency() const { return pLookAhead; }

private:
    int pChannels;
    float pCeiling;
    size_t pLookAhead;
    float pRelease;            // per-frame step of the release towards 1
    size_t pWindow;            // lookAhead + 1 frames
    std::vector<float> pDelay; // the last window of input, interleaved
    std::vector<float> pHeld;  // the released gain of each frame of the window
    // The gain each frame of the window needs, as rising minima (frame, gain).
    std::deque<std::pair<size_t, float>> pMinima;
    size_t pCount = 0; // frames taken in so far
    double pHeldSum = 0;
    float pReleased = 1;
    float pLastGain = 1;
};

} // namespace engine
