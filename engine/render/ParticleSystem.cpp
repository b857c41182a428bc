/*
 * Emits particles, moves and ages them, and reads the emitter's key lists from data. simulate()
 * drives it: it updates the living particles first, then advances the play clock and emits what
 * the rate and the bursts owe for that step. play() and stop() only switch the clock and emission,
 * so particles already alive run out their lives after a stop. Particles are stored in world space
 * and don't follow the emitter once born. Bursts and keys must be in time order, which the
 * readField() overloads ensure by sorting.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

namespace {
constexpr float kGravity = 9.81f; // m/s^2
} // namespace

// Returns a value in [0, 1): the top 24 bits of the product divided by 2^24, which a float holds
// exactly. pRng must not be 0, since the shifts would keep it 0 for good.
float ParticleSystem::pRandom() {
    // xorshift64*: deterministic per system, independent of the game's generator.
    pRng ^= pRng >> 12;
    pRng ^= pRng << 25;
    pRng ^= pRng >> 27;
    return static_cast<float>((pRng * 2685821657736338717ull) >> 40) / 16777216.0f;
}

void ParticleSystem::play(bool withChildren) {
    auto start = [](ParticleSystem& ps) {
        // A system already playing keeps its clock, burst position and carry, so repeated calls
        // don't fire its early bursts again.
        if (!ps.pPlaying) {
            ps.pTime = 0;
            ps.pNextBurst = 0;
            ps.pEmitCarry = 0;
        }
        ps.pPlaying = true;
        ps.pEmitting = true;
    };
    if (withChildren) {
        for (ParticleSystem* ps : object().getInSelfAndDescendants<ParticleSystem>(true)) {
            start(*ps);
        }
    } else {
        start(*this);
    }
}

// Leaves pParticles alone; clear() is what removes them at once.
void ParticleSystem::stop(bool withChildren) {
    auto halt = [](ParticleSystem& ps) {
        ps.pPlaying = false;
        ps.pEmitting = false;
    };
    if (withChildren) {
        for (ParticleSystem* ps : object().getInSelfAndDescendants<ParticleSystem>(true)) {
            halt(*ps);
        }
    } else {
        halt(*this);
    }
}

void ParticleSystem::clear(bool withChildren) {
    if (withChildren) {
        for (ParticleSystem* ps : object().getInSelfAndDescendants<ParticleSystem>(true)) {
            ps->pParticles.clear();
        }
    } else {
        pParticles.clear();
    }
}

namespace {
// Shared by all systems. It scales the emission over time and the bursts, but not a direct emit().
float gDensity = 1;

int thinned(int count) {
    if (count <= 0 || gDensity >= 1) {
        return count;
    }
    // A burst keeps at least one particle however low the density: 3 at 0.1 rounds to 0 and
    // becomes 1.
    return std::max(1, static_cast<int>(std::lround(count * gDensity)));
}
} // namespace

void ParticleSystem::setDensity(float share) {
    gDensity = std::clamp(share, 0.0f, 1.0f);
}

float ParticleSystem::density() {
    return gDensity;
}

void ParticleSystem::emit(int count) {
    pEmit(count);
}

// Adds up to count particles and stops at maxParticles; the rest are dropped, not queued. A count
// of zero or less adds none.
void ParticleSystem::pEmit(int count) {
    const Mat4 world = transform().localToWorld();
    const Quat rot = transform().rotation();
    for (int i = 0; i < count && static_cast<int>(pParticles.size()) < maxParticles; ++i) {
        // Each call draws anew, so speed, lifetime and size vary independently. A startVariation
        // of 0.2 gives factors from 0.8 to 1.2.
        auto vary = [&](float v) { return v * (1 + startVariation * (pRandom() * 2 - 1)); };
        Vec3 localPos(0), dir(0, 0, 1);
        // Uniform direction on the sphere.
        float z = pRandom() * 2 - 1, a = pRandom() * 2 * kPi;
        // Uniform z with a uniform angle covers the sphere evenly. The max() keeps rounding from
        // handing sqrt a negative number.
        float rxy = std::sqrt(std::max(0.0f, 1 - z * z));
        Vec3 sphereDir(rxy * std::cos(a), rxy * std::sin(a), z);
        switch (shape) {
        case Shape::Point:
            dir = sphereDir;
            break;
        case Shape::Sphere:
            dir = sphereDir;
            // The cube root spreads points evenly through the volume: half the radius encloses 1/8
            // of it, and cbrt(0.125) is 0.5. A plain random radius would crowd the centre.
            localPos = sphereDir * shapeRadius * std::cbrt(pRandom());
            break;
        case Shape::Hemisphere:
            dir = Vec3(sphereDir.x, sphereDir.y, std::abs(sphereDir.z));
            localPos = dir * shapeRadius * std::cbrt(pRandom());
            break;
        case Shape::Cone: {
            // Directions within the cone around +Z, starting on a disc of the radius.
            float r = shapeRadius * std::sqrt(pRandom()), phi = pRandom() * 2 * kPi;
            localPos = Vec3(r * std::cos(phi), r * std::sin(phi), 0);
            float spread = std::tan(coneAngle * kDeg2Rad);
            // Tilt grows with distance from the axis: a particle at the centre leaves straight
            // along +Z, one at the rim at coneAngle. With a radius of 0 there is no rim to divide
            // by, so all go straight.
            Vec3 radial = shapeRadius > 0 ? localPos / shapeRadius : Vec3(0);
            dir = glm::normalize(Vec3(radial.x * spread, radial.y * spread, 1));
            break;
        }
        case Shape::Box:
            localPos = (Vec3(pRandom(), pRandom(), pRandom()) - 0.5f) * boxSize;
            dir = Vec3(0, 0, 1);
            break;
        }
        Particle p;
        p.position = Vec3(world * Vec4(localPos, 1));
        // Only the rotation is applied here, so the transform's scale changes where particles
        // start but not their speed.
        p.velocity = rot * dir * vary(startSpeed);
        // Kept above 0 because age is divided by it, and a startVariation above 1 could make it
        // negative.
        p.lifetime = std::max(0.001f, vary(startLifetime));
        p.size = vary(startSize);
        p.color = startColor;
        pParticles.push_back(p);
    }
}

// Multiplies startColor by the key colour at t, the share of life passed. Before the first key and
// after the last the end colours hold. With alpha 1 at 0.2 and alpha 0 at 0.8, t = 0.5 gives 0.3 /
// 0.6, so alpha 0.5. Two keys at one t make a sudden step.
Color ParticleSystem::pColorAt(float t) const {
    Color c = startColor;
    if (colorOverLifetime.empty()) {
        return c;
    }
    Color k = colorOverLifetime.front().color;
    for (size_t i = 1; i < colorOverLifetime.size(); ++i) {
        const ColorKey& a = colorOverLifetime[i - 1];
        const ColorKey& b = colorOverLifetime[i];
        if (t <= a.t) {
            k = a.color;
            break;
        }
        k = b.color;
        if (t < b.t) {
            k = lerp(a.color, b.color, (t - a.t) / std::max(1e-6f, b.t - a.t));
            break;
        }
    }
    // Uses the current startColor, not the one at birth, so changing it recolours living particles
    // too.
    return Color(c.r * k.r, c.g * k.g, c.b * k.b, c.a * k.a);
}

// The same key walk as pColorAt(), giving a factor on the particle's own size; 1 without keys.
float ParticleSystem::pSizeAt(float t) const {
    if (sizeOverLifetime.empty()) {
        return 1;
    }
    float k = sizeOverLifetime.front().size;
    for (size_t i = 1; i < sizeOverLifetime.size(); ++i) {
        const SizeKey& a = sizeOverLifetime[i - 1];
        const SizeKey& b = sizeOverLifetime[i];
        if (t <= a.t) {
            k = a.size;
            break;
        }
        k = b.size;
        if (t < b.t) {
            k = lerpUnclamped(a.size, b.size, (t - a.t) / std::max(1e-6f, b.t - a.t));
            break;
        }
    }
    return k;
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0) {
        return;
    }
    // Age and move what is alive.
    for (Particle& p : pParticles) {
        p.age += dt;
        // Velocity changes before position, so this step's gravity already counts in this step's
        // move.
        p.velocity.y -= gravityModifier * kGravity * dt;
        p.position += p.velocity * dt;
    }
    // Done before colouring, so t stays below 1 for the particles left.
    std::erase_if(pParticles, [](const Particle& p) { return p.age >= p.lifetime; });
    for (Particle& p : pParticles) {
        float t = p.age / p.lifetime;
        p.color = pColorAt(t);
    }
    if (!pPlaying) {
        return;
    }
    float before = pTime;
    pTime += dt;
    if (pEmitting) {
        // Emission over time ends at duration even when the step runs past it.
        float end = std::min(pTime, duration);
        if (emissionEnabled && rateOverTime > 0 && end > before) {
            pEmitCarry += (end - before) * rateOverTime * gDensity;
            // Only whole particles are emitted and the fraction is carried. At 10 per second and
            // full density, steps of 0.016 s add 0.16 each; the seventh reaches 1.12, emits one
            // and leaves 0.12.
            int n = static_cast<int>(pEmitCarry);
            pEmitCarry -= static_cast<float>(n);
            pEmit(n);
        }
        while (pNextBurst < bursts.size() && bursts[pNextBurst].time <= pTime &&
               bursts[pNextBurst].time <= duration) {
            if (emissionEnabled) {
                pEmit(thinned(bursts[pNextBurst].count));
            }
            // Moves on even with emission disabled, so a burst missed that way doesn't fire late
            // when it is enabled again.
            ++pNextBurst;
        }
    }
    if (pTime >= duration) {
        if (looping) {
            // Keeps the overshoot: with a duration of 5, a clock at 5.01 restarts at 0.01. The
            // test for 0 avoids fmod by zero, which gives NaN.
            pTime = duration > 0 ? std::fmod(pTime, duration) : 0;
            pNextBurst = 0;
            // Bursts of the new cycle that are already due.
            while (pNextBurst < bursts.size() && bursts[pNextBurst].time <= pTime) {
                if (emissionEnabled && pEmitting) {
                    pEmit(thinned(bursts[pNextBurst].count));
                }
                ++pNextBurst;
            }
        } else {
            pEmitting = false;
            // A one-shot system counts as playing until its last particle has died.
            if (pParticles.empty()) {
                pPlaying = false;
            }
        }
    }
}

// Worked out on demand; p.size keeps the size from birth.
float ParticleSystem::size(const Particle& p) const {
    return p.size * pSizeAt(p.age / p.lifetime);
}

void ParticleSystem::destroyAfterDuration(float factor) {
    // Destroys the whole object, not just this component.
    runtime().destroy(&object(), duration * factor);
}

Bounds ParticleSystem::bounds() const {
    // Starts as a point at the emitter, so the box includes that position even with no particles.
    Bounds b(transform().position(), Vec3(0));
    for (const Particle& p : pParticles) {
        b.encapsulate(Bounds(p.position, Vec3(size(p))));
    }
    return b;
}

void ParticleSystem::onLiveChanged(bool live) {
    Renderer::onLiveChanged(live);
    // Starts by itself only the first time it goes live; going live again doesn't restart it.
    // Children are left out, as each follows its own playOnAwake.
    if (live && playOnAwake && !pAutoPlayed) {
        pAutoPlayed = true;
        play(false);
    }
}

namespace {

// An entry of a key list: a map with the named members, or [first, second].
std::pair<const FieldValue*, const FieldValue*> keyParts(const FieldValue& e, const char* first,
                                                         const char* second) {
    // The pointers returned point into e, so they are good only while it lives. Extra members of a
    // map are ignored, but a list must have exactly two entries.
    if (e.isMap()) {
        const FieldValue* a = e.find(first);
        const FieldValue* b = e.find(second);
        if (!a || !b) {
            throw std::runtime_error(std::string("a key needs \"") + first + "\" and \"" + second +
                                     "\"");
        }
        return {a, b};
    }
    const FieldValue::List& l = e.asList();
    if (l.size() != 2) {
        throw std::runtime_error(std::string("a key is [") + first + ", " + second + "]");
    }
    return {&l[0], &l[1]};
}

template <class K, class F> void sortedKeys(std::vector<K>& out, F byTime) {
    // Stable, so keys with equal times keep their written order, which decides the direction of a
    // step between them.
    std::stable_sort(out.begin(), out.end(),
                     [&](const K& a, const K& b) { return byTime(a) < byTime(b); });
}

} // namespace

void readField(const FieldValue& v, ParticleSystem::Shape& out, FieldContext&) {
    // Indices are cast to Shape, so the order here must match the enum's.
    static const char* const kNames[] = {"Point", "Sphere", "Hemisphere", "Cone", "Box"};
    if (v.isNumber()) {
        double n = v.asNumber();
        // The floor test rejects fractions such as 1.5, and NaN as well, which passes both range
        // checks.
        if (n < 0 || n > 4 || n != std::floor(n)) {
            throw std::runtime_error("no particle shape number " + v.toJson());
        }
        out = static_cast<ParticleSystem::Shape>(static_cast<int>(n));
        return;
    }
    for (int i = 0; i < 5; ++i) {
        if (v.asString() == kNames[i]) {
            out = static_cast<ParticleSystem::Shape>(i);
            return;
        }
    }
    throw std::runtime_error("no particle shape " + v.toJson() +
                             " (Point, Sphere, Hemisphere, Cone or Box)");
}

void readField(const FieldValue& v, std::vector<ParticleSystem::Burst>& out, FieldContext& ctx) {
    // Filled aside and moved to out at the end, so an entry that throws leaves the old bursts
    // untouched.
    std::vector<ParticleSystem::Burst> list;
    for (const FieldValue& e : v.asList()) {
        auto [time, count] = keyParts(e, "time", "count");
        ParticleSystem::Burst b;
        readField(*time, b.time, ctx);
        readField(*count, b.count, ctx);
        if (b.count < 0) {
            throw std::runtime_error("a burst of " + count->toJson() + " particles");
        }
        list.push_back(b);
    }
    sortedKeys(list, [](const ParticleSystem::Burst& b) { return b.time; });
    out = std::move(list);
}

void readField(const FieldValue& v, std::vector<ParticleSystem::ColorKey>& out, FieldContext& ctx) {
    std::vector<ParticleSystem::ColorKey> list;
    for (const FieldValue& e : v.asList()) {
        auto [t, color] = keyParts(e, "t", "color");
        ParticleSystem::ColorKey k;
        readField(*t, k.t, ctx);
        readField(*color, k.color, ctx);
        list.push_back(k);
    }
    sortedKeys(list, [](const ParticleSystem::ColorKey& k) { return k.t; });
    out = std::move(list);
}

void readField(const FieldValue& v, std::vector<ParticleSystem::SizeKey>& out, FieldContext& ctx) {
    std::vector<ParticleSystem::SizeKey> list;
    for (const FieldValue& e : v.asList()) {
        auto [t, size] = keyParts(e, "t", "size");
        ParticleSystem::SizeKey k;
        readField(*t, k.t, ctx);
        readField(*size, k.size, ctx);
        list.push_back(k);
    }
    sortedKeys(list, [](const ParticleSystem::SizeKey& k) { return k.t; });
    out = std::move(list);
}

void ParticleSystem::registerType() {
    Registry::instance()
        .add<ParticleSystem>("ParticleSystem")
        .base("Renderer")
        .field("duration", &ParticleSystem::duration)
        .field("looping", &ParticleSystem::looping)
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("startLifetime", &ParticleSystem::startLifetime)
        .field("startSpeed", &ParticleSystem::startSpeed)
        .field("startSize", &ParticleSystem::startSize)
        .field("startVariation", &ParticleSystem::startVariation)
        .field("startColor", &ParticleSystem::startColor)
        .field("gravityModifier", &ParticleSystem::gravityModifier)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .field("emissionEnabled", &ParticleSystem::emissionEnabled)
        .field("rateOverTime", &ParticleSystem::rateOverTime)
        .field("bursts", &ParticleSystem::bursts)
        .field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
        .field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
        .field("shape", &ParticleSystem::shape)
        .field("shapeRadius", &ParticleSystem::shapeRadius)
        .field("coneAngle", &ParticleSystem::coneAngle)
        .field("boxSize", &ParticleSystem::boxSize);
}

} // namespace engine
