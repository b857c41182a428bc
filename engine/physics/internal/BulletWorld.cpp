/*
 * Keeps a Bullet world in step with the scene, runs fixed steps and turns touching pairs into
 * callbacks. A sync drops removed proxies, puts bodies in depth order, then updates colliders
 * before bodies, because a changed collider decides which body must be rebuilt. A step syncs,
 * applies forces, lets Bullet solve, moves shapeless bodies itself, writes poses to the transforms
 * and compares this step's pairs with the last one's. Solver bodies sit at the centre of mass
 * along the principal axes, so poses pass through centerOfMass and principal on the way to and
 * from the object's pivot. Between steps, restorePoses and drawPoses switch transforms between
 * simulated and blended poses.
 */
#include "engine/physics/internal/BulletWorld.h"

#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cstring>

namespace engine::physics {

namespace {

// A point counts as touching within this distance (m), or when the solver pushed on it.
constexpr float kTouchDistance = 0.005f;
// Bounce only above this closing speed (m/s).
constexpr float kBounceThreshold = 2.0f;
// Slow enough to fall asleep (m/s and rad/s), for about two seconds.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;
// Convex hulls keep a thin skin: the solver's default would make bodies float.
constexpr float kHullMargin = 0.005f;

// The walks over bodies and contacts stall on memory, one record after another:
// asking for the records a few places ahead lets the loads overlap. Only a hint:
// it changes no result.
constexpr size_t kAhead = 8;

// Asks for one 64-byte block at a time, so 320 bytes make five requests.
void prefetch(const void* p, size_t bytes = 64) {
    const char* c = static_cast<const char*>(p);
    for (size_t at = 0; at < bytes; at += 64) {
        __builtin_prefetch(c + at);
    }
}

// A body's records that integration and write-back read.
void prefetchBody(const BodyProxy* b) {
    prefetch(b->solver, 320); // pose, activation
    prefetch(&b->solver->getLinearVelocity(), 128);
    prefetch(&b->solver->getInvInertiaTensorWorld(), 64);
}

// Where a solver object keeps its user pointer (found once: the field is private).
size_t userPointerOffset() {
    // Plants a known address in a probe object and scans the object's bytes for it. The static
    // local makes this run once.
    static const size_t offset = [] {
        btCollisionObject probe;
        int marker = 0;
        probe.setUserPointer(&marker);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&probe);
        void* value = &marker;
        for (size_t at = 0; at + sizeof(void*) <= sizeof(probe); at += alignof(void*)) {
            if (std::memcmp(bytes + at, &value, sizeof(void*)) == 0) {
                return at;
            }
        }
        // Not finding it costs only a useless hint, since the offset feeds nothing but prefetches.
        return size_t{0};
    }();
    return offset;
}

void prefetchUserPointer(const btCollisionObject* o) {
    prefetch(reinterpret_cast<const char*>(o) + userPointerOffset());
}

// Where the manifold keeps its bodies and point count: at its end.
void prefetchManifold(const btPersistentManifold* m) {
    const char* end = reinterpret_cast<const char*>(m + 1);
    prefetch(end - 128, 128);
    prefetch(m, 192); // the first point
}

// The lower id goes into the high half, so argument order does not matter: (7, 3) and (3, 7) both
// give 3 * 2^32 + 7. Sorting by key therefore orders pairs by lower id, then by higher.
uint64_t pairKey(uint32_t a, uint32_t b) {
    if (a > b) {
        std::swap(a, b);
    }
    return (static_cast<uint64_t>(a) << 32) | b;
}

// On collision objects the user pointer is an ObjectTag, on shapes it is a ColliderProxy. The two
// must not be mixed up, because the casts cannot tell. Null marks an object that is not ours.
const ObjectTag* tagOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjectTag*>(o->getUserPointer()) : nullptr;
}

ColliderProxy* proxyOfShape(const btCollisionShape* s) {
    return s ? static_cast<ColliderProxy*>(s->getUserPointer()) : nullptr;
}

// The collider of an object that stands for exactly one (own object or one-shape body).
ColliderProxy* singleCollider(const ObjectTag* t) {
    return t ? t->single : nullptr;
}

ColliderProxy* proxyOfWrapper(const btCollisionObjectWrapper* w) {
    // The shape in a contact may be a passing one, such as a triangle of a mesh, that carries no
    // pointer. The wrappers above it lead to the shape that does; failing that, the object's tag
    // knows its lone collider.
    for (const btCollisionObjectWrapper* x = w; x; x = x->m_parent) {
        if (ColliderProxy* p = proxyOfShape(x->getCollisionShape())) {
            return p;
        }
    }
    return singleCollider(tagOf(w->getCollisionObject()));
}

// Filters child against child inside compounds, which nearCallback lets through whole. Shapes
// without a proxy are not ours to refuse.
bool childPairCallback(const btCollisionShape* a, const btCollisionShape* b) {
    ColliderProxy* pa = proxyOfShape(a);
    ColliderProxy* pb = proxyOfShape(b);
    if (!pa || !pb) {
        return true;
    }
    return pa->world->shouldCollide(pa, pb);
}

bool contactAddedCallback(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                          const btCollisionObjectWrapper* w1, int partId1, int index1) {
    // Roads are triangle meshes: keep wheels and boxes from catching on inner edges.
    if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
        // Uses the edge information that pBuildShape generates for triangle meshes to correct the
        // contact normal.
        btAdjustInternalEdgeContacts(cp, w1, w0, partId1, index1);
    }
    ColliderProxy* a = proxyOfWrapper(w0);
    ColliderProxy* b = proxyOfWrapper(w1);
    // Neither side is ours, so Bullet's own friction and bounce stay in the point.
    if (!a && !b) {
        return false;
    }
    // A side without a collider takes the default material, so that both combinations have two
    // inputs.
    const PhysicsMaterial& ma = a ? a->collider->effectiveMaterial() : PhysicsMaterial::defaults();
    const PhysicsMaterial& mb = b ? b->collider->effectiveMaterial() : PhysicsMaterial::defaults();
    cp.m_combinedFriction = PhysicsMaterial::combinedFriction(ma, mb);
    cp.m_combinedRestitution = PhysicsMaterial::combinedBounciness(ma, mb);
    return true;
}

// Each solver object carries, in its user index, the layer of the one collider it
// stands for (-1 for a compound: its children are filtered one by one), and in its
// second user index that collider's id.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                  const btDispatcherInfo& info) {
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    int l0 = o0->getUserIndex(), l1 = o1->getUserIndex();
    // The quick filter works only when both objects stand for one collider each; a layer of -1 on
    // either side falls through to the default path.
    if (l0 >= 0 && l1 >= 0 && o0->getUserPointer() && o1->getUserPointer()) {
        const WorldImpl& w = static_cast<Dispatcher&>(dispatcher).impl;
        if (!w.pairAllowed(l0, l1, static_cast<uint32_t>(o0->getUserIndex2()),
                           static_cast<uint32_t>(o1->getUserIndex2()))) {
            // Skipping the default callback also skips the refresh of old contact points, and the
            // solver would go on pushing with them. They are emptied here.
            if (pair.m_algorithm) {
                btManifoldArray manifolds;
                pair.m_algorithm->getAllContactManifolds(manifolds);
                for (int i = 0; i < manifolds.size(); ++i) {
                    manifolds[i]->clearManifold();
                }
            }
            return;
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// q and -q are the same rotation, hence the absolute dot product. The tolerances keep round-off in
// the pose arithmetic from causing rebuilds.
bool samePose(const ScaledPose& a, const ScaledPose& b) {
    return glm::length(a.position - b.position) < 1e-6f &&
           std::abs(glm::dot(a.rotation, b.rotation)) > 1.0f - 1e-7f &&
           glm::length(a.scale - b.scale) < 1e-6f;
}

// The offset already contains the scale, so it is only rotated.
btTransform placeOf(const ScaledPose& pose, Vec3 offset) {
    return bt(pose.position + pose.rotation * offset, pose.rotation);
}

// Sweeps a moving body's core sphere; hits only what the body could really touch.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(btRigidBody* me, const BodyProxy* body, const btVector3& from,
                  const btVector3& to)
        : ClosestConvexResultCallback(from, to), pMe(me), pBody(body) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // The body itself and triggers must not stop the sweep.
        if (o == pMe || !o->hasContactResponse()) {
            return false;
        }
        const ObjectTag* t = tagOf(o);
        if (!t) {
            return true;
        }
        if (ColliderProxy* c = singleCollider(t)) {
            return collidesWith(c);
        }
        // A compound cannot be judged as a whole. It passes unless it is the body's own, and
        // addSingleResult decides once the child that was hit is known.
        return t->body != pBody;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool inWorld) override {
        if (r.m_hitCollisionObject == pMe || !r.m_hitCollisionObject->hasContactResponse()) {
            return 1;
        }
        // Already touching at the start: the solver deals with it, the sweep must
        // not freeze the body where it stands.
        if (r.m_hitFraction <= 0) {
            return 1;
        }
        if (const ObjectTag* t = tagOf(r.m_hitCollisionObject)) {
            // The child index matters only for compounds; colliderOf ignores it for objects that
            // have a collider of their own.
            int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            ColliderProxy* c = t->world->colliderOf(r.m_hitCollisionObject, child);
            if (c && !collidesWith(c)) {
                return 1;
            }
        }
        // The normal may be in the hit object's axes, and the comparison with the motion below
        // needs world axes.
        btVector3 n =
            inWorld ? r.m_hitNormalLocal
                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Only what the motion runs into, not what it leaves.
        if (n.dot(m_convexToWorld - m_convexFromWorld) >= -m_allowedPenetration) {
            return 1;
        }
        return ClosestConvexResultCallback::addSingleResult(r, inWorld);
    }

    bool collidesWith(const ColliderProxy* other) const {
        // One child that may touch is enough to stop the whole body. Slots can be null between the
        // removal of a collider and the rebuild.
        for (const ColliderProxy* mine : pBody->children) {
            if (mine && mine->world->shouldCollide(mine, other)) {
                return true;
            }
        }
        return false;
    }

    btScalar m_allowedPenetration = 0;
    btRigidBody* pMe;
    const BodyProxy* pBody;
};

} // namespace

// ---- the solver world

static void limitSpin(btRigidBody& body, float maxAngularVelocity) {
    // A negative limit counts as 0. With limit 7, a spin of 10 rad/s is scaled by 0.7; a spin of
    // zero never reaches the division.
    float limit = std::max(0.0f, maxAngularVelocity);
    const btVector3& w = body.getAngularVelocity();
    float speed = w.length();
    if (speed > limit) {
        body.setAngularVelocity(w * (limit / speed));
    }
}

// Stands in for Bullet's own pass over the moving bodies, after the solver has set their
// velocities: cap the spin, note the body as awake, then move it, cut short where a swept sphere
// hits something.
void DynamicsWorld::integrateTransforms(btScalar timeStep) {
    btTransform predicted;
    const int count = m_nonStaticRigidBodies.size();
    for (int i = 0; i < count; ++i) {
        // Far ahead: sleeping bodies in the list cost one look each.
        if (i + 16 < count) {
            const btRigidBody* ahead = m_nonStaticRigidBodies[i + 16];
            prefetch(ahead, 320);
            prefetchUserPointer(ahead);
            prefetch(&ahead->getAngularVelocity(), 64);
        }
        if (i + 8 < count) {
            if (const ObjectTag* t = tagOf(m_nonStaticRigidBodies[i + 8]); t && t->body) {
                prefetch(t->body);
            }
        }
        btRigidBody* body = m_nonStaticRigidBodies[i];
        // Reset before any skip, so that no fraction is left over from an earlier step.
        body->setHitFraction(1);
        if (!body->isActive() || body->isStaticOrKinematicObject()) {
            continue;
        }
        const ObjectTag* tag = tagOf(body);
        BodyProxy* proxy = tag ? tag->body : nullptr;
        if (proxy) {
            // The angular limit holds after the solver too.
            limitSpin(*body, proxy->spinLimit);
            // Awake now, perhaps woken by what it touches in this step.
            pImpl.noteAwake(*proxy);
        }
        body->predictIntegratedTransform(timeStep, predicted);
        // Both sides of the threshold test are squared, which avoids a square root for each body.
        btScalar motion = (predicted.getOrigin() - body->getWorldTransform().getOrigin()).length2();
        // Swept motion for every shape (the stock one skips compounds).
        if (proxy && getDispatchInfo().m_useContinuous && body->getCcdSquareMotionThreshold() > 0 &&
            body->getCcdSquareMotionThreshold() < motion) {
            SweepCallback sweep(body, proxy, body->getWorldTransform().getOrigin(),
                                predicted.getOrigin());
            // A sphere at the centre of mass stands for the whole body. Its target keeps the
            // present rotation, so the sweep is a pure translation.
            btSphereShape core(body->getCcdSweptSphereRadius());
            sweep.m_allowedPenetration = getDispatchInfo().m_allowedCcdPenetration;
            btTransform to = predicted;
            to.setBasis(body->getWorldTransform().getBasis());
            convexSweepTest(&core, body->getWorldTransform(), to, sweep);
            if (sweep.hasHit() && sweep.m_closestHitFraction < 1) {
                body->setHitFraction(sweep.m_closestHitFraction);
                // The body moves for part of the step only: with 0.02 s and a hit at 0.25 it
                // advances 0.005 s. Its velocity is untouched, which leaves the response to the
                // contact solver.
                body->predictIntegratedTransform(timeStep * body->getHitFraction(), predicted);
                body->setHitFraction(0);
                body->proceedToTransform(predicted);
                continue;
            }
        }
        body->proceedToTransform(predicted);
    }
}

WorldImpl::WorldImpl(PhysicsWorld& o) : owner(o) {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<Dispatcher>(config.get(), *this);
    dispatcher->setNearCallback(&nearCallback);
    broadphase = std::make_unique<btDbvtBroadphase>();
    // Makes needBroadphaseCollision decide which overlapping boxes become pairs.
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(this);
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                            config.get(), *this);
    world->setGravity(btVector3(0, 0, 0)); // we apply gravity ourselves
    // Boxes of inactive objects are then not refreshed each step, so code that moves such an
    // object must call updateSingleAabb itself.
    world->setForceUpdateAllAabbs(false);
    world->getSolverInfo().m_restitutionVelocityThreshold = kBounceThreshold;
    // Process-wide hooks: they leave solver objects that are not ours alone.
    gCompoundChildShapePairCallback = &childPairCallback;
    gCompoundCompoundChildShapePairCallback = &childPairCallback;
    gContactAddedCallback = &contactAddedCallback;
}

// Colliders and bodies can outlive the world, so their pointers back to it are cleared. Objects
// leave the Bullet world before the proxies that own them are freed.
WorldImpl::~WorldImpl() {
    for (auto& [c, p] : colliders) {
        const_cast<Collider*>(c)->pProxy = nullptr;
        if (p->objectInWorld) {
            world->removeCollisionObject(p->object.get());
        }
    }
    // Colliders that have no proxy at the moment still hold pWorld and are found only through this
    // set.
    for (const Collider* c : seen) {
        const_cast<Collider*>(c)->pWorld = nullptr;
    }
    for (auto& [b, p] : bodies) {
        const_cast<RigidBody*>(b)->pProxy = nullptr;
        const_cast<RigidBody*>(b)->pWorld = nullptr;
        if (p->inCollision) {
            world->removeRigidBody(p->rb.get());
        }
    }
    bodies.clear();
    colliders.clear();
    // The Bullet world refers to the dispatcher, broadphase and solver, so it goes while they
    // still exist.
    world.reset();
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(nullptr);
}

// Decides by body, trigger and kinematic state alone. Layers and ignored pairs can change while
// two boxes go on overlapping, so they are tested later, in nearCallback and the child filter.
bool WorldImpl::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const ObjectTag* t0 = tagOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const ObjectTag* t1 = tagOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (!t0 || !t1) {
        // An object without a tag falls back to Bullet's usual group and mask test.
        return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
               (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
    }
    // A tag names either a body or a collider; for a trigger that rides on a body, the owner is
    // the body to compare.
    const BodyProxy* b0 = t0->body ? t0->body : t0->collider->owner;
    const BodyProxy* b1 = t1->body ? t1->body : t1->collider->owner;
    if (b0 && b0 == b1) {
        return false;
    }
    bool trigger0 = t0->collider && t0->collider->trigger;
    bool trigger1 = t1->collider && t1->collider->trigger;
    if (trigger0 || trigger1) {
        // A trigger needs a body on at least one side, and a kinematic one will do. Scenery does
        // not set off triggers that stand still.
        return b0 || b1;
    }
    bool dynamic0 = t0->body && !t0->body->appliedKinematic;
    bool dynamic1 = t1->body && !t1->body->appliedKinematic;
    // Two solids need at least one side that the solver can push.
    return dynamic0 || dynamic1;
}

// Each matrix row is a bit mask: layer 5 is tested with 1 << 5 = 32. The empty check spares the
// hash lookup when nothing is ignored.
bool WorldImpl::pairAllowed(int layerA, int layerB, uint32_t idA, uint32_t idB) const {
    return (owner.pMatrix[layerA] & (1u << layerB)) &&
           (ignoredPairs.empty() || !ignoredPairs.count(pairKey(idA, idB)));
}

// The full pair test, used for compound children, sweeps and contact gathering. It repeats the
// body and trigger rules because those callers start from single colliders, not from broadphase
// pairs.
bool WorldImpl::shouldCollide(const ColliderProxy* a, const ColliderProxy* b) const {
    if (a == b || (a->owner && a->owner == b->owner)) {
        return false;
    }
    if (!(owner.pMatrix[a->layer] & (1u << b->layer))) {
        return false;
    }
    if (!ignoredPairs.empty() && ignoredPairs.count(pairKey(a->id, b->id))) {
        return false;
    }
    if (a->trigger || b->trigger) {
        return a->owner || b->owner;
    }
    // dynamicOwner is false without an owner and for a kinematic one, so two such sides never
    // collide.
    return a->dynamicOwner || b->dynamicOwner;
}

ColliderProxy* WorldImpl::colliderOf(const btCollisionObject* o, int childIndex) const {
    const ObjectTag* t = tagOf(o);
    if (!t) {
        return nullptr;
    }
    if (t->collider) {
        return t->collider;
    }
    BodyProxy* b = t->body;
    if (!b || b->children.empty()) {
        return nullptr;
    }
    // A lone child is set on the body directly, without a compound, so a child index says nothing
    // here.
    if (b->single) {
        return b->children[0];
    }
    // An index outside the children yields null, and so does the slot of a collider removed since
    // the last rebuild. Callers must expect null.
    if (childIndex < 0 || childIndex >= static_cast<int>(b->children.size())) {
        return nullptr;
    }
    return b->children[childIndex];
}

btTransform WorldImpl::shapeWorldTransform(const ColliderProxy* c) const {
    // Three places to look, the most direct first: the collider's own object, the body that
    // carries it, and the pose noted at the last sync.
    if (c->objectInWorld) {
        return c->object->getWorldTransform();
    }
    if (c->inCompound && c->owner && c->owner->inWorld) {
        const btTransform& w = c->owner->rb->getWorldTransform();
        // A lone child sits exactly in the body's frame, so the body's transform is also the
        // child's.
        if (c->owner->single || !c->owner->compound) {
            return w;
        }
        return w * c->owner->compound->getChildTransform(c->childIndex);
    }
    return placeOf(c->pose, c->shapeOffset);
}

Bounds WorldImpl::colliderBounds(const ColliderProxy* c) const {
    Bounds out;
    if (!c->shape) {
        out.center = c->pose.position;
        return out;
    }
    btVector3 lo, hi;
    c->shape->getAabb(shapeWorldTransform(c), lo, hi);
    out.setMinMax(toVec(lo), toVec(hi));
    return out;
}

bool WorldImpl::contains(const ColliderProxy* c, const btVector3& worldPoint) const {
    // A triangle mesh is only a surface and has no inside.
    if (!c->shape || c->triangleMesh) {
        return false;
    }
    constexpr float eps = 1e-4f;
    Vec3 p = toVec(shapeWorldTransform(c).invXform(worldPoint));
    switch (c->collider->kind()) {
    case ColliderKind::Box:
        return std::abs(p.x) <= c->halfExtents.x + eps && std::abs(p.y) <= c->halfExtents.y + eps &&
               std::abs(p.z) <= c->halfExtents.z + eps;
    case ColliderKind::Sphere:
        return glm::length(p) <= c->radius + eps;
    case ColliderKind::Capsule: {
        Vec3 q = p;
        // Taking off the clamped part leaves the vector from the nearest point of the core
        // segment. With halfCylinder 1, a point 1.4 along the axis leaves 0.4, which is inside a
        // radius of 0.5.
        q[c->axis] -= std::clamp(q[c->axis], -c->halfCylinder, c->halfCylinder);
        return glm::length(q) <= c->radius + eps;
    }
    case ColliderKind::Mesh:
        if (!c->hull || c->hull->planes.empty()) {
            return false;
        }
        for (const Vec4& plane : c->hull->planes) {
            // Being beyond one face is enough to be outside a convex hull.
            if (glm::dot(Vec3(plane), p) > plane.w + eps) {
                return false;
            }
        }
        return true;
    }
    return false;
}

// Sleeping bodies do not notice that something near them appeared, moved or vanished, so changes
// to the scene call this with the box they affect. The margin of 5 cm also catches bodies that
// rest close by without overlapping.
void WorldImpl::wakeAround(const btVector3& lo, const btVector3& hi) {
    struct Waker : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (btRigidBody* rb = btRigidBody::upcast(o); rb && !rb->isStaticOrKinematicObject()) {
                const ObjectTag* t = tagOf(rb);
                if (t && t->body) {
                    t->world->wake(*t->body);
                } else {
                    rb->activate(true);
                }
            }
            // True keeps the search going; every body in the box has to wake.
            return true;
        }
    } waker;
    btVector3 margin(0.05f, 0.05f, 0.05f);
    broadphase->aabbTest(lo - margin, hi + margin, waker);
}

// Ignored pairs are stored twice: as keys for the quick test, and as partner lists so that one
// id's pairs can be found without a scan. Both must lose the id. Its own list goes last, since the
// loop reads it.
void WorldImpl::forgetIgnores(uint32_t id) {
    auto it = ignorePartners.find(id);
    if (it == ignorePartners.end()) {
        return;
    }
    for (uint32_t other : it->second) {
        ignoredPairs.erase(pairKey(id, other));
        auto o = ignorePartners.find(other);
        if (o != ignorePartners.end()) {
            std::erase(o->second, id);
        }
    }
    ignorePartners.erase(it);
}

// Ends all ties with the collider. A plain remove keeps its ignored pairs, so a collider that is
// only switched off still has them when it returns.
void WorldImpl::detach(Collider* c) {
    if (c->pProxy) {
        remove(c);
    }
    forgetIgnores(c->id());
    seen.erase(c);
    c->pWorld = nullptr;
}

// ---- adding and removing

void WorldImpl::add(Collider* c) {
    if (colliders.count(c)) {
        return;
    }
    auto p = std::make_unique<ColliderProxy>();
    p->world = this;
    p->collider = c;
    p->id = c->id();
    p->tag.world = this;
    p->tag.collider = p.get();
    p->tag.single = p.get();
    p->layer = c->object().layer();
    c->pProxy = p.get();
    c->pWorld = &owner;
    seen.insert(c);
    // Kept sorted by id, so colliders are synced in the same order whatever order they were added
    // in.
    auto pos = std::lower_bound(colliderList.begin(), colliderList.end(), p->id,
                                [](const ColliderProxy* x, uint32_t id) { return x->id < id; });
    colliderList.insert(pos, p.get());
    queue(*p);
    // Moving the owning pointer does not move the proxy, so the raw pointers handed out above stay
    // valid.
    colliders[c] = std::move(p);
}

void WorldImpl::remove(Collider* c) {
    auto it = colliders.find(c);
    if (it == colliders.end()) {
        return;
    }
    ColliderProxy& p = *it->second;
    // The object must leave the collision world while its shape still exists.
    if (p.objectInWorld) {
        pRemoveOwnObject(p);
    }
    if (p.inCompound && p.owner) {
        BodyProxy& b = *p.owner;
        // The box is taken now, while the child's place in the compound can still be looked up.
        if (p.shape && b.inWorld) {
            btVector3 lo, hi;
            p.shape->getAabb(shapeWorldTransform(&p), lo, hi);
            wakeAround(lo, hi);
        }
        // The compound may still point at the shape until its rebuild.
        b.retired.push_back(std::move(p.shape));
        if (p.childIndex >= 0 && p.childIndex < static_cast<int>(b.children.size())) {
            // The slot is emptied, not erased, so that the other children's indices still match
            // the compound.
            b.children[p.childIndex] = nullptr;
        }
        // Without this the near callback would go on filtering the body by the removed collider's
        // layer.
        if (b.tag.single == &p) {
            b.tag.single = nullptr;
            b.rb->setUserIndex(-1);
        }
        b.compoundDirty = true;
        b.body->pMassDirty = true;
        queue(b);
    }
    if (p.queued) {
        // The queue holds raw pointers and may be walked before the dead proxies are dropped.
        std::erase(pQueuedColliders, &p);
    }
    pSetOwner(p, nullptr);
    c->pProxy = nullptr;
    // The lists forget it at the next sync, in one pass.
    p.dead = true;
    // Kept alive until then, because colliderList and pBodyTriggers still point at it.
    pDeadColliders.push_back(std::move(it->second));
    colliders.erase(it);
}

// Creates the solver body with an empty shape and unit mass as placeholders. The colliders below,
// the real mass and the final shape come with the sync that follows.
void WorldImpl::add(RigidBody* b) {
    if (bodies.count(b)) {
        return;
    }
    auto p = std::make_unique<BodyProxy>();
    p->world = this;
    p->body = b;
    p->transform = &b->transform();
    p->tag.world = this;
    p->tag.body = p.get();
    p->empty = std::make_unique<btEmptyShape>();
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, p->empty.get(), btVector3(1, 1, 1));
    info.m_linearSleepingThreshold = kSleepLinear;
    info.m_angularSleepingThreshold = kSleepAngular;
    p->rb = std::make_unique<btRigidBody>(info);
    p->solver = p->rb.get();
    btRigidBody& rb = *p->rb;
    rb.setUserPointer(&p->tag);
    rb.setFlags(BT_DISABLE_WORLD_GRAVITY); // and no gyroscopic term
    rb.setGravity(btVector3(0, 0, 0));
    // Drag follows the engine's rule in pIntegrate, so Bullet's damping stays off.
    rb.setDamping(0, 0);
    rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    // Velocities set before the body joined carry over.
    rb.setLinearVelocity(bt(b->pVelocity));
    rb.setAngularVelocity(bt(b->pAngularVelocity));
    const Transform& t = b->transform();
    p->currentPosition = p->previousPosition = t.position();
    p->currentRotation = p->previousRotation = t.rotation();
    rb.setWorldTransform(bt(p->currentPosition, p->currentRotation));
    // The pose was just read from the transform, so the next sync must not take earlier writes for
    // a teleport.
    p->lastWriteCount = t.writeCount();
    pTransformOffset = static_cast<size_t>(reinterpret_cast<const char*>(&b->transform()) -
                                           reinterpret_cast<const char*>(&b->object()));
    // Breaks ties between bodies of equal depth when poses are drawn.
    p->seq = pNextSeq++;
    p->forced = true; // forces added before it joined act in its first step
    b->pProxy = p.get();
    b->pWorld = &owner;
    bodyByObject[&b->object()] = p.get();
    // Put in order at the next sync, with the others added since.
    bodyList.push_back(p.get());
    queue(*p);
    BodyProxy* added = p.get();
    noteAwake(*added);
    bodies[b] = std::move(p);
    // Colliders below may belong to this body from now on, so they are told to look for their
    // owner again.
    queueBelow(b->object());
    if (hasBodyBelow(b->object(), added)) {
        listsDirty = true; // bodies below now have a body above them
    }
}

void WorldImpl::remove(RigidBody* b) {
    auto it = bodies.find(b);
    if (it == bodies.end()) {
        return;
    }
    BodyProxy& p = *it->second;
    // Hands the velocities back, so that reading them still works and a later add restores them.
    b->pVelocity = toVec(p.rb->getLinearVelocity());
    b->pAngularVelocity = toVec(p.rb->getAngularVelocity());
    if (p.inCollision) {
        btVector3 lo, hi;
        // The box is read before removal, and neighbours are woken after it, so what rested on the
        // body starts to fall.
        p.rb->getAabb(lo, hi);
        world->removeRigidBody(p.rb.get());
        p.inCollision = false;
        wakeAround(lo, hi);
    }
    p.inWorld = false;
    for (ColliderProxy* c : p.members) {
        if (c->objectInWorld) {
            pRemoveOwnObject(*c);
        }
        // Cleared by hand, because pSetOwner would erase from the list being walked. needsPlace
        // makes the next sync search for a new owner, perhaps a body higher up, or turn the
        // collider into scenery.
        c->owner = nullptr;
        c->dynamicOwner = false;
        c->inCompound = false;
        c->childIndex = -1;
        c->needsPlace = true;
        queue(*c);
    }
    p.members.clear();
    if (p.queued) {
        std::erase(pQueuedBodies, &p);
    }
    b->pProxy = nullptr;
    bodyByObject.erase(&b->object());
    if (hasBodyBelow(b->object(), &p)) {
        listsDirty = true; // bodies below may have no body above them any more
    }
    p.dead = true;
    // bodyList and the other lists hold raw pointers to it until the next full sync.
    pDeadBodies.push_back(std::move(it->second));
    bodies.erase(it);
}

// ---- keeping the solver in step with the scene

ShapeKey WorldImpl::pKeyOf(const ColliderProxy& c, Vec3 scale) const {
    // The key gathers everything a shape is built from. Comparing it with the applied key is how
    // edits to public fields are noticed, so a new setting that affects the shape has to be added
    // here too.
    ShapeKey k;
    const Collider& col = *c.collider;
    k.kind = col.kind();
    k.scale = scale;
    switch (k.kind) {
    case ColliderKind::Box: {
        const auto& b = static_cast<const BoxCollider&>(col);
        k.center = b.center;
        k.size = b.size;
        break;
    }
    case ColliderKind::Sphere: {
        const auto& s = static_cast<const SphereCollider&>(col);
        k.center = s.center;
        k.radius = s.radius;
        break;
    }
    case ColliderKind::Capsule: {
        const auto& s = static_cast<const CapsuleCollider&>(col);
        k.center = s.center;
        k.radius = s.radius;
        k.height = s.height;
        k.direction = s.direction;
        break;
    }
    case ColliderKind::Mesh: {
        const auto& m = static_cast<const MeshCollider&>(col);
        k.mesh = m.mesh.get();
        // The version catches a mesh edited in place, whose pointer stays the same.
        k.meshVersion = m.mesh ? m.mesh->version : 0;
        k.hull = m.convex;
        break;
    }
    }
    return k;
}

void WorldImpl::pBuildShape(ColliderProxy& c, const ShapeKey& key) {
    // The shape goes before the mesh arrays and edge map that it refers to.
    c.shape.reset();
    c.meshData.reset();
    c.triangleInfo.reset();
    c.meshVertices.clear();
    c.meshIndices.clear();
    c.hull.reset();
    c.triangleMesh = false;
    c.shapeOffset = Vec3(0);
    const Collider& col = *c.collider;
    Vec3 a = glm::abs(key.scale);
    switch (key.kind) {
    case ColliderKind::Box: {
        // The floor keeps a flat box solid: size 2 under scale (1, 0, 1) gives half sizes (1,
        // 0.0001, 1).
        Vec3 half = glm::max(glm::abs(key.size * key.scale) * 0.5f, Vec3(1e-4f));
        auto box = std::make_unique<btBoxShape>(bt(half));
        // A fifth of the thinnest half size, at most 4 cm: a half size of 0.1 gives 0.02, and 0.5
        // gives 0.04.
        box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
        c.halfExtents = half;
        c.shapeOffset = key.center * key.scale;
        c.shape = std::move(box);
        break;
    }
    case ColliderKind::Sphere: {
        // The same largest-axis rule as the sphere's mass data, so shape and mass agree.
        c.radius = std::max(std::abs(key.radius) * std::max({a.x, a.y, a.z}), 1e-4f);
        c.shape = std::make_unique<btSphereShape>(c.radius);
        c.shapeOffset = key.center * key.scale;
        break;
    }
    case ColliderKind::Capsule: {
        const auto& cap = static_cast<const CapsuleCollider&>(col);
        float r = 0, cylinder = 0;
        cap.scaledDimensions(key.scale, r, cylinder);
        c.radius = std::max(r, 1e-4f);
        // Bullet's capsule length leaves out the round caps, and cylinder is that straight part.
        // Half of it is kept for contains.
        c.halfCylinder = cylinder * 0.5f;
        c.axis = std::clamp(key.direction, 0, 2);
        if (c.axis == 0) {
            c.shape = std::make_unique<btCapsuleShapeX>(c.radius, cylinder);
        } else if (c.axis == 2) {
            c.shape = std::make_unique<btCapsuleShapeZ>(c.radius, cylinder);
        } else {
            c.shape = std::make_unique<btCapsuleShape>(c.radius, cylinder);
        }
        c.shapeOffset = key.center * key.scale;
        break;
    }
    case ColliderKind::Mesh: {
        const auto& mc = static_cast<const MeshCollider&>(col);
        // Leaving without a shape is a valid result: the collider then takes no part in
        // collisions.
        if (!mc.mesh || mc.mesh->positions.empty()) {
            break;
        }
        if (key.hull) {
            c.hull = mc.hull(key.scale);
            if (!c.hull || c.hull->vertices.empty()) {
                break;
            }
            auto hull = std::make_unique<btConvexHullShape>();
            for (const Vec3& v : c.hull->vertices) {
                // False puts off the bounds update, which is then done once after the last point.
                hull->addPoint(bt(v), false);
            }
            hull->recalcLocalAabb();
            hull->setMargin(kHullMargin);
            c.shape = std::move(hull);
        } else {
            const Mesh& m = *mc.mesh;
            if (m.triangles.size() < 3) {
                break;
            }
            // An odd number of negative axes mirrors the mesh: (-1, 1, 1) does, (-1, -1, 1) does
            // not.
            bool mirrored = key.scale.x * key.scale.y * key.scale.z < 0;
            c.meshVertices.reserve(m.positions.size() * 3);
            for (const Vec3& v : m.positions) {
                // The scale is baked into the vertices, as the shape itself gets none.
                Vec3 s = v * key.scale;
                c.meshVertices.insert(c.meshVertices.end(), {s.x, s.y, s.z});
            }
            // Rounds down to whole triangles: 10 indices give 9.
            size_t count = m.triangles.size() / 3 * 3;
            c.meshIndices.reserve(count);
            for (size_t i = 0; i < count; i += 3) {
                // A mirrored object turns its faces inside out: keep the fronts in front.
                uint32_t i1 = m.triangles[i + 1], i2 = m.triangles[i + 2];
                if (mirrored) {
                    std::swap(i1, i2);
                }
                c.meshIndices.insert(
                    c.meshIndices.end(),
                    {static_cast<int>(m.triangles[i]), static_cast<int>(i1), static_cast<int>(i2)});
            }
            // Bullet keeps pointers into both vectors and copies nothing, so they must not be
            // changed or resized while the shape exists.
            c.meshData = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(count / 3), c.meshIndices.data(), 3 * sizeof(int),
                static_cast<int>(m.positions.size()), c.meshVertices.data(), 3 * sizeof(btScalar));
            auto shape = std::make_unique<btBvhTriangleMeshShape>(c.meshData.get(), true);
            c.triangleInfo = std::make_unique<btTriangleInfoMap>();
            // contactAddedCallback relies on this map when it corrects contacts at shared edges.
            btGenerateInternalEdgeInfo(shape.get(), c.triangleInfo.get());
            c.shape = std::move(shape);
            c.triangleMesh = true;
        }
        break;
    }
    }
    if (c.shape) {
        // Lets the callbacks find the collider from a bare shape.
        c.shape->setUserPointer(&c);
    }
    // Noted even when no shape came out, so a failed build is not tried again until the key
    // changes.
    c.applied = key;
    c.hasShape = true;
}

void WorldImpl::pRemoveOwnObject(ColliderProxy& c) {
    if (!c.objectInWorld) {
        return;
    }
    // The box is taken while the object still has its shape and place; the bodies around it are
    // woken once it is gone.
    btVector3 lo, hi;
    c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), lo, hi);
    world->removeCollisionObject(c.object.get());
    c.objectInWorld = false;
    wakeAround(lo, hi);
}

// Places colliders that have a collision object of their own: scenery and triggers. Solid
// colliders of a body live in its compound instead.
void WorldImpl::pPlaceOwnObject(ColliderProxy& c) {
    if (!c.shape) {
        pRemoveOwnObject(c);
        return;
    }
    btTransform place = placeOf(c.pose, c.shapeOffset);
    if (c.owner) {
        BodyProxy& b = *c.owner;
        // A trigger's place is kept relative to the solver's frame, so following the body later
        // takes one multiplication.
        c.inBodyFrame = bt(b.centerOfMass, b.principal).inverse() * place;
        place = b.rb->getWorldTransform() * c.inBodyFrame;
    }
    // The object is made once and reused when the collider is taken out and put back.
    if (!c.object) {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setUserPointer(&c.tag);
        c.object->setUserIndex(c.layer);
        c.object->setUserIndex2(static_cast<int>(c.id));
    }
    int flags =
        btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (c.trigger) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    // A new shape or new flags change which pairs are valid, so the object is taken out and added
    // afresh.
    if (c.objectInWorld && (c.object->getCollisionShape() != c.shape.get() ||
                            c.object->getCollisionFlags() != flags)) {
        pRemoveOwnObject(c);
    }
    if (c.objectInWorld) {
        // Moved scenery: what rested on it must notice.
        btVector3 lo, hi;
        c.shape->getAabb(c.object->getWorldTransform(), lo, hi);
        // Both the old and the new place are woken: bodies at the first lose their support, and
        // bodies at the second are run into.
        wakeAround(lo, hi);
        c.object->setWorldTransform(place);
        world->updateSingleAabb(c.object.get());
        c.shape->getAabb(place, lo, hi);
        wakeAround(lo, hi);
        pListTrigger(c);
        return;
    }
    c.object->setCollisionShape(c.shape.get());
    c.object->setCollisionFlags(flags);
    c.object->setWorldTransform(place);
    c.object->forceActivationState(ISLAND_SLEEPING);
    world->addCollisionObject(c.object.get(), btBroadphaseProxy::StaticFilter,
                              btBroadphaseProxy::AllFilter);
    c.objectInWorld = true;
    btVector3 lo, hi;
    c.shape->getAabb(place, lo, hi);
    wakeAround(lo, hi);
    pListTrigger(c);
}

void WorldImpl::pListTrigger(ColliderProxy& c) {
    // Only triggers that ride on a body need moving after each step. The flag prevents a double
    // entry, and the list stays in id order.
    if (!c.owner || c.inTriggerList) {
        return;
    }
    c.inTriggerList = true;
    auto at = std::lower_bound(pBodyTriggers.begin(), pBodyTriggers.end(), c.id,
                               [](const ColliderProxy* x, uint32_t id) { return x->id < id; });
    pBodyTriggers.insert(at, &c);
}

void WorldImpl::pSyncCollider(ColliderProxy& c) {
    // Compares the scene with what was last applied and touches the solver only where they differ.
    // A full sync calls this for every collider, so the unchanged case must stay cheap and return
    // early.
    const Collider& col = *c.collider;
    // The solver objects carry the layer for the near callback.
    if (int layer = col.object().layer(); layer != c.layer) {
        c.layer = layer;
        if (c.object) {
            c.object->setUserIndex(layer);
        }
        // A body that stands for this one collider carries its layer too.
        if (c.owner && c.owner->tag.single == &c) {
            c.owner->rb->setUserIndex(layer);
        }
    }
    // Owner and pose change only with a move, a new body above or the old one gone,
    // each of which marks the collider.
    bool look = c.poseDirty || c.needsPlace;
    BodyProxy* newOwner = c.owner;
    ScaledPose pose = c.pose;
    if (look) {
        // The nearest body going up owns the collider, starting with its own object.
        newOwner = nullptr;
        for (const Object* o = &col.object(); o; o = o->parent()) {
            auto it = bodyByObject.find(o);
            if (it != bodyByObject.end()) {
                newOwner = it->second;
                break;
            }
        }
        pose = poseRelativeTo(newOwner ? &newOwner->body->object() : nullptr, col.object());
    }
    // Built even when the pose is not looked at again, because sizes and centres are plain fields
    // that can change at any time.
    ShapeKey key = pKeyOf(c, pose.scale);
    if (newOwner && key.kind == ColliderKind::Mesh) {
        key.hull = true; // a moving mesh is its convex hull
    }
    bool trigger = col.isTrigger;
    bool shapeChanged = !c.hasShape || !(key == c.applied);
    bool placeChanged = c.needsPlace || newOwner != c.owner || trigger != c.trigger;
    bool poseChanged = look && !samePose(pose, c.pose);
    c.poseDirty = false;
    c.needsPlace = false;
    // The usual way out.
    if (!shapeChanged && !placeChanged && !poseChanged) {
        return;
    }
    // Only a solid child affects its body's shape and mass; a trigger's former owner needs no
    // rebuild.
    BodyProxy* oldOwner = c.inCompound ? c.owner : nullptr;
    if (oldOwner) {
        oldOwner->compoundDirty = true;
        oldOwner->body->pMassDirty = true;
        queue(*oldOwner);
    }
    if (shapeChanged || placeChanged) {
        // The old object still points at the shape that is about to be replaced.
        pRemoveOwnObject(c);
    }
    if (shapeChanged) {
        if (oldOwner && c.shape) {
            // The old compound refers to this shape until its rebuild, so it is parked with the
            // body instead of freed.
            oldOwner->retired.push_back(std::move(c.shape));
        }
        pBuildShape(c, key);
    }
    pSetOwner(c, newOwner);
    c.trigger = trigger;
    c.pose = pose;
    // A solid waits for its body's rebuild, which comes later in the same sync. Scenery and
    // triggers are placed at once.
    if (newOwner && !trigger) {
        newOwner->compoundDirty = true;
        newOwner->body->pMassDirty = true;
        queue(*newOwner);
        c.inCompound = false; // until the rebuild takes it in
    } else {
        c.inCompound = false;
        c.childIndex = -1;
        pPlaceOwnObject(c);
    }
}

void WorldImpl::pRebuildBody(BodyProxy& b) {
    // Makes the body's shape, mass and frame anew from its members. Mass properties come before
    // the children, because the children are placed relative to the centre of mass and principal
    // axes.
    RigidBody& body = *b.body;
    btRigidBody& rb = *b.rb;
    // The pivot stays where it is while the frame of centre and axes changes.
    Vec3 pivot = b.currentPosition;
    Quat pivotRotation = b.currentRotation;
    // Before the first build the proxy's pose may be outdated, so the scene's counts.
    if (!b.inWorld) {
        pivot = body.transform().position();
        pivotRotation = body.transform().rotation();
    }
    if (b.inCollision) {
        // Shape, mass and flags are exchanged while the body is outside the collision world;
        // adding it again then registers it with the new ones.
        world->removeRigidBody(&rb);
        b.inCollision = false;
    }
    b.inWorld = false;
    b.children.clear();
    // Members are in id order, so children and their indices come out the same whatever the order
    // of adding.
    for (ColliderProxy* c : b.members) {
        if (!c->trigger && c->shape) {
            b.children.push_back(c);
        }
    }
    body.pMassDirty = true;
    const RigidBody::MassProperties& mp = body.pMassProperties();
    b.centerOfMass = mp.centerOfMass;
    b.principal = mp.inertiaRotation;
    btTransform frameInverse = bt(b.centerOfMass, b.principal).inverse();

    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    float smallest = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < b.children.size(); ++i) {
        ColliderProxy* c = b.children[i];
        btTransform local = frameInverse * placeOf(c->pose, c->shapeOffset);
        compound->addChildShape(local, c->shape.get());
        c->inCompound = true;
        c->childIndex = static_cast<int>(i);
        btVector3 lo, hi;
        c->shape->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 ext = (hi - lo) * 0.5f;
        // The thinnest half size of any child sets how far the body may move in a step before it
        // needs a sweep.
        smallest = std::min({smallest, ext.x(), ext.y(), ext.z()});
    }
    b.single = false;
    if (b.children.size() == 1) {
        btTransform local = compound->getChildTransform(0);
        // The compound can be left out only if the child coincides with the body's frame. An
        // explicit centre of mass 0.1 m off gives a squared length of 0.01 and keeps the compound.
        b.single = local.getOrigin().length2() < 1e-12f &&
                   std::abs(local.getRotation().w()) > 1.0f - 1e-7f;
    }
    b.tag.single = b.single ? b.children[0] : nullptr;
    // Lets the near callback filter by layer directly; -1 sends the pair on to the child filter.
    rb.setUserIndex(b.tag.single ? b.tag.single->layer : -1);
    rb.setUserIndex2(b.tag.single ? static_cast<int>(b.tag.single->id) : 0);
    for (ColliderProxy* c : b.children) {
        c->dynamicOwner = !body.isKinematic;
    }
    if (b.children.empty()) {
        rb.setCollisionShape(b.empty.get());
    } else if (b.single) {
        rb.setCollisionShape(b.children[0]->shape.get());
    } else {
        rb.setCollisionShape(compound.get());
    }
    // The body points at its new shape by now, so the old compound and the parked shapes can go.
    b.compound = std::move(compound);
    b.retired.clear();

    b.appliedKinematic = body.isKinematic;
    int flags = rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (b.appliedKinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        // Zero mass makes the body immovable for the solver. It must not fall asleep either, or
        // its moves would go unnoticed.
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        rb.setMassProps(std::max(body.mass, 1e-7f), bt(mp.inertia));
        // A body that was kinematic until now has to be allowed to sleep again.
        if (rb.getActivationState() == DISABLE_DEACTIVATION) {
            rb.forceActivationState(ACTIVE_TAG);
        }
    }
    rb.setCollisionFlags(flags);
    b.appliedMass = body.mass;
    if (std::isfinite(smallest) && smallest > 0) {
        // With a smallest half size of 0.5, the swept sphere has radius 0.3, and sweeping starts
        // beyond 0.15 m a step, which is 7.5 m/s at 0.02 s.
        b.ccdRadius = 0.6f * smallest;
        b.ccdThreshold = 0.3f * smallest;
        // The swept sphere sits at the centre of mass and must stay inside the
        // body: a car whose centre rides low would otherwise sweep into the road.
        if (!b.children.empty() && b.compound) {
            btVector3 lo, hi;
            b.compound->getAabb(btTransform::getIdentity(), lo, hi);
            // The distance from the centre of mass to the nearest side of the body's box. At 0.2
            // the sphere is held to 0.18. A centre outside the box gives no usable distance, and
            // the radius stays.
            float inside = std::min({-lo.x(), -lo.y(), -lo.z(), hi.x(), hi.y(), hi.z()});
            if (inside > 0) {
                b.ccdRadius = std::min(b.ccdRadius, 0.9f * inside);
            }
        }
    } else {
        b.ccdRadius = b.ccdThreshold = 0;
    }
    // From pivot to centre of mass: a pivot at (0, 2, 0) without rotation and a centre at (0, 0.5,
    // 0) put the solver's origin at (0, 2.5, 0).
    btTransform w = bt(pivot, pivotRotation) * bt(b.centerOfMass, b.principal);
    rb.setWorldTransform(w);
    // Set together with the pose, so that Bullet does not see the shift of frame as movement.
    rb.setInterpolationWorldTransform(w);
    // The inertia in world axes depends on the rotation, so it is refreshed whenever the pose is
    // set.
    rb.updateInertiaTensor();
    // A body without solid shapes never touches anything: it stays out of the
    // collision world (no broadphase, no pairs) and is moved by us.
    if (!b.children.empty()) {
        world->addRigidBody(&rb);
        b.inCollision = true;
    }
    b.inWorld = true;
    b.compoundDirty = false;
    wake(b);
}

void WorldImpl::teleport(BodyProxy& b, Vec3 position, const Quat& rotation) {
    // Both poses become the same, so drawing does not blend across the jump.
    b.currentPosition = b.previousPosition = position;
    b.currentRotation = b.previousRotation = rotation;
    b.settled = true;
    // Marks the transform's present state as seen; otherwise the next sync would teleport the body
    // again.
    b.lastWriteCount = b.body->transform().writeCount();
    b.showsCurrent = true;
    btTransform w = bt(position, rotation) * bt(b.centerOfMass, b.principal);
    b.rb->setWorldTransform(w);
    // Bullet derives a kinematic body's velocity from the gap between these two transforms, so for
    // such a body the gap is left in place.
    if (!b.appliedKinematic) {
        b.rb->setInterpolationWorldTransform(w);
    }
    b.rb->updateInertiaTensor();
    if (b.inCollision) {
        // The box of a sleeping body would otherwise stay at the old place, and queries would miss
        // it.
        world->updateSingleAabb(b.rb.get());
    }
    if (b.inWorld) {
        wake(b);
    }
    // The body's triggers jump along now, without waiting for the next trigger update.
    for (ColliderProxy* c : b.members) {
        if (c->objectInWorld) {
            c->object->setWorldTransform(w * c->inBodyFrame);
            world->updateSingleAabb(c->object.get());
        }
    }
}

void WorldImpl::pSetOwner(ColliderProxy& c, BodyProxy* owner) {
    // Changes the owner and both member lists together, so that a collider is listed by the body
    // it names and by no other. Members are kept in id order.
    if (c.owner == owner) {
        return;
    }
    if (c.owner) {
        std::erase(c.owner->members, &c);
    }
    c.owner = owner;
    if (!owner) {
        c.dynamicOwner = false;
    }
    if (owner) {
        auto at = std::lower_bound(owner->members.begin(), owner->members.end(), c.id,
                                   [](const ColliderProxy* x, uint32_t id) { return x->id < id; });
        owner->members.insert(at, &c);
    }
}

void WorldImpl::pSyncBodySettings(BodyProxy& b) {
    RigidBody& body = *b.body;
    btRigidBody& rb = *b.rb;
    // Copied to the proxy so that the integration loops need not read the component for it.
    b.spinLimit = body.maxAngularVelocity;
    const Transform& t = *b.transform;
    // Switching to or from kinematic changes mass, flags and activation, which the rebuild sets
    // together.
    if (body.isKinematic != b.appliedKinematic) {
        b.compoundDirty = true;
    }
    // Must come before a rebuild, which starts from the proxy's current pose.
    if (t.writeCount() != b.lastWriteCount || body.isKinematic) {
        // Code moved the object: the body jumps there (kinematic bodies follow it).
        teleport(b, t.position(), t.rotation());
    }
    if (body.constraints != b.appliedConstraints) {
        // A factor of 0 stops the solver's pushes on that axis: PositionY alone gives (1, 0, 1).
        // Velocities on frozen axes are cleared separately in pIntegrate.
        btVector3 linear(1, 1, 1), angular(1, 1, 1);
        for (int i = 0; i < 3; ++i) {
            if (body.constraints & (freeze::PositionX << i)) {
                linear[i] = 0;
            }
            if (body.constraints & (freeze::RotationX << i)) {
                angular[i] = 0;
            }
        }
        rb.setLinearFactor(linear);
        rb.setAngularFactor(angular);
        b.appliedConstraints = body.constraints;
    }
    // A change of mass alone leaves shape and centre as they are, so new mass numbers are enough.
    // A pending rebuild would set them anyway.
    if (!b.compoundDirty && !b.appliedKinematic && body.mass != b.appliedMass) {
        const RigidBody::MassProperties& mp = body.pMassProperties();
        rb.setMassProps(std::max(body.mass, 1e-7f), bt(mp.inertia));
        rb.updateInertiaTensor();
        b.appliedMass = body.mass;
    }
    // A threshold of 0 turns the sweep off, as integrateTransforms asks for a positive one.
    float threshold = body.continuousCollision ? b.ccdThreshold : 0;
    if (threshold != b.appliedCcdThreshold ||
        (body.continuousCollision && b.ccdRadius != b.appliedCcdRadius)) {
        rb.setCcdMotionThreshold(threshold);
        b.appliedCcdThreshold = threshold;
        if (body.continuousCollision) {
            rb.setCcdSweptSphereRadius(b.ccdRadius);
            b.appliedCcdRadius = b.ccdRadius;
        }
    }
}

// A trigger that moves with a body sits where the body is now.
static void placeTrigger(btCollisionWorld& world, ColliderProxy& c) {
    // A rebuild sets this flag for solid children only, so for triggers it is refreshed here.
    c.dynamicOwner = !c.owner->appliedKinematic;
    const BodyProxy& b = *c.owner;
    c.object->setWorldTransform(b.rb->getWorldTransform() * c.inBodyFrame);
    // Follows the body's activity, because Bullet skips pairs in which both objects are inactive.
    // An active trigger is thus tested against sleeping bodies.
    c.object->forceActivationState(b.rb->isActive() ? ACTIVE_TAG : ISLAND_SLEEPING);
    world.updateSingleAabb(c.object.get());
}

void WorldImpl::pUpdateTriggers() {
    // Moves the triggers and closes gaps in one pass. Dropped ones lose their flag, so that
    // pListTrigger can enter them again.
    size_t keep = 0;
    for (ColliderProxy* c : pBodyTriggers) {
        if (c->dead || !c->owner || !c->objectInWorld) {
            c->inTriggerList = false;
            continue;
        }
        placeTrigger(*world, *c);
        pBodyTriggers[keep++] = c;
    }
    pBodyTriggers.resize(keep);
}

void WorldImpl::pPlaceTriggersOf(const BodyProxy& b) {
    for (ColliderProxy* c : b.members) {
        // A body's solid members have no object of their own in the world, so this picks out its
        // triggers.
        if (c->owner == &b && c->objectInWorld) {
            placeTrigger(*world, *c);
        }
    }
}

void WorldImpl::queueBelow(const Object& o) {
    const_cast<Object&>(o).visit([this](Object& x) {
        for (Collider* c : x.getAll<Collider>()) {
            // Colliders without a proxy, or in another world, have nothing to update here.
            if (c->pProxy && c->pProxy->world == this) {
                c->pProxy->poseDirty = true;
                queue(*c->pProxy);
            }
        }
        return true;
    });
}

bool WorldImpl::hasBodyBelow(const Object& o, const BodyProxy* self) const {
    bool found = false;
    const_cast<Object&>(o).visit([&](Object& x) {
        auto it = bodyByObject.find(&x);
        // The walk starts at the object itself, so its own body has to be left out.
        if (it != bodyByObject.end() && it->second != self) {
            found = true;
        }
        return !found;
    });
    return found;
}

static int depthOf(const Object& o) {
    int depth = 0;
    for (const Object* p = o.parent(); p; p = p->parent()) {
        ++depth;
    }
    return depth;
}

void WorldImpl::pSyncQueued() {
    // Colliders first (owners, shapes, places); they may queue their bodies.
    for (size_t i = 0; i < pQueuedColliders.size(); ++i) {
        // The flag is cleared before the work, so that the entry can be queued again.
        pQueuedColliders[i]->queued = false;
        pSyncCollider(*pQueuedColliders[i]);
    }
    pQueuedColliders.clear();
    // Then bodies, parents before children.
    std::vector<std::pair<int, BodyProxy*>> order;
    order.reserve(pQueuedBodies.size());
    for (BodyProxy* b : pQueuedBodies) {
        b->queued = false;
        pNoteParent(*b);
        // Counted afresh, because the stored depth may be outdated or not yet set for a body added
        // since the last full sync.
        order.emplace_back(depthOf(b->body->object()), b);
    }
    pQueuedBodies.clear();
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& [depth, b] : order) {
        pSyncBodySettings(*b);
        if (b->compoundDirty) {
            pRebuildBody(*b);
        }
        // Triggers come last, as they take the pose their body has after its settings and rebuild.
        pPlaceTriggersOf(*b);
    }
}

void WorldImpl::pClearQueues() {
    // A full sync has visited everything, so whatever is queued is already done. The flags must go
    // with the entries, or these proxies could not be queued again.
    for (ColliderProxy* c : pQueuedColliders) {
        c->queued = false;
    }
    for (BodyProxy* b : pQueuedBodies) {
        b->queued = false;
    }
    pQueuedColliders.clear();
    pQueuedBodies.clear();
}

// Parents first: the list is in depth order, a new one goes last of its depth.
void WorldImpl::pListNested(BodyProxy& b) {
    if (b.inNested) {
        return;
    }
    b.inNested = true;
    // Into depths 1, 2, 2, 3 a new 2 goes just before the 3.
    auto at = std::upper_bound(pNested.begin(), pNested.end(), b.depth,
                               [](int depth, const BodyProxy* x) { return depth < x->depth; });
    pNested.insert(at, &b);
}

void WorldImpl::pPlaceInTree(BodyProxy& b) {
    b.placed = true;
    b.depth = 0;
    b.hasBodyAncestor = false;
    const Object& o = b.body->object();
    // Remembered so that pNoteParent can detect a move to another parent.
    b.parentSeen = o.parent();
    for (const Object* p = o.parent(); p; p = p->parent()) {
        // Depth counts all parents, with or without a body, while hasBodyAncestor asks only for
        // bodies.
        ++b.depth;
        if (bodyByObject.count(p)) {
            b.hasBodyAncestor = true;
        }
    }
    if (b.parentSeen) {
        pNoteDrawn(b); // written every frame: its parent may move
    }
}

void WorldImpl::pNoteParent(const BodyProxy& b) {
    // Bodies not yet placed are skipped, as the next sync places them anyway.
    if (b.placed && b.body->object().parent() != b.parentSeen) {
        listsDirty = true;
    }
}

static bool shallower(const BodyProxy* a, const BodyProxy* b) {
    return a->depth < b->depth;
}

void WorldImpl::pSortLists() {
    // The full sort, for when a parent changed or a body above appeared or vanished. Depths are
    // measured first, and the stable sort keeps bodies of equal depth in their present order.
    for (BodyProxy* b : bodyList) {
        pPlaceInTree(*b);
    }
    std::stable_sort(bodyList.begin(), bodyList.end(), shallower);
    // The nested list is built anew from the sorted one, so the old flags have to go first.
    for (BodyProxy* b : pNested) {
        b->inNested = false;
    }
    pNested.clear();
    for (BodyProxy* b : bodyList) {
        if (b->hasBodyAncestor) {
            b->inNested = true;
            pNested.push_back(b);
        }
    }
    pSortedBodies = bodyList.size();
    listsDirty = false;
}

// The same order a stable sort of the whole list by depth gives, for only the
// bodies added since.
void WorldImpl::pPlaceAddedBodies() {
    // Everything before middle is already in order. With sorted depths 0, 1, 2 and added depths 1,
    // 0, the tail becomes 0, 1 and the merge gives 0, 0, 1, 1, 2.
    auto middle = bodyList.begin() + static_cast<std::ptrdiff_t>(pSortedBodies);
    for (auto it = middle; it != bodyList.end(); ++it) {
        pPlaceInTree(**it);
    }
    std::stable_sort(middle, bodyList.end(), shallower);
    for (auto it = middle; it != bodyList.end(); ++it) {
        if ((*it)->hasBodyAncestor) {
            pListNested(**it);
        }
    }
    std::inplace_merge(bodyList.begin(), middle, bodyList.end(), shallower);
    pSortedBodies = bodyList.size();
}

void WorldImpl::pForgetDead() {
    // Removed proxies are freed here and nowhere else while the world runs, once no list refers to
    // them. Until then the lists hold them with dead set.
    if (pDeadColliders.empty() && pDeadBodies.empty()) {
        return;
    }
    if (!pDeadColliders.empty()) {
        std::erase_if(colliderList, [](const ColliderProxy* c) { return c->dead; });
        std::erase_if(pBodyTriggers, [](const ColliderProxy* c) { return c->dead; });
    }
    if (!pDeadBodies.empty()) {
        auto sortedEnd = bodyList.begin() + static_cast<std::ptrdiff_t>(pSortedBodies);
        // Dead bodies in the sorted front are counted before anything is erased. With 5 sorted of
        // 7 and dead ones at 1 and 6, the front shrinks to 4 and the list to 5.
        size_t deadSorted = static_cast<size_t>(
            std::count_if(bodyList.begin(), sortedEnd, [](const BodyProxy* b) { return b->dead; }));
        pSortedBodies -= deadSorted;
        std::erase_if(bodyList, [](const BodyProxy* b) { return b->dead; });
        std::erase_if(pDraw, [](const BodyProxy* b) { return b->dead; });
        std::erase_if(pActive, [](const BodyProxy* b) { return b->dead; });
        std::erase_if(pNested, [](const BodyProxy* b) { return b->dead; });
        // Left over from the last step, it may still point at bodies that are about to be freed.
        pFreeAwake.clear();
    }
    pDeadColliders.clear();
    pDeadBodies.clear();
}

void WorldImpl::pClearFilteredManifolds() {
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderProxy* a = colliderOf(m->getBody0(), pt.m_index0);
            ColliderProxy* b = colliderOf(m->getBody1(), pt.m_index1);
            // Points made before the layers or ignored pairs changed would still push. Clearing
            // also changes the number of contacts, so the inner loop must end here.
            if (a && b && !shouldCollide(a, b)) {
                m->clearManifold();
                break;
            }
        }
    }
    pFilterChanged = false;
}

void WorldImpl::sync() {
    // First, so that the loops below meet no removed collider or body.
    pForgetDead();
    // A new parent writes the body's transform, which queues it.
    for (BodyProxy* b : pQueuedBodies) {
        pNoteParent(*b);
    }
    if (listsDirty) {
        // Order matters from here on: bodies are synced with parents before children.
        pSortLists();
    } else if (pSortedBodies < bodyList.size()) {
        pPlaceAddedBodies();
    }
    // Every collider and body once: fields the game writes without telling us.
    for (size_t i = 0; i < colliderList.size(); ++i) {
        if (i + kAhead < colliderList.size()) {
            prefetch(colliderList[i + kAhead], 128);
        }
        if (i + kAhead / 2 < colliderList.size()) {
            const Collider* ahead = colliderList[i + kAhead / 2]->collider;
            prefetch(ahead, 128);
            prefetch(&ahead->object(), 128);
        }
        pSyncCollider(*colliderList[i]);
    }
    for (size_t i = 0; i < bodyList.size(); ++i) {
        if (i + kAhead < bodyList.size()) {
            prefetch(bodyList[i + kAhead], 128);
        }
        if (i + kAhead / 2 < bodyList.size()) {
            const BodyProxy* ahead = bodyList[i + kAhead / 2];
            prefetch(ahead->body, 192);
            prefetch(ahead->transform, 128);
        }
        BodyProxy* b = bodyList[i];
        // Settings go before the rebuild, since they can teleport the body and can ask for the
        // rebuild.
        pSyncBodySettings(*b);
        if (b->compoundDirty) {
            pRebuildBody(*b);
        }
    }
    // After the bodies, because triggers take their transforms from them.
    pUpdateTriggers();
    if (pFilterChanged) {
        pClearFilteredManifolds();
    }
    pClearQueues();
}

// ---- one step

void WorldImpl::pIntegrate(float dt) {
    // Applies forces, gravity, drag, frozen axes and the spin limit to the velocities before the
    // solver runs. Positions are not touched here.
    const Vec3 g = owner.gravity();
    pFreeAwake.clear();
    // Only bodies that may be awake, were given forces or just stopped: the rest
    // sleep, and sleeping bodies are not integrated.
    const size_t count = pActive.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + 2 * kAhead < count) {
            prefetch(pActive[i + 2 * kAhead], 128);
        }
        if (i + kAhead < count) {
            const BodyProxy* next = pActive[i + kAhead];
            prefetchBody(next);
            prefetch(next->body, 192);
            prefetch(&next->body->pForce, 128);
        }
        BodyProxy* b = pActive[i];
        if (b->dead) {
            continue;
        }
        btRigidBody& rb = *b->solver;
        // Sleeping and kinematic bodies are left out, and so are bodies not yet built.
        bool simulated = b->inWorld && !b->appliedKinematic && rb.isActive();
        if (!simulated) {
            // Asleep its velocity stays what it was when it stopped (the solver
            // keeps it at zero); a kinematic one's follows its moves.
            if (!b->inWorld) {
                b->velocityBefore = Vec3(0);
            } else if (b->appliedKinematic || b->wasSimulated) {
                b->velocityBefore = toVec(rb.getLinearVelocity());
            }
            b->wasSimulated = false;
            if (b->forced) {
                // Forces act in the next step only, and this one does not move it.
                RigidBody& body = *b->body;
                body.pForce = body.pAcceleration = body.pImpulse = body.pVelocityChange = Vec3(0);
                body.pTorque = body.pAngularAcceleration = body.pAngularImpulse =
                    body.pAngularVelocityChange = Vec3(0);
                b->forced = false;
            }
            continue;
        }
        b->wasSimulated = true;
        // Bullet does not know this body, so pMoveFreeBodies has to move it.
        if (!b->inCollision) {
            pFreeAwake.push_back(b);
        }
        RigidBody& body = *b->body;
        float m = std::max(body.mass, 1e-7f);
        Vec3 v = toVec(rb.getLinearVelocity());
        Vec3 w = toVec(rb.getAngularVelocity());
        // Continuous parts are multiplied by the step, instant ones are not. At mass 2, a force of
        // 20 N and an impulse of 4 N s along X give 10 * 0.02 + 2 = 2.2 m/s, and gravity adds
        // -0.1962 along Y.
        v += (body.pForce / m + body.pAcceleration + (body.useGravity ? g : Vec3(0))) * dt +
             body.pImpulse / m + body.pVelocityChange;
        // Torque and angular impulse go through the inertia in world axes. The other two are
        // changes of spin already.
        w += toVec(rb.getInvInertiaTensorWorld() * bt(body.pTorque * dt + body.pAngularImpulse)) +
             body.pAngularAcceleration * dt + body.pAngularVelocityChange;
        // Drag comes after the forces, so this step's gain is damped too. At 0.02 s a drag of 1
        // keeps 98 percent, and 50 or more stops the body, since the factor does not go below
        // zero.
        v *= std::max(0.0f, 1.0f - body.drag * dt);
        w *= std::max(0.0f, 1.0f - body.angularDrag * dt);
        for (int i = 0; i < 3; ++i) {
            // After every other change, so that nothing brings back speed on a frozen axis.
            if (body.constraints & (freeze::PositionX << i)) {
                v[i] = 0;
            }
            if (body.constraints & (freeze::RotationX << i)) {
                w[i] = 0;
            }
        }
        float limit = std::max(0.0f, body.maxAngularVelocity);
        float speed = glm::length(w);
        if (speed > limit) {
            w *= limit / speed;
        }
        rb.setLinearVelocity(bt(v));
        rb.setAngularVelocity(bt(w));
        // The velocity before the solver answers contacts. Contact events report their relative
        // velocity from it; afterwards the impact would no longer show.
        b->velocityBefore = v;
        // Cleared after use, so that each force acts in one step only.
        body.pForce = body.pAcceleration = body.pImpulse = body.pVelocityChange = Vec3(0);
        body.pTorque = body.pAngularAcceleration = body.pAngularImpulse =
            body.pAngularVelocityChange = Vec3(0);
        b->forced = false;
    }
}

// What the solver does for its own bodies, for those outside its collision world:
// the angular limit, the move, and going to sleep once at rest long enough.
void WorldImpl::pMoveFreeBodies(float dt) {
    btTransform predicted;
    const size_t count = pFreeAwake.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            prefetchBody(pFreeAwake[i + kAhead]);
        }
        BodyProxy* b = pFreeAwake[i];
        btRigidBody& rb = *b->solver;
        // Same order as for Bullet's own bodies: cap the spin, then move.
        limitSpin(rb, b->spinLimit);
        rb.predictIntegratedTransform(dt, predicted);
        rb.proceedToTransform(predicted);
        rb.updateDeactivation(dt);
        // Velocities are zeroed along with the state, so that the body does not drift on when it
        // wakes.
        if (rb.wantsSleeping()) {
            rb.setActivationState(ISLAND_SLEEPING);
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
        } else if (rb.getActivationState() != DISABLE_DEACTIVATION) {
            rb.setActivationState(ACTIVE_TAG);
        }
    }
}

void WorldImpl::pWriteBack() {
    // Root bodies from the awake list (any order: none depends on another), then
    // those under a body, parents first. The awake list forgets what sleeps.
    size_t keep = 0;
    const size_t count = pActive.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            prefetch(pActive[i + kAhead], 128);
        }
        if (i + kAhead / 2 < count) {
            const BodyProxy* next = pActive[i + kAhead / 2];
            prefetch(next->solver, 320);
            pPrefetchPose(*next);
        }
        BodyProxy* b = pActive[i];
        if (b->dead) {
            b->inActive = false;
            continue;
        }
        // Bodies under another body wait for the second loop, where a parent's new pose is already
        // in place.
        if (!b->hasBodyAncestor) {
            pWriteBackOne(*b);
        }
        // A body that just stopped stays one round longer: its last two poses must become equal,
        // and pIntegrate has yet to note its final velocity. The list is compacted in place.
        if (b->inWorld && (b->appliedKinematic || b->solver->isActive() || b->wasSimulated ||
                           b->forced || !b->settled)) {
            pActive[keep++] = b;
        } else {
            b->inActive = false;
        }
    }
    pActive.resize(keep);
    for (BodyProxy* b : pNested) {
        if (!b->dead) {
            pWriteBackOne(*b);
        }
    }
}

// The body's settings, its object and the transform in it (the object's record,
// found from where the transform sits in it).
void WorldImpl::pPrefetchPose(const BodyProxy& b) const {
    prefetch(b.body, 128);
    prefetch(reinterpret_cast<const char*>(b.transform) - pTransformOffset, 256);
}

void WorldImpl::pWriteBackOne(BodyProxy& body) {
    BodyProxy* b = &body;
    // A kinematic body follows its transform, so nothing is written back to it.
    if (!b->inWorld || b->appliedKinematic) {
        return;
    }
    const btRigidBody& rb = *b->solver;
    // A sleeping body below another one carries on, because its parent may have moved the
    // transform and the world pose must be restored.
    if (!rb.isActive() && !b->hasBodyAncestor) {
        // Asleep: its last two poses become the same once, then nothing to do.
        if (!b->settled) {
            b->previousPosition = b->currentPosition;
            b->previousRotation = b->currentRotation;
            b->settled = true;
        }
        return;
    }
    b->previousPosition = b->currentPosition;
    b->previousRotation = b->currentRotation;
    const btTransform& w = rb.getWorldTransform();
    // Undoes the solver's frame: the principal axes are turned out first, then the centre is taken
    // off. Origin (0, 2.5, 0) without rotation and centre (0, 0.5, 0) give the pivot (0, 2, 0).
    Quat rot = glm::normalize(toQuat(w.getRotation()) * glm::conjugate(b->principal));
    Vec3 pos = toVec(w.getOrigin()) - rot * b->centerOfMass;
    b->currentPosition = pos;
    b->currentRotation = rot;
    b->settled = false;
    // Needs both poses of this step, so it comes after they are set.
    pPrepareBlend(*b);
    b->transform->setWorldPoseFromPhysics(pos, rot);
    b->showsCurrent = true;
    pNoteDrawn(*b);
}

// The parts of the rotation blend that do not depend on the frame's leftover,
// worked out once a step (the same arithmetic as glm::slerp).
void WorldImpl::pPrepareBlend(BodyProxy& b) {
    const Quat& x = b.previousRotation;
    Quat z = b.currentRotation;
    float cosTheta = glm::dot(x, z);
    // Opposite signs describe the same rotation, and flipping one makes the blend take the shorter
    // way round.
    if (cosTheta < 0.0f) {
        z = -z;
        cosTheta = -cosTheta;
    }
    b.blendTo = z;
    // For nearly equal rotations the sine is close to zero and dividing by it would break down, so
    // a plain mix is used.
    b.blendLinear = cosTheta > 1.0f - glm::epsilon<float>();
    if (!b.blendLinear) {
        b.blendAngle = std::acos(cosTheta);
        b.blendSin = std::sin(b.blendAngle);
    }
}

static Quat blendedRotation(const BodyProxy& b, float a) {
    const Quat& x = b.previousRotation;
    const Quat& z = b.blendTo;
    if (b.blendLinear) {
        return Quat(glm::mix(x.w, z.w, a), glm::mix(x.x, z.x, a), glm::mix(x.y, z.y, a),
                    glm::mix(x.z, z.z, a));
    }
    // At a = 0 the second term vanishes and this is the previous rotation; at a = 1 it is blendTo.
    return (std::sin((1.0f - a) * b.blendAngle) * x + std::sin(a * b.blendAngle) * z) / b.blendSin;
}

// Its last two steps left it where it was: the blend is its current pose, and a
// root body that shows it already need not be written again (one under a parent
// is, as the parent may move).
static bool atRest(const BodyProxy& b) {
    // Exact comparison is enough, because a body that settles has the one pose copied from the
    // other.
    return b.previousPosition == b.currentPosition && b.previousRotation == b.currentRotation;
}

static bool needsCurrentWritten(const BodyProxy& b) {
    return !b.showsCurrent || b.body->object().parent() != nullptr;
}

// Parents before children, as in bodyList.
static bool drawnBefore(const BodyProxy* a, const BodyProxy* b) {
    return a->depth < b->depth || (a->depth == b->depth && a->seq < b->seq);
}

// Root bodies first (their order does not matter), then those under a parent,
// parents before children.
void WorldImpl::pOrderDraw() {
    auto roots = std::stable_partition(pDraw.begin(), pDraw.end(),
                                       [](const BodyProxy* b) { return b->parentSeen == nullptr; });
    // Only the part with parents is sorted, by depth and then by order of joining.
    std::sort(roots, pDraw.end(), drawnBefore);
}

void WorldImpl::restorePoses(int steps) {
    // Without a step this frame nothing reads the poses before they are blended.
    if (steps <= 0) {
        return;
    }
    // Only a body drawn blended or under a parent shows anything but its current pose.
    pOrderDraw();
    for (size_t i = 0; i < pDraw.size(); ++i) {
        if (i + kAhead < pDraw.size()) {
            prefetch(pDraw[i + kAhead], 256);
        }
        if (i + kAhead / 2 < pDraw.size()) {
            pPrefetchPose(*pDraw[i + kAhead / 2]);
        }
        BodyProxy* b = pDraw[i];
        // Game code in a step must see the simulated pose, not the last frame's blend. A different
        // write count means the game itself moved the object; that pose is left alone for the sync
        // to pick up.
        if (!b->dead && b->inWorld && b->body->interpolate && !b->appliedKinematic &&
            needsCurrentWritten(*b) && b->transform->writeCount() == b->lastWriteCount) {
            b->transform->setWorldPoseFromPhysics(b->currentPosition, b->currentRotation);
            b->showsCurrent = true;
        }
    }
}

void WorldImpl::drawPoses(float alpha) {
    // Keeps the blend between the two poses and not beyond them.
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    pOrderDraw();
    size_t keep = 0;
    const size_t count = pDraw.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            prefetch(pDraw[i + kAhead], 256);
        }
        if (i + kAhead / 2 < count) {
            pPrefetchPose(*pDraw[i + kAhead / 2]);
        }
        BodyProxy* b = pDraw[i];
        if (b->dead) {
            continue;
        }
        // An object moved by game code since the last sync keeps the pose it was given.
        if (b->inWorld && !b->appliedKinematic && b->transform->writeCount() == b->lastWriteCount) {
            if (b->body->interpolate) {
                if (atRest(*b)) {
                    if (needsCurrentWritten(*b)) {
                        b->transform->setWorldPoseFromPhysics(b->currentPosition,
                                                              b->currentRotation);
                        b->showsCurrent = true;
                    }
                } else {
                    // From x = 1 to x = 2, an alpha of 0.25 draws x = 1.25.
                    Vec3 p = glm::mix(b->previousPosition, b->currentPosition, alpha);
                    Quat q = blendedRotation(*b, alpha);
                    b->transform->setWorldPoseFromPhysics(p, glm::normalize(q));
                    // Tells restorePoses that the transform no longer holds the simulated pose.
                    b->showsCurrent = false;
                }
            } else if (b->hasBodyAncestor) {
                // Not blended itself, but a blended parent may have carried it along, so its own
                // pose is written again.
                b->transform->setWorldPoseFromPhysics(b->currentPosition, b->currentRotation);
                b->showsCurrent = true;
            }
        }
        // A root body at rest that shows its current pose has nothing left to draw
        // until the solver moves it again.
        if (!atRest(*b) || !b->showsCurrent || b->parentSeen != nullptr) {
            pDraw[keep++] = b;
        } else {
            b->inDraw = false;
        }
    }
    pDraw.resize(keep);
}

// The order is fixed: scene changes in, forces, solver, shapeless bodies, poses out, triggers
// after their bodies, and callbacks last, when poses and velocities are final for this step.
void WorldImpl::step(float dt) {
    sync();
    pIntegrate(dt);
    // With zero substeps Bullet advances exactly once by dt and does no interpolation of its own.
    world->stepSimulation(dt, 0, dt);
    pMoveFreeBodies(dt);
    pWriteBack();
    pUpdateTriggers();
    pGatherContacts();
    pDeliverContacts();
}

// ---- contacts

void WorldImpl::pGatherContacts() {
    // Works in two stages. Points are first collected in runs of the same pair, in the
    // dispatcher's order; the runs are then sorted by key and joined, so that a pair spread over
    // several manifolds becomes one entry.
    pSegments.clear();
    pRawPoints.clear();
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        // Three hops ahead: the manifold, then its objects, then what they stand for.
        if (i + 8 < manifolds) {
            prefetchManifold(dispatcher->getManifoldByIndexInternal(i + 8));
        }
        if (i + 5 < manifolds) {
            const btPersistentManifold* ahead = dispatcher->getManifoldByIndexInternal(i + 5);
            prefetchUserPointer(ahead->getBody0());
            prefetchUserPointer(ahead->getBody1());
        }
        if (i + 2 < manifolds) {
            const btPersistentManifold* ahead = dispatcher->getManifoldByIndexInternal(i + 2);
            for (const btCollisionObject* o : {ahead->getBody0(), ahead->getBody1()}) {
                if (const ObjectTag* t = tagOf(o); t && t->single) {
                    prefetch(t->single, 128);
                }
            }
        }
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int n = m->getNumContacts();
        if (n == 0) {
            continue;
        }
        const ObjectTag* t0 = tagOf(m->getBody0());
        const ObjectTag* t1 = tagOf(m->getBody1());
        if (!t0 || !t1) {
            continue;
        }
        for (int j = 0; j < n; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // Bullet also keeps points that are merely close. A gap of 0.01 m counts only if the
            // solver pushed there.
            if (pt.getDistance() > kTouchDistance && pt.getAppliedImpulse() <= 0) {
                continue;
            }
            ColliderProxy* c0 = t0->single ? t0->single : colliderOf(m->getBody0(), pt.m_index0);
            ColliderProxy* c1 = t1->single ? t1->single : colliderOf(m->getBody1(), pt.m_index1);
            if (!c0 || !c1) {
                continue;
            }
            // Keyed and oriented by the lower id: normal from B towards A.
            bool swap = c0->id > c1->id;
            ColliderProxy* a = swap ? c1 : c0;
            ColliderProxy* b = swap ? c0 : c1;
            if (pSegments.empty() || pSegments.back().a != a || pSegments.back().b != b) {
                // Tested at the start of a run only, since the points that follow belong to the
                // same pair.
                if (!shouldCollide(a, b)) {
                    continue;
                }
                pSegments.push_back(
                    {pairKey(a->id, b->id), a, b, static_cast<uint32_t>(pRawPoints.size()), 0});
            }
            if (swap) {
                // Swapping the sides exchanges the two positions and turns the normal round.
                pRawPoints.push_back(
                    {pt.getPositionWorldOnB(), pt.getPositionWorldOnA(), -pt.m_normalWorldOnB});
            } else {
                pRawPoints.push_back(
                    {pt.getPositionWorldOnA(), pt.getPositionWorldOnB(), pt.m_normalWorldOnB});
            }
            ++pSegments.back().count;
        }
    }
    std::sort(pSegments.begin(), pSegments.end(), [](const Segment& x, const Segment& y) {
        // The start index settles ties, so the points of a pair keep their collected order.
        return x.key < y.key || (x.key == y.key && x.first < y.first);
    });
    pPairs.clear();
    pPoints.clear();
    pPoints.reserve(pRawPoints.size());
    for (size_t i = 0; i < pSegments.size(); ++i) {
        if (i + kAhead / 2 < pSegments.size()) {
            const Segment& ahead = pSegments[i + kAhead / 2];
            for (const ColliderProxy* c : {ahead.a, ahead.b}) {
                if (c->owner) {
                    prefetch(&c->owner->velocityBefore);
                    prefetch(c->owner->body, 64);
                }
            }
        }
        const Segment& seg = pSegments[i];
        // Runs of 3 and 2 points with the same key give one pair with 5 points.
        if (pPairs.empty() || pPairs.back().key != seg.key) {
            Pair p;
            p.key = seg.key;
            p.a = seg.a->collider;
            p.b = seg.b->collider;
            p.trigger = seg.a->trigger || seg.b->trigger;
            p.bodyA = seg.a->owner ? &seg.a->owner->body->object() : nullptr;
            p.bodyB = seg.b->owner ? &seg.b->owner->body->object() : nullptr;
            // Scenery has no owner and counts as standing still.
            Vec3 va = seg.a->owner ? seg.a->owner->velocityBefore : Vec3(0);
            Vec3 vb = seg.b->owner ? seg.b->owner->velocityBefore : Vec3(0);
            p.relative = va - vb;
            p.firstPoint = static_cast<uint32_t>(pPoints.size());
            p.pointCount = 0;
            pPairs.push_back(p);
        }
        pPoints.insert(pPoints.end(), pRawPoints.begin() + seg.first,
                       pRawPoints.begin() + seg.first + seg.count);
        pPairs.back().pointCount += seg.count;
    }
}

// The slot is the proxy's own list when the object still has one, else a table.
const std::vector<Behaviour*>& WorldImpl::pReceiversOf(Object& o, Receivers* slot) {
    // Components are only ever appended, and removed at removal points: the count
    // and the last one's handle tell whether the list is still right.
    size_t count = o.componentCount();
    const Component* last = count ? o.component(count - 1) : nullptr;
    uint32_t index = last ? last->handleIndex() : 0;
    uint32_t generation = last ? last->handleGeneration() : 0;
    if (!slot) {
        // The table may hold objects that no longer matter, so it is emptied when it outgrows the
        // scene: with 100 colliders and 20 bodies, above 496 entries.
        if (pReceivers.size() > 2 * (colliders.size() + bodies.size()) + 256) {
            pReceivers.clear();
        }
        slot = &pReceivers[&o];
    }
    Receivers& r = *slot;
    // A mismatch rebuilds the list. Otherwise the cached one spares a dynamic_cast per component
    // in each event.
    if (r.count != count || r.lastIndex != index || r.lastGeneration != generation) {
        r.count = count;
        r.lastIndex = index;
        r.lastGeneration = generation;
        r.list.clear();
        for (size_t i = 0; i < count; ++i) {
            if (auto* b = dynamic_cast<Behaviour*>(o.component(i))) {
                r.list.push_back(b);
            }
        }
    }
    return r.list;
}

void WorldImpl::pDeliver(Event kind, const Pair& pair, bool sideA) {
    Collider* self = sideA ? pair.a : pair.b;
    Collider* other = sideA ? pair.b : pair.a;
    Object* selfBody = sideA ? pair.bodyA : pair.bodyB;
    Object* otherBody = sideA ? pair.bodyB : pair.bodyA;
    if (self->destroyRequested()) {
        return;
    }
    // The collider's own object comes first, then its body's object. If they are the same, the
    // second is left empty so that nobody is called twice.
    Object* receivers[2] = {&self->object(), selfBody != &self->object() ? selfBody : nullptr};
    ColliderProxy* proxy = self->pProxy;
    BodyProxy* body = proxy ? proxy->owner : nullptr;
    // The body may have changed since the pair was recorded, and then its cached list belongs to
    // another object.
    Receivers* slots[2] = {proxy ? &proxy->receivers : nullptr,
                           body && &body->body->object() == selfBody ? &body->receivers : nullptr};
    bool built = false;
    Runtime& rt = owner.runtime();
    for (int side = 0; side < 2; ++side) {
        Object* o = receivers[side];
        if (!o || o->destroyRequested() || !o->activeInHierarchy()) {
            continue;
        }
        // A copy: callbacks may add behaviours, which wait for the next step.
        pCallList = pReceiversOf(*o, slots[side]);
        for (Behaviour* b : pCallList) {
            // Checked before each call, because an earlier callback may have asked for the
            // behaviour or its object to be destroyed.
            if (b->destroyRequested() || o->destroyRequested()) {
                continue;
            }
            if (pair.trigger) {
                TriggerContact t{self, other, &other->object()};
                switch (kind) {
                case Event::Begin:
                    rt.guarded("onTriggerBegin", [&] { b->onTriggerBegin(t); });
                    break;
                case Event::Persist:
                    rt.guarded("onTriggerPersist", [&] { b->onTriggerPersist(t); });
                    break;
                case Event::End:
                    rt.guarded("onTriggerEnd", [&] { b->onTriggerEnd(t); });
                    break;
                }
                continue;
            }
            // Filled for the first behaviour that needs it and shared by the rest on this side. An
            // End event has no points, so its list stays empty.
            if (!built) {
                pContact.collider = self;
                pContact.otherCollider = other;
                pContact.otherObject = &other->object();
                pContact.otherBodyObject = otherBody ? otherBody : &other->object();
                // Relative velocity and normals are stored from A's point of view, and side B gets
                // them reversed. Each side thus sees normals that point towards itself.
                pContact.relativeVelocity = sideA ? pair.relative : -pair.relative;
                pContact.points.clear();
                for (uint32_t k = 0; k < pair.pointCount; ++k) {
                    const Point& p = pPoints[pair.firstPoint + k];
                    btVector3 mid = (p.onA + p.onB) * 0.5f;
                    pContact.points.push_back(
                        {toVec(mid), toVec(sideA ? p.normal : -p.normal), self, other});
                }
                built = true;
            }
            switch (kind) {
            case Event::Begin:
                rt.guarded("onContactBegin", [&] { b->onContactBegin(pContact); });
                break;
            case Event::Persist:
                rt.guarded("onContactPersist", [&] { b->onContactPersist(pContact); });
                break;
            case Event::End:
                rt.guarded("onContactEnd", [&] { b->onContactEnd(pContact); });
                break;
            }
        }
    }
}

void WorldImpl::pDeliverContacts() {
    // Decide every event first: callbacks may add or remove colliders. The lists
    // keep their room from step to step.
    std::vector<Pending>& events = pEvents;
    std::vector<Pair>& ended = pEnded;
    std::vector<KnownPair>& next = pNextKnown;
    events.clear();
    ended.clear();
    next.clear();
    next.reserve(pPairs.size());
    // Walks this step's pairs and the known ones together, both in key order. Known 3 and 5
    // against current 5 and 8 give End for 3, Persist for 5 and Begin for 8.
    size_t i = 0, j = 0;
    auto endOf = [&](const KnownPair& k) {
        Collider* a = k.a.get();
        Collider* b = k.b.get();
        // A collider that no longer exists gets no End event, and its partner gets none either.
        if (!a || !b) {
            return;
        }
        Pair p{};
        p.key = k.key;
        p.a = a;
        p.b = b;
        p.trigger = k.trigger;
        // The step that recorded the pair is over, so bodies and velocities are taken as they are
        // now.
        RigidBody* ra = a->attachedBody();
        RigidBody* rb = b->attachedBody();
        p.bodyA = ra ? &ra->object() : nullptr;
        p.bodyB = rb ? &rb->object() : nullptr;
        p.relative = (ra ? ra->velocity() : Vec3(0)) - (rb ? rb->velocity() : Vec3(0));
        ended.push_back(p);
        events.push_back({Event::End, ended.size() - 1, k.a, k.b});
    };
    while (i < pPairs.size() || j < pKnown.size()) {
        if (j == pKnown.size() || (i < pPairs.size() && pPairs[i].key < pKnown[j].key)) {
            events.push_back({Event::Begin, i, pPairs[i].a, pPairs[i].b});
            next.push_back({pPairs[i].key, pPairs[i].a, pPairs[i].b, pPairs[i].trigger});
            ++i;
        } else if (i == pPairs.size() || pKnown[j].key < pPairs[i].key) {
            endOf(pKnown[j]);
            ++j;
        } else {
            // A pair that turned from solid to trigger, or back, ends as the old kind and begins
            // as the new one.
            if (pPairs[i].trigger == pKnown[j].trigger) {
                events.push_back({Event::Persist, i, pPairs[i].a, pPairs[i].b});
            } else {
                endOf(pKnown[j]);
                events.push_back({Event::Begin, i, pPairs[i].a, pPairs[i].b});
            }
            next.push_back({pPairs[i].key, pPairs[i].a, pPairs[i].b, pPairs[i].trigger});
            ++i;
            ++j;
        }
    }
    // The new state is stored before the first callback, so whatever callbacks do cannot disturb
    // the comparison.
    std::swap(pKnown, next);
    auto pairOf = [&](const Pending& e) -> const Pair& {
        // Events keep an index and not a pointer, because ended may move its storage as it grows.
        return e.kind == Event::End ? ended[e.pair] : pPairs[e.pair];
    };
    for (size_t k = 0; k < events.size(); ++k) {
        // What delivering reads: the colliders and objects, then their receivers.
        if (k + kAhead < events.size()) {
            const Pair& ahead = pairOf(events[k + kAhead]);
            for (const Collider* c : {ahead.a, ahead.b}) {
                prefetch(c, 128);
                prefetch(&c->object(), 384);
            }
        }
        if (k + kAhead / 2 < events.size()) {
            const Pair& ahead = pairOf(events[k + kAhead / 2]);
            for (const Collider* c : {ahead.a, ahead.b}) {
                // The last component tells whether the receivers are still right.
                if (size_t n = c->object().componentCount()) {
                    prefetch(c->object().component(n - 1), 128);
                }
                if (const ColliderProxy* proxy = c->pProxy) {
                    prefetch(&proxy->receivers);
                    if (proxy->owner) {
                        prefetch(&proxy->owner->receivers);
                    }
                }
            }
        }
        const Pending& e = events[k];
        const Pair& p = pairOf(e);
        // Looked up again before each side: an earlier callback may have destroyed one of the two,
        // and the pair's raw pointers would then dangle.
        if (!e.a.get() || !e.b.get()) {
            continue;
        }
        pDeliver(e.kind, p, true);
        if (!e.a.get() || !e.b.get()) {
            continue;
        }
        pDeliver(e.kind, p, false);
    }
}

} // namespace engine::physics
