#include "engine/audio/PeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace engine {

PeakLimiter::PeakLimiter(int aSampleRate, int aChannels, float aCeiling, float aLookAheadSeconds,
                         float aReleaseSeconds)
    : pChannels(std::max(1, aChannels)), pCeiling(std::clamp(aCeiling, 0.01f, 1.0f)),
      pLookAhead(static_cast<size_t>(std::max(0.0f, aLookAheadSeconds) * aSampleRate + 0.5f)),
      pRelease(1.0f - std::exp(-1.0f / (std::max(aReleaseSeconds, 0.001f) *
                                        static_cast<float>(std::max(aSampleRate, 1))))),
      pWindow(pLookAhead + 1) {
    reset();
}

void PeakLimiter::reset() {
    pDelay.assign(pWindow * static_cast<size_t>(pChannels), 0.0f);
    pHeld.assign(pWindow, 1.0f);
    pHeldSum = static_cast<double>(pWindow);
    pMinima.clear();
    pCount = 0;
    pReleased = 1;
    pLastGain = 1;
}

void PeakLimiter::process(float* aSamples, size_t aFrames) {
    const size_t ch = static_cast<size_t>(pChannels);
    for (size_t f = 0; f < aFrames; ++f) {
        float* frame = aSamples + f * ch;
        const size_t n = pCount++;
        const size_t slot = n % pWindow;
        // The gain this frame needs to stay under the ceiling, all channels together.
        float peak = 0;
        for (size_t c = 0; c < ch; ++c) {
            peak = std::max(peak, std::fabs(frame[c]));
            pDelay[slot * ch + c] = frame[c];
        }
        const float need = peak > pCeiling ? pCeiling / peak : 1.0f;
        while (!pMinima.empty() && pMinima.back().second >= need) {
            pMinima.pop_back();
        }
        pMinima.emplace_back(n, need);
        while (pMinima.front().first + pWindow <= n) {
            pMinima.pop_front();
        }
        // Down at once to the lowest need of the window, back up slowly.
        pReleased = std::min(pMinima.front().second, pReleased + (1.0f - pReleased) * pRelease);
        // Averaging that over the window turns the drop into a ramp that is complete
        // when the frame needing it comes out of the delay.
        pHeldSum += static_cast<double>(pReleased) - pHeld[slot];
        pHeld[slot] = pReleased;
        const float gain =
            std::min(1.0f, static_cast<float>(pHeldSum / static_cast<double>(pWindow)));
        const size_t out = (n + 1) % pWindow; // the frame lookAhead frames ago
        for (size_t c = 0; c < ch; ++c) {
            frame[c] = std::clamp(pDelay[out * ch + c] * gain, -pCeiling, pCeiling);
        }
        pLastGain = gain;
    }
}

} // namespace engine
