/*
 * Ties the prop, building and small helper behaviours to the text names under which the component
 * registry knows them, together with those of their operations and fields that can be reached by
 * name. The two helpers copy templates into the running world: PlayEffect goes through
 * CopyTemplate, so a missing effect raises the same GameError, then starts the particles and
 * schedules the copy's removal. Neither keeps state of its own; objects are made and removed
 * through the Runtime passed in.
 */
#include "game/world/WorldPropBehaviours.h"

#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/GameError.h"
#include "game/world/AutoDestruct.h"
#include "game/world/AutoHide.h"
#include "game/world/BuildingDestructionScript.h"
#include "game/world/DebrisScript.h"
#include "game/world/Destroy.h"
#include "game/world/DestructibleScript.h"
#include "game/world/Hide.h"
#include "game/world/MovingCoinScript.h"
#include "game/world/ObjectScript.h"
#include "game/world/RelayCollisionToParent.h"
#include "game/world/TextureScrollScript.h"

void RegisterPropBehaviours() {
    auto& r = engine::Registry::instance();
    r.add<DestructibleScript>("DestructibleScript")
        .operation("DestroyByBelow", &DestructibleScript::DestroyByBelow)
        .operation("DestroyedByExplosion", &DestructibleScript::DestroyedByExplosion)
        .operation("ExplodeByBuildingExplosion", &DestructibleScript::ExplodeByBuildingExplosion);
    r.add<BuildingDestructionScript>("BuildingDestructionScript")
        .operation("Init", &BuildingDestructionScript::Init);
    r.add<DebrisScript>("DebrisScript").operation("initialize", &DebrisScript::initialize);
    r.add<RelayCollisionToParent>("RelayCollisionToParent")
        .field("destructibleParent", &RelayCollisionToParent::destructibleParent);
    r.add<AutoDestruct>("AutoDestruct");
    r.add<AutoHide>("AutoHide").field("time", &AutoHide::time);
    r.add<Hide>("Hide").operation("HideMe", &Hide::HideMe);
    r.add<Destroy>("Destroy")
        .operation("DestroyMe", &Destroy::DestroyMe)
        .operation("DestroyMeDelayed", &Destroy::DestroyMeDelayed);
    r.add<ObjectScript>("ObjectScript");
    r.add<TextureScrollScript>("TextureScrollScript")
        .field("ScrollVector", &TextureScrollScript::ScrollVector)
        .field("tScroll", &TextureScrollScript::tScroll);
    r.add<MovingCoinScript>("MovingCoinScript");
}

namespace worldprops {

engine::Object* CopyTemplate(engine::Runtime& aRuntime, const std::string& aName,
                             engine::Vec3 aPosition, const engine::Quat& aRotation) {
    auto templ = aRuntime.resources().load<engine::Template>(aName);
    // A template without a root counts as missing too, because the code below reads the root's
    // components and transform.
    if (!templ || !templ->root) {
        throw GameError("Resource not found: " + aName);
    }
    // A model keeps its own turn under the one given; an emitter is aimed by its spawner.
    const engine::Quat turn = templ->root->get<engine::ParticleSystem>() != nullptr
                                  ? aRotation
                                  : aRotation * templ->root->transform().localRotation();
    // Given an identity turn, a model without an emitter on its root stands exactly as in its
    // template, while an emitter root drops its own turn.
    return aRuntime.instantiate(*templ->root, aPosition, turn);
}

engine::Object* PlayEffect(engine::Runtime& aRuntime, const std::string& aName,
                           engine::Vec3 aPosition, const engine::Quat& aRotation, float aLifeTime) {
    engine::Object* effect = CopyTemplate(aRuntime, aName, aPosition, aRotation);
    // The emitter may sit on a child; with none found nothing is played.
    auto* particles = effect->getInChildren<engine::ParticleSystem>(true);
    if (particles != nullptr) {
        particles->play();
    }
    // With the default -1 a 2 s emitter lives 2 s; 0.5 gives 0.5 s whatever the emitter says.
    // Without particles the default gives 0.
    const float life = aLifeTime >= 0.0f ? aLifeTime : particles ? particles->duration : 0.0f;
    aRuntime.destroy(effect, life);
    // The pointer is good only until the removal scheduled above, so callers must not keep it
    // longer.
    return effect;
}

} // namespace worldprops
