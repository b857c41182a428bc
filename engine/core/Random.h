// The engine's one random generator, seedable (--seed) for deterministic runs.
// Our own distributions, so a seed gives the same run on every machine.
#pragma once

#include "engine/core/Math.h"

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 0x853c49e6748fea9bULL) { setSeed(seed); }
    void setSeed(uint64_t seed);
    uint64_t seed() const { return pSeed; }
    // Where the sequence stands now (a run's state hash takes it in).
    uint64_t state() const { return pState; }

    uint32_t next();
    // [0, 1] inclusive.
    float value();
    // [a, b] inclusive.
    float range(float a, float b);
    // [a, b): b excluded; a when b <= a.
    int rangeInt(int a, int b);
    Vec3 insideUnitSphere();
    Vec3 onUnitSphere();
    Vec2 insideUnitCircle();

    // The process-wide generator the game draws from.
    static Random& global();

private:
    uint64_t pState = 0;
    uint64_t pInc = 0;
    uint64_t pSeed = 0;
};

} // namespace engine
