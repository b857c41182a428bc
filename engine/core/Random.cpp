/*
 * Produces a repeatable sequence of 32-bit numbers from a seed and derives floats, integers and
 * points from it. Every distribution draws through next(), so adding, removing or reordering draws
 * changes all later results for the same seed.
 */
#include "engine/core/Random.h"

namespace engine {

Random& Random::global() {
    static Random r;
    return r;
}

void Random::setSeed(uint64_t seed) {
    // PCG32 initialisation.
    pSeed = seed;
    pState = 0;
    // The increment must be odd for the generator to reach its full period.
    pInc = (seed << 1u) | 1u;
    next();
    pState += seed ^ 0xda3e39cb94b95bdbULL;
    next();
}

uint32_t Random::next() {
    uint64_t old = pState;
    pState = old * 6364136223846793005ULL + pInc;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // Rotates right by 0 to 31 bits; the mask turns a left shift of 32, which is undefined, into 0
    // when rot is 0.
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

float Random::value() {
    // 24 bits over [0, 2^24] inclusive of both ends.
    uint32_t v = next() % 16777217u;
    return static_cast<float>(v) / 16777216.0f;
}

float Random::range(float a, float b) {
    return a + (b - a) * value();
}

int Random::rangeInt(int a, int b) {
    if (b <= a) {
        return a;
    }
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(b) - a);
    // Rejection keeps it unbiased.
    uint32_t limit = UINT32_MAX - UINT32_MAX % span;
    uint32_t r;
    // For a span of 10 the limit is 4294967290, a multiple of 10, so each remainder is equally
    // likely.
    do {
        r = next();
    } while (r >= limit);
    return a + static_cast<int>(r % span);
}

Vec3 Random::insideUnitSphere() {
    for (;;) {
        Vec3 p(range(-1, 1), range(-1, 1), range(-1, 1));
        if (glm::dot(p, p) <= 1.0f) {
            return p;
        }
    }
}

Vec3 Random::onUnitSphere() {
    for (;;) {
        Vec3 p = insideUnitSphere();
        float l = glm::length(p);
        // Very short vectors are redrawn, since dividing by a length near zero is imprecise or
        // undefined.
        if (l > 1e-4f) {
            return p / l;
        }
    }
}

Vec2 Random::insideUnitCircle() {
    for (;;) {
        Vec2 p(range(-1, 1), range(-1, 1));
        if (glm::dot(p, p) <= 1.0f) {
            return p;
        }
    }
}

} // namespace engine
