// CarWreck: what damage and the wreck do to the player's car's model. Hood
// smoke at the smoke dummy, damage textures and the loose parts that fall off
// at each damage stage; on the wreck the detonator blast riding on the car,
// its light, and every loose part flung off burning. The damage itself, the
// wreck's push and what it tells the run stay on CarScript.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

#include <string>

namespace engine {
class Material;
class Object;
class ParticleSystem;
class Random;
class RigidBody;
class Runtime;
} // namespace engine

class CarData;

class CarWreck {
public:
    // ---- set-up
    // The model's "Smoke_Dummy" (a warning when it has none).
    void FindSmokeDummy(engine::Object& aCar, const std::string& aModel);
    // Hood smoke at the smoke dummy (the car's origin without one), stopped.
    void SetUpHoodSmoke(engine::Runtime& aRuntime, engine::Object& aCar);
    // Every part named in the car's debris list can fall off.
    static void MarkLooseParts(engine::Object& aCar, const CarData& aCarData);

    // ---- damage
    void HoodSmoke(bool anOn);
    // The damage texture for aDamage on anOwnMaterial; from the second stage on,
    // that stage's debris falls off (glass shatters: it is removed).
    void ShowDamage(engine::Runtime& aRuntime, engine::Object& aCar,
                    engine::Material* anOwnMaterial, float aDamage, const CarData* aCarData,
                    const engine::RigidBody* aBody);

    // ---- wreck
    // The detonator blast of aLevel at anAt, riding on the car; its bursts burn
    // for aCrashTime, as hard as the wreck flies.
    static void SetOffBlast(engine::Runtime& aRuntime, engine::Object& aCar, int aLevel,
                            engine::Vec3 anAt, float aCrashTime);
    // The blast's light at aPosition, following the car.
    static void LightUp(engine::Runtime& aRuntime, engine::Object& aCar, engine::Vec3 aPosition,
                        float aCrashTime, int aLevel);
    // Every loose part still on the car flung off at aCarVelocity, burning.
    static void DropParts(engine::Runtime& aRuntime, engine::Object& aCar,
                          engine::Vec3 aCarVelocity, engine::Random& aRandom);

    engine::Handle<engine::ParticleSystem> pHoodSmoke;
    engine::Handle<engine::Object> pSmokeDummy;
};
