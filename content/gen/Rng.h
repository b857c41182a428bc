// The generator's own random numbers: a fixed algorithm (SplitMix64), so the
// same seed gives the same assets on every machine and compiler.
#pragma once

#include <cstdint>

namespace gen {

class Rng {
public:
    explicit Rng(uint64_t seed) : pState(seed) {}

    uint64_t next() {
        uint64_t z = (pState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // [0, 1)
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    float uniform(float a, float b) { return a + static_cast<float>(unit()) * (b - a); }
    // [-1, 1)
    float signedUnit() { return static_cast<float>(unit() * 2.0 - 1.0); }
    // [lo, hi)
    int range(int lo, int hi) { return lo + static_cast<int>(unit() * (hi - lo)); }
    bool chance(double p) { return unit() < p; }

private:
    uint64_t pState;
};

} // namespace gen
