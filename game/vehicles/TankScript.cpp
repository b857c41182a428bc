/*
 * Scrolls the tread textures and fires the cannon. UpdateSpecific advances the two track offsets
 * and counts pFireReload down; ActionSpecific does nothing until that timer has run out, then
 * restarts it and sets off shell, recoil, flash, shake and sound in one call. StartSpecific looks
 * the tracks up beforehand, and a track that is missing is skipped when scrolling.
 */
#include "game/vehicles/TankScript.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Layers.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "game/camera/CameraShake.h"
#include "game/core/CarData.h"
#include "game/vehicles/BulletScript.h"
#include "game/vehicles/VehicleResources.h"

using engine::Vec3;

void TankScript::StartSpecific() {
    engine::Object& tank = object();
    pTankTrackLeft = tank.findChild("TankTrackLeft");
    pTankTrackRight = tank.findChild("TankTrackRight");
    // The wheels stay for the suspension; only the tracks show.
    for (const auto& handle : pWheels) {
        if (engine::Object* wheel = handle.get()) {
            if (auto* r = wheel->get<engine::Renderer>()) {
                r->setEnabled(false);
            }
        }
    }
}

void TankScript::UpdateSpecific() {
    const float dt = runtime().deltaTime();
    const float s = carData ? carData->currentSpeed : 0.0f;
    const engine::RigidBody* rb = pRigidBody();
    const float w = rb ? rb->angularVelocity().y : 0.0f;
    // Speed moves both treads alike and the yaw rate w splits them. At s = 10 and w = 0.5 the left
    // gains 3 - 1 = 2 a second and the right 3 + 1 = 4; turning on the spot runs them in opposite
    // directions.
    pTrackOffsetLeft += dt * (0.3f * s - 2 * w);
    pTrackOffsetRight += dt * (0.3f * s + 2 * w);
    const std::pair<engine::Object*, float> tracks[] = {{pTankTrackLeft.get(), -pTrackOffsetLeft},
                                                        {pTankTrackRight.get(), pTrackOffsetRight}};
    for (const auto& [track, offset] : tracks) {
        if (track == nullptr) {
            continue;
        }
        if (auto* r = track->get<engine::Renderer>()) {
            if (auto m = r->sharedMaterial()) {
                m->setTextureOffset("_BaseMap", engine::Vec2(0, offset));
            }
        }
    }
    if (pFireReload > 0) {
        pFireReload -= dt;
    }
}

void TankScript::ActionSpecific() {
    if (pFireReload > 0) {
        return;
    }
    engine::RigidBody* rb = pRigidBody();
    // Checked before the reload and the counter are touched, so a tank without a body uses up no
    // shot.
    if (rb == nullptr) {
        return;
    }
    pFireReload = 1;
    ++actionsUsed;
    engine::Runtime& rt = runtime();
    const engine::Transform& t = object().transform();
    const Vec3 forward = t.forward();

    engine::Object* shell = rt.createObject("TankShell");
    shell->setLayer(engine::layers::Car);
    shell->transform().setPosition(t.transformPoint(Vec3(0, 2, 9)));
    shell->transform().setRotation(t.rotation());
    shell->transform().setLocalScale(Vec3(0.7f));
    shell->add<engine::SphereCollider>();
    auto* body = shell->add<engine::RigidBody>();
    body->interpolate = true;
    // At 300 units a second the shell covers 6 units in a step of 0.02 s, enough to pass through a
    // thin wall between two steps without continuous collision.
    body->continuousCollision = true;
    body->useGravity = false;
    body->setVelocity(forward * 300.0f);
    auto* bullet = shell->add<BulletScript>();
    bullet->firedBy = this;

    // Scaled by mass, so the kick accelerates a light and a heavy tank equally. It pushes back and
    // up at the muzzle; with that point ahead of and above the centre of mass, both parts tip the
    // nose up.
    rb->addForceAtPosition((t.up() * 50.0f - forward * 350.0f) * rb->mass,
                           t.transformPoint(Vec3(0, 2.25f, 9)));

    // Same steps as vehicleres::PlayEffect, written out because the flash also has to be turned
    // along the barrel. It is not parented, so it stays where the shot was fired while the tank
    // moves on.
    engine::Object* flash = vehicleres::Spawn(rt, "TankFire_PS");
    flash->transform().setPositionAndRotation(shell->transform().position(),
                                              engine::lookRotation(forward, t.up()));
    engine::ParticleSystem& ps = vehicleres::ParticlesOf(*flash, "TankFire_PS");
    ps.play();
    rt.destroy(flash, ps.duration);

    pAddCameraShake(CameraShake(0.5f, 1.0f, 0.25f));
    PlaySound("TankFire_SFX");
}
