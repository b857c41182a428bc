// CarExhausts: the puffs and nitro flames at the player's car's exhausts (up
// to five, at the model's "Exhaust<n>_Dummy" points). A puff on a standing
// start, the flames for as long as nitro burns, longer as nitro builds up.
// The puffs' list stays on CarScript (pExhaustPSList): the vehicle types place
// their own effects at the exhausts.
#pragma once

#include "engine/core/Handle.h"

#include <vector>

namespace engine {
class Object;
class ParticleSystem;
class Runtime;
} // namespace engine

class CarData;

class CarExhausts {
public:
    using EffectList = std::vector<engine::Handle<engine::ParticleSystem>>;

    // A stopped puff and a stopped flame at every exhaust of aCar; the puffs go
    // into aPuffs.
    void SetUp(engine::Runtime& aRuntime, engine::Object& aCar, const CarData& aCarData,
               EffectList& aPuffs);
    // Lights the flames (aStart) or puts out burning ones.
    void Nitro(bool aStart);
    // Burning flames shoot out faster as aNitroIntensity (0..1) builds up.
    void UpdateNitro(float aNitroIntensity);
    // A puff from every exhaust, unless the flames burn.
    void Puff(const EffectList& aPuffs);

    EffectList pExhaustNitroPSList;
    float pNitroStartSize = -1.0f;
    float pNitroStartSpeed = -1.0f;

private:
    bool pFlamesBurning() const;
};
