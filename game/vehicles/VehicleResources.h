// Loading the vehicles' named resources: effect and overlay templates copied
// into the scene, and textures. A missing one is a content error (GameError
// naming it), so a broken asset set shows in the log rather than as a car
// with silently missing parts.
#pragma once

#include "engine/core/Math.h"

#include <memory>
#include <string>

namespace engine {
class Object;
class ParticleSystem;
class Runtime;
class Texture;
} // namespace engine

namespace vehicleres {

// A copy of the template aName as a new scene root (named aName + "(Clone)").
engine::Object* Spawn(engine::Runtime& aRuntime, const std::string& aName);
// A copy parented to aParent at aLocalPosition with no local rotation.
engine::Object* SpawnUnder(engine::Runtime& aRuntime, const std::string& aName,
                           engine::Object& aParent, engine::Vec3 aLocalPosition);
// The texture aName.
std::shared_ptr<engine::Texture> LoadTexture(engine::Runtime& aRuntime, const std::string& aName);
// The first particle system on the object or below it; GameError when there is none.
engine::ParticleSystem& ParticlesOf(engine::Object& anObject, const std::string& aName);
// A one-shot effect at aPosition: copied, played, removed after its duration.
engine::Object* PlayEffect(engine::Runtime& aRuntime, const std::string& aName,
                           engine::Vec3 aPosition);

} // namespace vehicleres
