// Particle systems: world-space particles emitted by rate and bursts, drawn as
// camera-facing billboards. Simulated in game time (pause freezes them, slow
// motion slows them). play() and stop() include child systems; stop() only
// stops emission, so live particles run out.
#pragma once

#include "engine/render/Renderer.h"

#include <cstdint>
#include <vector>

namespace engine {

class ParticleSystem final : public Renderer {
    ENGINE_COMPONENT(ParticleSystem)
public:
    enum class Shape { Point, Sphere, Hemisphere, Cone, Box };
    struct Burst {
        float time = 0; // seconds into the cycle
        int count = 10;
    };
    struct ColorKey {
        float t = 0; // 0..1 of the particle's life
        Color color;
    };
    struct SizeKey {
        float t = 0;
        float size = 1; // multiplier of the start size
    };
    struct Particle {
        Vec3 position{0};
        Vec3 velocity{0};
        float age = 0;      // s
        float lifetime = 1; // s
        float size = 1;     // m
        Color color;
    };

    // Main settings.
    float duration = 5; // s of emission per cycle (particle lifetimes not included)
    bool looping = true;
    bool playOnAwake = true;
    float startLifetime = 5;  // s
    float startSpeed = 5;     // m/s
    float startSize = 1;      // m
    float startVariation = 0; // 0..1: lifetime, speed and size vary by up to this fraction
    Color startColor{1, 1, 1, 1};
    float gravityModifier = 0; // x 9.81 m/s^2 downwards
    int maxParticles = 1000;
    // Emission.
    bool emissionEnabled = true;
    float rateOverTime = 10; // particles per second
    std::vector<Burst> bursts;
    // Shape (in the object's axes).
    Shape shape = Shape::Cone;
    float shapeRadius = 1; // m
    float coneAngle = 25;  // degrees
    Vec3 boxSize{1, 1, 1}; // m
    // Over the particle's life.
    std::vector<ColorKey> colorOverLifetime; // empty: constant
    std::vector<SizeKey> sizeOverLifetime;   // empty: constant

    void play(bool withChildren = true);
    void stop(bool withChildren = true);
    void stopEmitting(bool withChildren = true) { stop(withChildren); }
    void clear(bool withChildren = true);
    bool isPlaying() const { return pPlaying; }
    bool isEmitting() const { return pPlaying && pEmitting; }
    bool isAlive() const { return pPlaying || !pParticles.empty(); }
    // Emits now, whatever the rate.
    void emit(int count);
    float time() const { return pTime; }
    size_t particleCount() const { return pParticles.size(); }
    const std::vector<Particle>& particles() const { return pParticles; }
    // A particle's drawn size now (start size x size over life), m.
    float size(const Particle& p) const;

    // One step of game time (the renderer calls it once a frame).
    void simulate(float dt);
    // Destroys the object after this system's duration x factor of game time.
    void destroyAfterDuration(float factor = 1);

    Bounds bounds() const override;
    void onLiveChanged(bool live) override;

    static void registerType();

    // The share of particles every system emits (the quality level's; 1 by
    // default). A burst keeps at least one particle.
    static void setDensity(float share);
    static float density();

private:
    void pEmit(int count);
    float pRandom(); // 0..1
    Color pColorAt(float t) const;
    float pSizeAt(float t) const;

    std::vector<Particle> pParticles;
    bool pPlaying = false;
    bool pEmitting = false;
    bool pAutoPlayed = false;
    float pTime = 0;
    float pEmitCarry = 0;
    size_t pNextBurst = 0;
    uint64_t pRng = 0x9E3779B97F4A7C15ull;
};

// Reading the settings from template and scene data. A burst is
// {"time": s, "count": n} or [s, n]; a colour key {"t": 0..1, "color": [r, g, b, a]}
// or [t, [r, g, b, a]]; a size key {"t": 0..1, "size": k} or [t, k]. Lists are
// put in time order. The shape is its name ("Cone") or its number.
class FieldValue;
struct FieldContext;
void readField(const FieldValue& v, ParticleSystem::Shape& out, FieldContext& ctx);
void readField(const FieldValue& v, std::vector<ParticleSystem::Burst>& out, FieldContext& ctx);
void readField(const FieldValue& v, std::vector<ParticleSystem::ColorKey>& out, FieldContext& ctx);
void readField(const FieldValue& v, std::vector<ParticleSystem::SizeKey>& out, FieldContext& ctx);

} // namespace engine
