/*
 * Flies a shell's smoke trail along with it and makes the shell burst once. A contact plays the
 * sound and throws debris at the point of impact before it calls Remove; a shell whose life runs
 * out goes to Remove directly, without debris. Remove sets off the blast, reports it to the car
 * that fired and destroys shell and trail. pRemoved is set there first and tested by the other
 * handlers, so a later call in the same frame does nothing.
 */
#include "game/vehicles/BulletScript.h"

#include "engine/core/Contact.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Layers.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/Scripts.h"
#include "game/race/TrackManager.h"
#include "game/race/TrackScript.h"
#include "game/vehicles/CarScript.h"
#include "game/vehicles/VehicleResources.h"
#include "game/world/ExplosionManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

using engine::Vec3;

void BulletScript::awake() {
    // The trail is an object of its own, not a child, so it can outlast the shell; update() has to
    // move it along.
    engine::Object* trail = vehicleres::Spawn(runtime(), "TankShellTrail_PS");
    trail->transform().setPosition(transform().position());
    vehicleres::ParticlesOf(*trail, "TankShellTrail_PS").play();
    pTrail = trail;
}

void BulletScript::update() {
    if (pRemoved) {
        return;
    }
    pLifeTime -= runtime().deltaTime();
    if (engine::Object* trail = pTrail.get()) {
        trail->transform().setPosition(transform().position());
    }
    if (pLifeTime < 0) {
        Remove();
    }
}

void BulletScript::onContactBegin(const engine::Contact& aContact) {
    if (pRemoved) {
        return;
    }
    engine::Runtime& rt = runtime();
    // A contact may come without points: the shell's own position and its reversed flight
    // direction then stand in.
    const Vec3 at =
        aContact.points.empty() ? transform().position() : aContact.points.front().point;
    const Vec3 normal =
        aContact.points.empty() ? -transform().forward() : aContact.points.front().normal;

    if (Scripts::audioManager != nullptr) {
        float distance = 0;
        if (engine::Camera* camera = engine::Camera::main()) {
            distance = engine::distance(camera->transform().position(), transform().position());
        }
        // The volume falls with the distance to the camera: 0.7 at 100 units, and 0.3 from about
        // 233 units on.
        Scripts::audioManager->PlaySFX("TankFireImpact_SFX",
                                       std::max(1.0f - 0.003f * distance, 0.3f));
    }

    // Concrete chips: about three of every ten template pieces, thrown up and out.
    engine::Object* debris = vehicleres::Spawn(rt, "BuildingDebris_Concrete_Prefab");
    debris->transform().setPositionAndRotation(at, engine::lookRotation(normal));
    rt.destroy(debris, 5);
    engine::Random& random = engine::Random::global();
    auto material = rt.resources().load<engine::PhysicsMaterial>("Misc/SmallDebrisMaterial");
    std::vector<engine::Object*> pieces;
    for (size_t i = 0; i < debris->childCount(); ++i) {
        pieces.push_back(debris->child(i));
    }
    // A piece stays when the running sum passes a whole number. From a start of 0.15 the third
    // piece reaches 1.05, the seventh 2.25 and the tenth 3.15, so those three stay; the random
    // start varies which.
    float r = random.range(0.0f, 0.4f);
    int last = 0;
    for (engine::Object* piece : pieces) {
        r += 0.3f;
        const int k = static_cast<int>(std::floor(r));
        if (k == last) {
            rt.destroy(piece);
            continue;
        }
        // The kept pieces start together at the point of impact and fly apart by their velocities
        // alone.
        piece->transform().setLocalPosition(Vec3(0));
        auto* body = piece->get<engine::RigidBody>();
        if (body == nullptr) {
            body = piece->add<engine::RigidBody>();
        }
        const engine::Vec2 u = random.insideUnitCircle();
        const Vec3 velocity(20 * u.x, 20, 20 * u.y);
        body->setVelocity(velocity);
        piece->setLayer(engine::layers::Debris);
        auto* hull = piece->add<engine::MeshCollider>();
        hull->convex = true;
        hull->material = material;
        // The axis lies level and square to the flight, so a piece tumbles the way it flies,
        // faster the more it goes sideways.
        body->addTorque(engine::cross(Vec3(0, 1, 0), velocity) * 300000.0f);
        rt.destroy(piece, 3);
        last = k;
    }
    vehicleres::PlayEffect(rt, "DebrisDust_PS", at);
    vehicleres::PlayEffect(rt, "TankShellExplosion_PS", at);
    Remove();
}

void BulletScript::Remove() {
    if (pRemoved) {
        return;
    }
    pRemoved = true;
    engine::Runtime& rt = runtime();
    TrackScript* flow = Scripts::trackScript;
    ExplosionManager* blasts = flow && flow->trackManager
                                   ? flow->trackManager->explosionManager.get()
                                   : ExplosionManager::Current();
    if (blasts != nullptr) {
        ExplosionScript* blast =
            blasts->AddExplosionNoShockwaveNoDecal(transform().position(), 10.0f);
        // The handle yields null once the car is gone; the blast then goes off uncounted.
        if (CarScript* car = firedBy.get()) {
            car->TrackActionBlast(blast);
        }
    }
    rt.destroy(&object());
    if (engine::Object* trail = pTrail.get()) {
        if (auto* ps = trail->getInChildren<engine::ParticleSystem>(true)) {
            ps->stop(true);
        }
        // The stopped trail stays for one more second instead of vanishing with the shell.
        rt.destroy(trail, 1);
    }
}
