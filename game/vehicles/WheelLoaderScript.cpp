/*
 * Runs the scoop from one number, pScoopAnimParam: idle at 0, then rising to 1 over a swing.
 * ActionSpecific starts it and deals out all the damage at that moment, while UpdateSpecific only
 * moves the number on and lets pPose turn it into angles. StartSpecific first hangs the scoop on
 * the arm, which the poses rely on, and ExplodeCarSpecific takes both off the loader.
 */
#include "game/vehicles/WheelLoaderScript.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/world/DestructibleScript.h"
#include "game/world/TrafficScript.h"

using engine::Vec3;

// A parabola over the cycle that is 0 at both ends and 1 in the middle: the arm stands at 285
// degrees for p = 0, 337.5 for p = 0.25, 355 for p = 0.5, and is back at 285 for p = 1.
Vec3 WheelLoaderScript::ArmPose(float p) {
    const float x = 2 * p - 1;
    return Vec3((1 - x * x) * 70 + 285, 180, 0);
}

// The same curve as the arm's, from 0 to 30 degrees and back. The angles are relative to the arm
// once the scoop is its child.
Vec3 WheelLoaderScript::ScoopPose(float p) {
    const float x = 2 * p - 1;
    return Vec3((1 - x * x) * 30, 0, 90);
}

void WheelLoaderScript::StartSpecific() {
    engine::Object& loader = object();
    engine::RigidBody* rb = pRigidBody();
    // The arm's colliders must not change how the loader drives.
    const Vec3 com = rb ? rb->centerOfMass() : Vec3(0);
    const Vec3 inertia = rb ? rb->inertiaTensor() : Vec3(1);
    const engine::Quat inertiaRotation = rb ? rb->inertiaTensorRotation() : engine::identityQuat();

    pArm = loader.findChild("WheelLoaderArms");
    pScoop = loader.findChild("WheelLoaderScoop");
    engine::Object* arm = pArm.get();
    engine::Object* scoop = pScoop.get();
    if (arm != nullptr && scoop != nullptr) {
        // Keeps the scoop where it stands in the world while making it swing with the arm.
        scoop->setParent(arm, true);
    }
    pPose();
    for (engine::Object* part : {arm, scoop}) {
        if (part == nullptr) {
            continue;
        }
        if (part->get<engine::MeshCollider>() == nullptr) {
            // Physics engines commonly accept a mesh collider on a moving body only when it is
            // convex.
            part->add<engine::MeshCollider>()->convex = true;
        }
        part->setLayer(engine::layers::Car);
    }
    ShareMaterialsToChildrenGeneric();
    // Has to come after the colliders are added, since attaching them can make the body work out
    // its mass properties anew.
    if (rb != nullptr) {
        rb->setCenterOfMass(com);
        rb->setInertiaTensor(inertia);
        rb->setInertiaTensorRotation(inertiaRotation);
    }
}

void WheelLoaderScript::pPose() {
    const float p = pScoopAnimParam;
    if (engine::Object* arm = pArm.get()) {
        arm->transform().setLocalEulerAngles(ArmPose(p));
    }
    if (engine::Object* scoop = pScoop.get()) {
        scoop->transform().setLocalEulerAngles(ScoopPose(p));
    }
}

void WheelLoaderScript::ActionSpecific() {
    if (pScoopAnimParam >= 0.0001f) {
        return; // the last scoop is still going
    }
    // Just above the 0.0001 limit that UpdateSpecific and the check above treat as idle, so the
    // swing counts as running from this call on.
    pScoopAnimParam = 0.0002f;
    ++actionsUsed;
    engine::Runtime& rt = runtime();
    engine::Object& loader = object();
    const Vec3 forward = loader.transform().forward();
    const Vec3 scoopAt =
        pScoop ? pScoop->transform().position() : loader.transform().position() + forward * 4.0f;
    const uint32_t mask = engine::layers::bit(engine::layers::Traffic) |
                          engine::layers::bit(engine::layers::DamagedTraffic) |
                          engine::layers::bit(engine::layers::Destructible);
    pScoopColliders =
        engine::PhysicsWorld::of(rt).overlapSphere(scoopAt + forward, kScoopReach, mask);
    PlaySound("WheelLoaderScoop_SFX");

    // One body can own several colliders in the sphere; without this list it would be exploded and
    // thrown once for each.
    std::vector<engine::Object*> done;
    for (engine::Collider* collider : pScoopColliders) {
        engine::Object& other = collider->object();
        if (other.isChildOf(&loader) || &other == &loader) {
            continue;
        }
        engine::RigidBody* body = collider->attachedBody();
        // The object that owns the behaviour: the collider's own, or its body's.
        engine::Object* owner = body ? &body->object() : &other;
        if (std::find(done.begin(), done.end(), owner) != done.end()) {
            continue;
        }
        done.push_back(owner);
        if (body == nullptr) {
            if (auto* prop = other.get<DestructibleScript>()) {
                // A wreck is counted only if this hit caused it: a prop already broken, or one
                // that survives, adds nothing.
                const bool whole = !prop->isBroken();
                prop->DestroyedByExplosion(other.transform().position() -
                                           loader.transform().position());
                if (whole && prop->isBroken()) {
                    ++actionWrecks;
                }
            }
        } else if (auto* traffic = owner->get<TrafficScript>()) {
            const bool whole = !traffic->isDestroyed();
            traffic->Explode(false);
            if (whole && traffic->isDestroyed()) {
                ++actionWrecks;
            }
            // Scaled by mass, so light and heavy traffic fly alike: per unit of mass 1200 up and
            // up to 600 forward. The forward part leaves out forward.y, so a loader on a slope
            // does not change the lift. Traffic wrecked earlier is thrown again too.
            const float m = body->mass * 120.0f;
            body->addForceAtPosition(Vec3(5 * forward.x * m, 10 * m, 5 * forward.z * m), scoopAt);
        }
    }
}

void WheelLoaderScript::UpdateSpecific() {
    if (pScoopAnimParam <= 0.0001f) {
        return;
    }
    const float dt = runtime().deltaTime();
    // Twice as fast in the first half, which makes the lift half as long as the lowering.
    pScoopAnimParam += pScoopAnimParam < 0.5f ? 2 * dt : dt;
    // Reset before pPose, so the last frame of the swing puts arm and scoop exactly back in the
    // rest pose.
    if (pScoopAnimParam > 1) {
        pScoopAnimParam = 0;
    }
    pPose();
}

void WheelLoaderScript::ExplodeCarSpecific() {
    for (engine::Object* part : {pArm.get(), pScoop.get()}) {
        if (part == nullptr) {
            continue;
        }
        if (part->get<engine::RigidBody>() == nullptr) {
            part->add<engine::RigidBody>();
        }
    }
    // A second pass, so that both parts have a body before either comes loose. The scoop is
    // detached as well, or it would stay on the arm; both keep their place in the world.
    for (engine::Object* part : {pArm.get(), pScoop.get()}) {
        if (part != nullptr) {
            part->setParent(nullptr, true);
        }
    }
}
