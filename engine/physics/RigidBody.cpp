/*
 * Holds a body's game-side state and passes it on to the solver body once there is one. While
 * pProxy is set, velocities live in the Bullet body and the latest pose in the proxy; before that
 * they sit in pVelocity, pAngularVelocity and the transform. Forces are just summed here, and the
 * world's next step consumes and clears the sums. Mass properties are worked out on demand from
 * the colliders below the object and cached until they are marked dirty or mass changes. Going
 * live joins the world, and going live or leaving it also dirties the nearest body above, whose
 * share of colliders changes.
 */
#include "engine/physics/RigidBody.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/internal/BulletWorld.h"
#include "engine/physics/internal/PhysicsInternal.h"

namespace engine {

using physics::bt;
using physics::toQuat;
using physics::toVec;

namespace {

// Zeroes the components of v on frozen world axes.
Vec3 masked(Vec3 v, int constraints, int firstFlag) {
    for (int i = 0; i < 3; ++i) {
        // firstFlag is the X flag and the shift reaches Y and Z: with constraints 4 (PositionY)
        // and firstFlag 2, the test hits at i = 1 and clears v.y.
        if (constraints & (firstFlag << i)) {
            v[i] = 0;
        }
    }
    return v;
}

// Frozen axes go first, so they use up none of the limit. With limit 2.5, (3, 0, 4) has length 5
// and becomes (1.5, 0, 2). A negative limit counts as 0, and a zero spin skips the division.
Vec3 clampedAngular(Vec3 w, const RigidBody& b) {
    w = masked(w, b.constraints, freeze::RotationX);
    float len = glm::length(w);
    float limit = std::max(0.0f, b.maxAngularVelocity);
    return len > limit ? w * (limit / len) : w;
}

// One collider's share, already in the root's frame, so shares can be summed directly.
struct Solid {
    float volume;
    Vec3 centroid;
    glm::mat3 inertia; // per unit mass about the centroid, in the body's axes
};

void collectSolids(const Object& o, const Object& root, std::vector<Solid>& out) {
    // The root is exempt from the test, as it carries the body being measured.
    if (&o != &root && (o.get<RigidBody>() || !o.activeSelf())) {
        return; // a body of its own takes its subtree
    }
    bool poseKnown = false;
    physics::ScaledPose pose;
    for (size_t i = 0; i < o.componentCount(); ++i) {
        auto* c = dynamic_cast<const Collider*>(o.component(i));
        if (!c || c->destroyRequested() || !c->enabled() || c->isTrigger) {
            continue;
        }
        // Several colliders on one object share the pose, and an object without solids never asks
        // for it.
        if (!poseKnown) {
            pose = physics::poseRelativeTo(&root, o);
            poseKnown = true;
        }
        SolidProperties s;
        if (!c->solidProperties(pose.scale, true, s) || s.volume <= 0) {
            continue;
        }
        // The solid comes in its object's axes; R I Rᵀ turns the tensor into the root's axes, as
        // the line below does for the centroid.
        glm::mat3 r = glm::mat3_cast(pose.rotation);
        out.push_back({s.volume, pose.position + pose.rotation * s.centroid,
                       r * s.inertia * glm::transpose(r)});
    }
    for (size_t i = 0; i < o.childCount(); ++i) {
        collectSolids(*o.child(i), root, out);
    }
}

} // namespace

// Settings and explicit mass values are copied; velocities, pending forces, proxy and world are
// not. The copy starts at rest and outside the world, and its mass cache starts dirty.
RigidBody::RigidBody(const RigidBody& other)
    : Component(other), mass(other.mass), drag(other.drag), angularDrag(other.angularDrag),
      useGravity(other.useGravity), isKinematic(other.isKinematic), interpolate(other.interpolate),
      continuousCollision(other.continuousCollision), constraints(other.constraints),
      maxAngularVelocity(other.maxAngularVelocity), pExplicitCenter(other.pExplicitCenter),
      pExplicitInertia(other.pExplicitInertia),
      pExplicitInertiaRotation(other.pExplicitInertiaRotation), pCenter(other.pCenter),
      pInertia(other.pInertia), pInertiaRotation(other.pInertiaRotation) {}

RigidBody::~RigidBody() {
    // The world clears both pointers when it goes first, so a body that outlives it skips this.
    if (pWorld && pProxy) {
        pWorld->pImpl->remove(this);
    }
}

// ---- velocities

Vec3 RigidBody::velocity() const {
    return pProxy ? toVec(pProxy->rb->getLinearVelocity()) : pVelocity;
}

void RigidBody::setVelocity(Vec3 v) {
    v = masked(v, constraints, freeze::PositionX);
    if (pProxy) {
        pProxy->rb->setLinearVelocity(bt(v));
        // A sleeping body is not integrated, so without the wake the new velocity would have no
        // effect.
        pProxy->world->wake(*pProxy);
    } else {
        pVelocity = v;
    }
}

Vec3 RigidBody::angularVelocity() const {
    return pProxy ? toVec(pProxy->rb->getAngularVelocity()) : pAngularVelocity;
}

void RigidBody::setAngularVelocity(Vec3 w) {
    w = clampedAngular(w, *this);
    if (pProxy) {
        pProxy->rb->setAngularVelocity(bt(w));
        pProxy->world->wake(*pProxy);
    } else {
        pAngularVelocity = w;
    }
}

Vec3 RigidBody::pointVelocity(Vec3 worldPoint) const {
    // v + w x r: at rest but spinning at (0, 0, 2), a point 1 m along X from the centre moves at
    // (0, 2, 0).
    return velocity() + glm::cross(angularVelocity(), worldPoint - worldCenterOfMass());
}

// ---- pose

Vec3 RigidBody::position() const {
    // The transform may hold a pose blended for drawing, so a body in the world answers from its
    // proxy.
    if (pProxy && pProxy->inWorld) {
        return pProxy->currentPosition;
    }
    return transform().position();
}

Quat RigidBody::rotation() const {
    if (pProxy && pProxy->inWorld) {
        return pProxy->currentRotation;
    }
    return transform().rotation();
}

void RigidBody::setPosition(Vec3 p) {
    Quat q = rotation();
    transform().setWorldPoseFromPhysics(p, q);
    if (pProxy) {
        pProxy->world->teleport(*pProxy, p, q);
    }
}

void RigidBody::setRotation(const Quat& q) {
    Vec3 p = position();
    Quat n = glm::normalize(q);
    transform().setWorldPoseFromPhysics(p, n);
    if (pProxy) {
        pProxy->world->teleport(*pProxy, p, n);
    }
}

// ---- mass properties

void RigidBody::pMarkMassDirty() {
    // Two caches go stale: the numbers here, and the compound, whose children are placed relative
    // to the centre of mass.
    pMassDirty = true;
    if (pProxy) {
        pProxy->compoundDirty = true;
        pProxy->world->queue(*pProxy);
    }
}

void RigidBody::pComputeMassProperties() const {
    // The solids are treated as one uniform density, so each takes a share of the mass by volume.
    // The results go into mutable fields, which lets const getters call this.
    std::vector<Solid> solids;
    collectSolids(object(), object(), solids);
    float volume = 0;
    Vec3 centroid(0);
    for (const Solid& s : solids) {
        volume += s.volume;
        centroid += s.volume * s.centroid;
    }
    // Without solid volume these stay: unit moments, no rotation, and the pivot as the centre.
    Vec3 principal(1);
    Quat axes = identityQuat();
    if (volume > 0) {
        centroid /= volume;
        glm::mat3 inertia(0.0f);
        for (const Solid& s : solids) {
            Vec3 d = s.centroid - centroid;
            // Parallel axis term per unit mass. Two equal solids at x = -1 and 1 each give diag(0,
            // 1, 1), and at half weight each they add diag(0, 1, 1) in all.
            glm::mat3 shift = glm::mat3(glm::dot(d, d)) - glm::outerProduct(d, d);
            inertia += (s.volume / volume) * (s.inertia + shift);
        }
        inertia *= std::max(mass, 1e-7f);
        // glm indexes column first while Bullet takes rows, hence the swapped indices.
        btMatrix3x3 m(inertia[0][0], inertia[1][0], inertia[2][0], inertia[0][1], inertia[1][1],
                      inertia[2][1], inertia[0][2], inertia[1][2], inertia[2][2]);
        btMatrix3x3 rot;
        m.diagonalize(rot, 1e-9f, 32);
        principal = Vec3(m[0][0], m[1][1], m[2][2]);
        btQuaternion q;
        rot.getRotation(q);
        axes = glm::normalize(toQuat(q));
        for (int i = 0; i < 3; ++i) {
            // A floor keeps the inverse finite for very thin solids.
            principal[i] = std::max(principal[i], 1e-7f);
        }
    } else {
        centroid = Vec3(0);
    }
    pMass.centerOfMass = pExplicitCenter ? pCenter : centroid;
    pMass.inertia = pExplicitInertia ? pInertia : principal;
    pMass.inertiaRotation = pExplicitInertiaRotation ? pInertiaRotation : axes;
    pMassDirty = false;
    pMassComputedFor = mass;
}

const RigidBody::MassProperties& RigidBody::pMassProperties() const {
    // mass is a public field that is written without notice, so it is compared with the value last
    // used.
    if (pMassDirty || pMassComputedFor != mass) {
        pComputeMassProperties();
    }
    return pMass;
}

Vec3 RigidBody::centerOfMass() const {
    // Scene changes since the last step must reach the mass data before it is read.
    if (pProxy) {
        pProxy->world->syncIfDirty();
    }
    return pMassProperties().centerOfMass;
}

Vec3 RigidBody::worldCenterOfMass() const {
    // The solver's origin is the centre of mass, but only while the built frame is current.
    if (pProxy && pProxy->inWorld && !pProxy->compoundDirty) {
        return toVec(pProxy->rb->getWorldTransform().getOrigin());
    }
    return position() + rotation() * pMassProperties().centerOfMass;
}

void RigidBody::setCenterOfMass(Vec3 local) {
    pExplicitCenter = true;
    pCenter = local;
    pMarkMassDirty();
}

void RigidBody::resetCenterOfMass() {
    pExplicitCenter = false;
    pMarkMassDirty();
}

Vec3 RigidBody::inertiaTensor() const {
    if (pProxy) {
        pProxy->world->syncIfDirty();
    }
    return pMassProperties().inertia;
}

Quat RigidBody::inertiaTensorRotation() const {
    if (pProxy) {
        pProxy->world->syncIfDirty();
    }
    return pMassProperties().inertiaRotation;
}

void RigidBody::setInertiaTensor(Vec3 principal) {
    pExplicitInertia = true;
    pInertia = glm::max(principal, Vec3(1e-7f));
    pMarkMassDirty();
}

void RigidBody::setInertiaTensorRotation(const Quat& q) {
    pExplicitInertiaRotation = true;
    pInertiaRotation = glm::normalize(q);
    pMarkMassDirty();
}

void RigidBody::resetInertiaTensor() {
    pExplicitInertia = false;
    pExplicitInertiaRotation = false;
    pMarkMassDirty();
}

// ---- forces

void RigidBody::addForce(Vec3 force, ForceMode mode) {
    switch (mode) {
    case ForceMode::Force:
        pForce += force;
        break;
    case ForceMode::Acceleration:
        pAcceleration += force;
        break;
    case ForceMode::Impulse:
        pImpulse += force;
        break;
    case ForceMode::VelocityChange:
        pVelocityChange += force;
        break;
    }
    if (pProxy) {
        pProxy->forced = true;
    }
    // A step drops the pending sums of a body that is asleep, so it must be awake by then.
    wakeUp();
}

void RigidBody::addRelativeForce(Vec3 force, ForceMode mode) {
    // Turned by the rotation at the time of the call, not at the step.
    addForce(rotation() * force, mode);
}

void RigidBody::addTorque(Vec3 torque, ForceMode mode) {
    switch (mode) {
    case ForceMode::Force:
        pTorque += torque;
        break;
    case ForceMode::Acceleration:
        pAngularAcceleration += torque;
        break;
    case ForceMode::Impulse:
        pAngularImpulse += torque;
        break;
    case ForceMode::VelocityChange:
        pAngularVelocityChange += torque;
        break;
    }
    if (pProxy) {
        pProxy->forced = true;
    }
    wakeUp();
}

void RigidBody::addRelativeTorque(Vec3 torque, ForceMode mode) {
    addTorque(rotation() * torque, mode);
}

void RigidBody::addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode) {
    addForce(force, mode);
    // (0, 10, 0) applied 1 m along X from the centre gives torque (0, 0, 10).
    addTorque(glm::cross(worldPoint - worldCenterOfMass(), force), mode);
}

// ---- sleeping

bool RigidBody::isSleeping() const {
    return pProxy && pProxy->inWorld && !pProxy->rb->isActive();
}

void RigidBody::sleep() {
    if (pProxy) {
        // Zeroed first, or the old motion would resume on waking.
        pProxy->rb->setLinearVelocity(btVector3(0, 0, 0));
        pProxy->rb->setAngularVelocity(btVector3(0, 0, 0));
        pProxy->rb->setActivationState(ISLAND_SLEEPING);
    } else {
        pVelocity = Vec3(0);
        pAngularVelocity = Vec3(0);
    }
}

void RigidBody::wakeUp() {
    if (pProxy) {
        pProxy->world->wake(*pProxy);
    }
}

// ---- engine hooks

void RigidBody::onAttached() {
    pMarkMassDirty();
}

void RigidBody::onLiveChanged(bool live) {
    if (live) {
        PhysicsWorld::of(runtime()).pImpl->add(this);
    } else if (pWorld && pProxy) {
        // Removal copies the solver's velocities back into this body, so they survive until it
        // joins again.
        pWorld->pImpl->remove(this);
    }
    // Colliders below now belong to this body, or go back to an ancestor's.
    for (Object* o = object().parent(); o; o = o->parent()) {
        // The nearest body above is enough: one higher up does not count solids below another
        // body.
        if (RigidBody* b = o->get<RigidBody>()) {
            b->pMarkMassDirty();
            break;
        }
    }
}

void RigidBody::onTransformWritten() {
    if (pProxy) {
        // Only queued here; the sync compares write counts and teleports the body.
        pProxy->world->queue(*pProxy);
    }
}

} // namespace engine
