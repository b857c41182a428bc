/*
 * Shows a car breaking up, from the first hood smoke and damage textures to flying parts, blast
 * and light. MarkLooseParts puts a FallOffPartScript on the debris pieces, and ShowDamage and
 * DropParts find pieces by that script, so a piece without it stays on the car. ShowDamage frees
 * the pieces listed for one damage stage, DropParts those that are left, and both pass over parts
 * whose tHit is set. FindSmokeDummy belongs before SetUpHoodSmoke, which makes the emitter that
 * HoodSmoke switches.
 */
#include "game/vehicles/CarWreck.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "game/core/CarData.h"
#include "game/vehicles/FallOffPartScript.h"
#include "game/vehicles/VehicleResources.h"
#include "game/world/ExplosionLightScript.h"
#include "game/world/ExplosionRateScript.h"

using engine::Vec3;

void CarWreck::FindSmokeDummy(engine::Object& aCar, const std::string& aModel) {
    pSmokeDummy = aCar.findInDescendants(aModel + "Smoke_Dummy");
    // A missing dummy is not fatal: SetUpHoodSmoke then puts the smoke at the car's origin.
    if (!pSmokeDummy) {
        engine::log::warning("No smoke dummy found with name: " + aModel + "Smoke_Dummy");
    }
}

void CarWreck::SetUpHoodSmoke(engine::Runtime& aRuntime, engine::Object& aCar) {
    // The dummy may sit deep in the model, so its world position is converted into the car's own
    // space, where the emitter is attached.
    Vec3 smokeAt = pSmokeDummy
                       ? aCar.transform().inverseTransformPoint(pSmokeDummy->transform().position())
                       : Vec3(0);
    engine::Object* hood = vehicleres::SpawnUnder(aRuntime, "DamagedSmoke_PS", aCar, smokeAt);
    engine::ParticleSystem& hoodSmoke = vehicleres::ParticlesOf(*hood, "DamagedSmoke_PS");
    hoodSmoke.stop();
    pHoodSmoke = &hoodSmoke;
}

void CarWreck::MarkLooseParts(engine::Object& aCar, const CarData& aCarData) {
    for (const DicEntryPtr& part : aCarData.debrisList) {
        if (engine::Object* piece = aCar.findInDescendants(part->s())) {
            // A piece that already has the script keeps it with its own fallOffSpeed, so running
            // this twice does not add a second one. Names not found on the model are passed over.
            if (!piece->get<FallOffPartScript>()) {
                piece->add<FallOffPartScript>()->fallOffSpeed = aCarData.debrisFallOffSpeed;
            }
        }
    }
}

void CarWreck::HoodSmoke(bool anOn) {
    if (!pHoodSmoke) {
        return;
    }
    if (anOn) {
        pHoodSmoke->play();
    } else {
        pHoodSmoke->stop();
    }
}

void CarWreck::ShowDamage(engine::Runtime& aRuntime, engine::Object& aCar,
                          engine::Material* anOwnMaterial, float aDamage, const CarData* aCarData,
                          const engine::RigidBody* aBody) {
    // Each limit belongs to the higher stage: 0.4 and 0.59 are stage 1, 0.6 is stage 2, and 0.8
    // and above stage 3.
    const int stage = aDamage < 0.4f ? 0 : aDamage < 0.6f ? 1 : aDamage < 0.8f ? 2 : 3;
    // The texture is set for stage 0 too, so a call with low damage after a repair takes the marks
    // off again.
    if (anOwnMaterial) {
        anOwnMaterial->setTexture(
            "_Damage",
            vehicleres::LoadTexture(aRuntime, "_BaseMap" + std::to_string(stage) + "_Texture"));
    }
    if (stage == 0 || !aCarData) {
        return;
    }
    // Only the list of the present stage is used: a jump from 0.3 to 0.9 frees the pieces of stage
    // 3 and leaves those listed only for 1 and 2 to DropParts. The car data needs an entry for
    // each of the three stages.
    const DicEntryPtr& list = aCarData->damageDebrisDict.at("DamageDebris" + std::to_string(stage));
    engine::Random& random = engine::Random::global();
    for (const DicEntryPtr& name : list->l()) {
        for (FallOffPartScript* part : aCar.getInSelfAndDescendants<FallOffPartScript>(true)) {
            if (part->object().name() != name->s() || part->tHit) {
                continue;
            }
            // Glass is removed on the spot instead of being thrown. The continue matters, as the
            // part must not be touched once its object has been handed to destroy.
            if (name->s().find("Glass") != std::string::npos) {
                aRuntime.destroy(&part->object());
                continue;
            }
            engine::Object& piece = part->object();
            part->DisconnectFromVehicle(true);
            if (auto* body = piece.get<engine::RigidBody>()) {
                // The random part is at most 15 long, so with 15 upwards a piece never starts out
                // slower upwards than the car itself. Without aBody the car counts as standing
                // still.
                body->setVelocity((aBody ? aBody->velocity() : Vec3(0)) + Vec3(0, 15, 0) +
                                  random.insideUnitSphere() * 15.0f);
                body->setAngularVelocity(random.insideUnitSphere() * 5.0f);
            }
        }
    }
}

void CarWreck::SetOffBlast(engine::Runtime& aRuntime, engine::Object& aCar, int aLevel, Vec3 anAt,
                           float aCrashTime) {
    engine::Object* blast =
        vehicleres::Spawn(aRuntime, "CarExplosionDetonator" + std::to_string(aLevel));
    // Placed in world space before it is hung on the car below, so that it goes off at anAt and
    // then travels with the wreck.
    blast->transform().setPosition(anAt);
    for (size_t i = 0; i < blast->childCount(); ++i) {
        engine::Object* child = blast->child(i);
        if (child->name().find("Burst") != std::string::npos) {
            auto* rate = child->add<ExplosionRateScript>();
            rate->attachedObject = &aCar;
            rate->duration = aCrashTime;
        }
    }
    blast->setParent(&aCar);
    for (auto* ps : blast->getInSelfAndDescendants<engine::ParticleSystem>(true)) {
        // Systems that are already running are left alone, so they do not start over.
        if (!ps->isPlaying()) {
            ps->play(false);
        }
    }
}

void CarWreck::LightUp(engine::Runtime& aRuntime, engine::Object& aCar, Vec3 aPosition,
                       float aCrashTime, int aLevel) {
    engine::Object* light = aRuntime.createObject("Light");
    light->transform().setPosition(aPosition);
    // Level 2 with a crash time of 3 passes 4.5 and 30 to Init.
    light->add<ExplosionLightScript>()->Init(&aCar, aCrashTime + 1.5f,
                                             static_cast<float>(aLevel) * 5 + 20);
}

void CarWreck::DropParts(engine::Runtime& aRuntime, engine::Object& aCar, Vec3 aCarVelocity,
                         engine::Random& aRandom) {
    for (FallOffPartScript* part : aCar.getInSelfAndDescendants<FallOffPartScript>(true)) {
        // Parts that came off earlier are passed over, so they get no second push and no fire.
        if (part->tHit) {
            continue;
        }
        engine::Object& piece = part->object();
        part->DisconnectFromVehicle(true);
        if (auto* body = piece.get<engine::RigidBody>()) {
            // No extra lift here, unlike ShowDamage: the pieces scatter evenly around the car's
            // own velocity.
            body->setVelocity(aCarVelocity + aRandom.insideUnitSphere() * 15.0f);
            body->setAngularVelocity(aRandom.insideUnitSphere() * 5.0f);
        }
        // A piece's origin can lie far from its visible shape, so the fire goes to the centre of
        // the renderer's bounds, with the origin as fallback.
        Vec3 centre = piece.transform().position();
        if (engine::Renderer* r = piece.get<engine::Renderer>()) {
            centre = r->bounds().center;
        }
        engine::Object* fire = vehicleres::Spawn(aRuntime, "CarDebrisExplosion_PS");
        fire->transform().setPosition(centre);
        // Attached to the piece, not to the car, so the fire flies along with it.
        fire->setParent(&piece);
        vehicleres::ParticlesOf(*fire, "CarDebrisExplosion_PS").play();
    }
}
