/*
 * Connects colliders to the physics world and to the body that carries them. Going live adds the
 * collider to the world; ceasing to be live or being destroyed takes it out. A transform write
 * just flags and queues the proxy, and bounds calls syncIfDirty before reading from the world.
 * Attaching and live changes also mark the nearest body's mass as dirty.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/internal/BulletWorld.h"
#include "engine/physics/internal/PhysicsInternal.h"

#include <atomic>

namespace engine {

namespace {
uint32_t nextColliderId() {
    // Atomic, so colliders created on different threads get different ids.
    static std::atomic<uint32_t> next{1};
    return next++;
}
} // namespace

namespace physics {

ScaledPose poseRelativeTo(const Object* frame, const Object& object) {
    ScaledPose out;
    if (frame == &object) {
        out.scale = object.transform().lossyScale();
        return out;
    }
    Mat4 m = object.transform().localToWorld();
    if (frame) {
        // Built with scale 1, so the frame's own scale remains in the result instead of being
        // divided out.
        Mat4 f = trs(frame->transform().position(), frame->transform().rotation(), Vec3(1));
        m = glm::inverse(f) * m;
    }
    out.position = Vec3(m[3]);
    glm::mat3 r(m);
    for (int i = 0; i < 3; ++i) {
        out.scale[i] = glm::length(r[i]);
        // An axis scaled to nothing gets a unit axis, which avoids dividing by zero.
        r[i] = out.scale[i] > 1e-12f ? r[i] / out.scale[i] : Vec3(i == 0, i == 1, i == 2);
    }
    if (glm::determinant(r) < 0) {
        // A mirrored object: keep the rotation proper and mirror along X.
        out.scale.x = -out.scale.x;
        // Negating one column makes the determinant positive, which quat_cast needs for a valid
        // rotation.
        r[0] = -r[0];
    }
    out.rotation = glm::normalize(glm::quat_cast(r));
    return out;
}

RigidBody* nearestBody(const Object& object) {
    for (const Object* o = &object; o; o = o->parent()) {
        if (RigidBody* b = o->get<RigidBody>()) {
            return b;
        }
    }
    return nullptr;
}

} // namespace physics

Collider::Collider() : pId(nextColliderId()) {}

// A copy gets its own id and starts outside any world. pFitted is set so that onAttached keeps the
// copied shape instead of refitting it.
Collider::Collider(const Collider& other)
    : Component(other), isTrigger(other.isTrigger), material(other.material), pId(nextColliderId()),
      pFitted(true) {
    // An own material is duplicated, so changes to the copy don't reach the original; a shared one
    // stays shared.
    if (other.pOwnCopy && other.material.get() == other.pOwnCopy) {
        material = std::make_shared<PhysicsMaterial>(*other.material);
        pOwnCopy = material.get();
    }
}

Collider::~Collider() {
    if (pWorld) {
        pWorld->pImpl->detach(this);
    }
}

PhysicsMaterial& Collider::ownMaterial() {
    // Assigning another material makes the pointers differ, so the next call copies that one.
    if (!material || material.get() != pOwnCopy) {
        auto copy =
            std::make_shared<PhysicsMaterial>(material ? *material : PhysicsMaterial::defaults());
        copy->name += " (Instance)";
        material = copy;
        pOwnCopy = copy.get();
    }
    return *material;
}

const PhysicsMaterial& Collider::effectiveMaterial() const {
    return material ? *material : PhysicsMaterial::defaults();
}

RigidBody* Collider::attachedBody() const {
    return physics::nearestBody(object());
}

Bounds Collider::bounds() const {
    if (pWorld && pProxy) {
        pWorld->pImpl->syncIfDirty();
        // Checked again because the sync ran in between.
        if (pProxy) {
            return pWorld->pImpl->colliderBounds(pProxy);
        }
    }
    // Not simulated: the box of the collider's solid around its object.
    SolidProperties s;
    // A null frame gives the pose in world space.
    physics::ScaledPose pose = physics::poseRelativeTo(nullptr, object());
    Bounds b(pose.position, Vec3(0));
    if (solidProperties(pose.scale, true, s) && s.volume > 0) {
        float r = std::cbrt(s.volume) * 0.5f;
        b = Bounds(pose.position + pose.rotation * s.centroid, Vec3(2 * r));
    }
    return b;
}

void Collider::onAttached() {
    // Fits once, so attaching again keeps later edits to the shape.
    if (!pFitted) {
        const MeshHolder* holder = object().get<MeshHolder>();
        fitTo(holder ? holder->mesh.get() : nullptr);
        pFitted = true;
    }
    pMarkBodyDirty();
}

void Collider::onLiveChanged(bool live) {
    if (live) {
        PhysicsWorld::of(runtime()).pImpl->add(this);
    } else if (pWorld && pProxy) {
        pWorld->pImpl->remove(this);
    }
    pMarkBodyDirty();
}

void Collider::onTransformWritten() {
    if (pProxy) {
        pProxy->poseDirty = true;
        pProxy->world->queue(*pProxy);
    }
}

void Collider::pMarkBodyDirty() const {
    if (RigidBody* b = physics::nearestBody(object())) {
        b->pMarkMassDirty();
    }
}

} // namespace engine
