/*
 * Loads named templates and textures and turns a failed load into a GameError, so callers can use
 * the results without a null check. SpawnUnder and PlayEffect both build on Spawn.
 */
#include "game/vehicles/VehicleResources.h"

#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "game/core/GameError.h"

namespace vehicleres {

engine::Object* Spawn(engine::Runtime& aRuntime, const std::string& aName) {
    auto tpl = aRuntime.resources().load<engine::Template>(aName);
    // A template that loads but has no root object counts as missing too.
    if (!tpl || !tpl->root) {
        throw GameError("Resource not found: " + aName);
    }
    return aRuntime.instantiate(*tpl->root);
}

engine::Object* SpawnUnder(engine::Runtime& aRuntime, const std::string& aName,
                           engine::Object& aParent, engine::Vec3 aLocalPosition) {
    engine::Object* copy = Spawn(aRuntime, aName);
    // The local position and rotation are overwritten next, so of the template's own root
    // placement only the scale remains.
    copy->setParent(&aParent, false);
    copy->transform().setLocalPosition(aLocalPosition);
    copy->transform().setLocalRotation(engine::identityQuat());
    return copy;
}

std::shared_ptr<engine::Texture> LoadTexture(engine::Runtime& aRuntime, const std::string& aName) {
    auto texture = aRuntime.resources().load<engine::Texture>(aName);
    if (!texture) {
        throw GameError("Texture not found: " + aName);
    }
    return texture;
}

// aName serves only the error message. The reference is good for as long as the object lives.
engine::ParticleSystem& ParticlesOf(engine::Object& anObject, const std::string& aName) {
    auto* ps = anObject.getInChildren<engine::ParticleSystem>(true);
    if (!ps) {
        throw GameError("No particle system in " + aName);
    }
    return *ps;
}

engine::Object* PlayEffect(engine::Runtime& aRuntime, const std::string& aName,
                           engine::Vec3 aPosition) {
    engine::Object* copy = Spawn(aRuntime, aName);
    copy->transform().setPosition(aPosition);
    engine::ParticleSystem& ps = ParticlesOf(*copy, aName);
    ps.play();
    // The lifetime comes from the first particle system alone, and the returned pointer must not
    // be kept beyond it.
    aRuntime.destroy(copy, ps.duration);
    return copy;
}

} // namespace vehicleres
