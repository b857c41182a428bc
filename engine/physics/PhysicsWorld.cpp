/*
 * Gives the game its view of the Bullet simulation: layer rules, ignored collider pairs, ray and
 * sphere queries, and the hooks that drive each frame. The state of the simulation lives in
 * WorldImpl, while this class keeps the layer matrices and translates between engine and Bullet
 * types. Changes to the filters end in filterChanged(), and queries call syncIfDirty() before they
 * look at the world. A raycast runs from the broadphase through RayWalk to rayShape, and its hits
 * end up in RayCallback, which keeps the nearest accepted one.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Mesh.h"
#include "engine/core/Registry.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/internal/BulletWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_set>

namespace engine {

using physics::bt;
using physics::toVec;

void registerPhysicsTypes() {
    // Each world's constructor calls this, but the registry is shared, so the types are added once
    // per process.
    static std::once_flag once;
    std::call_once(once, [] {
        Registry& r = Registry::instance();
        r.add<Collider>("Collider")
            .field("isTrigger", &Collider::isTrigger)
            .field("material", &Collider::material);
        r.add<BoxCollider>("BoxCollider")
            .base("Collider")
            .field("center", &BoxCollider::center)
            .field("size", &BoxCollider::size);
        r.add<SphereCollider>("SphereCollider")
            .base("Collider")
            .field("center", &SphereCollider::center)
            .field("radius", &SphereCollider::radius);
        r.add<CapsuleCollider>("CapsuleCollider")
            .base("Collider")
            .field("center", &CapsuleCollider::center)
            .field("radius", &CapsuleCollider::radius)
            .field("height", &CapsuleCollider::height)
            .field("direction", &CapsuleCollider::direction);
        r.add<MeshCollider>("MeshCollider")
            .base("Collider")
            .field("mesh", &MeshCollider::mesh)
            .field("convex", &MeshCollider::convex);
        r.add<RigidBody>("RigidBody")
            .field("mass", &RigidBody::mass)
            .field("drag", &RigidBody::drag)
            .field("angularDrag", &RigidBody::angularDrag)
            .field("useGravity", &RigidBody::useGravity)
            .field("isKinematic", &RigidBody::isKinematic)
            .field("interpolate", &RigidBody::interpolate)
            .field("continuousCollision", &RigidBody::continuousCollision)
            .field("constraints", &RigidBody::constraints)
            .field("maxAngularVelocity", &RigidBody::maxAngularVelocity);
    });
}

PhysicsWorld::PhysicsWorld(Runtime& runtime) : pRuntime(runtime) {
    registerPhysicsTypes();
    registerPhysicsMaterialLoader(runtime.resources());
    const std::pair<int, const char*> names[] = {
        {layers::Default, "Default"},
        {layers::Effects, "Effects"},
        {layers::NoRaycast, "NoRaycast"},
        {layers::Car, "Car"},
        {layers::CarPart, "CarPart"},
        {layers::Traffic, "Traffic"},
        {layers::DamagedTraffic, "DamagedTraffic"},
        {layers::Destructible, "Destructible"},
        {layers::Debris, "Debris"},
        {layers::Interface, "Interface"},
    };
    for (const auto& [layer, name] : names) {
        // A name the game has already given to a layer is kept.
        if (runtime.layerName(layer).empty()) {
            runtime.setLayerName(layer, name);
        }
    }
    // Every layer starts out colliding with every other. The current matrix is a working copy that
    // can be put back to the default one.
    pDefaultMatrix.fill(layers::kAll);
    pMatrix = pDefaultMatrix;
    pImpl = std::make_unique<physics::WorldImpl>(*this);
}

// Defined where WorldImpl is a complete type, which unique_ptr needs to delete it.
PhysicsWorld::~PhysicsWorld() = default;

// Finds the runtime's world or adds one on first use, so callers need no set-up step.
PhysicsWorld& PhysicsWorld::of(Runtime& runtime) {
    if (PhysicsWorld* w = runtime.subsystem<PhysicsWorld>()) {
        return *w;
    }
    return *runtime.addSubsystem<PhysicsWorld>(runtime);
}

// ---- layers

namespace {
bool validLayer(int l) {
    return l >= 0 && l < 32;
}
} // namespace

// One row is enough, because the setters write both halves of the matrix. The range checks come
// first, as a shift by 32 or more is undefined; a layer outside 0 to 31 collides with nothing.
bool PhysicsWorld::layersCollide(int a, int b) const {
    return validLayer(a) && validLayer(b) && (pMatrix[a] & (1u << b));
}

// Changes the current matrix only, so resetLayerCollisionMatrix() undoes it. Both directions are
// written: for layers 8 and 10, bit 10 of row 8 and bit 8 of row 10.
void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
    if (!validLayer(a) || !validLayer(b)) {
        return;
    }
    if (ignore) {
        pMatrix[a] &= ~(1u << b);
        pMatrix[b] &= ~(1u << a);
    } else {
        pMatrix[a] |= 1u << b;
        pMatrix[b] |= 1u << a;
    }
    pImpl->filterChanged();
}

// Writes the default matrix as well as the current one, so the rule survives a reset and a scene
// change.
void PhysicsWorld::setDefaultLayerCollision(int a, int b, bool collide) {
    if (!validLayer(a) || !validLayer(b)) {
        return;
    }
    for (auto* m : {&pDefaultMatrix, &pMatrix}) {
        if (collide) {
            (*m)[a] |= 1u << b;
            (*m)[b] |= 1u << a;
        } else {
            (*m)[a] &= ~(1u << b);
            (*m)[b] &= ~(1u << a);
        }
    }
    pImpl->filterChanged();
}

void PhysicsWorld::resetLayerCollisionMatrix() {
    // Comparing first avoids a needless filterChanged() when nothing was altered.
    if (pMatrix != pDefaultMatrix) {
        pMatrix = pDefaultMatrix;
        pImpl->filterChanged();
    }
}

void PhysicsWorld::sceneChanging() {
    resetLayerCollisionMatrix();
    // A fresh world for a fresh scene: the solver's order then depends only on
    // the new scene, so the same seed replays the same run after a reload.
    if (pImpl->colliders.empty() && pImpl->bodies.empty()) {
        // The old world is destroyed before the new one is built; assigning directly would have
        // both alive at once. With colliders or bodies left over, the old world stays in use.
        pImpl.reset();
        pImpl = std::make_unique<physics::WorldImpl>(*this);
    }
}

// ---- ignored pairs

void PhysicsWorld::ignoreCollision(const Collider* a, const Collider* b, bool ignore) {
    // A missing collider or a pair of one collider with itself is silently left alone.
    if (!a || !b || a == b) {
        return;
    }
    uint32_t ia = a->id(), ib = b->id();
    // The smaller id goes in the upper half, so the order of the arguments does not matter: ids 7
    // and 3 give 3 << 32 | 7 either way.
    uint64_t key = ia < ib ? (uint64_t(ia) << 32 | ib) : (uint64_t(ib) << 32 | ia);
    auto& impl = *pImpl;
    if (ignore) {
        // Partners are recorded only when the pair is new, so repeated calls leave one entry on
        // each side and a single erase removes it.
        if (impl.ignoredPairs.insert(key).second) {
            impl.ignorePartners[ia].push_back(ib);
            impl.ignorePartners[ib].push_back(ia);
        }
        // Its collider must forget the pair when it goes.
        for (const Collider* c : {a, b}) {
            if (!c->pWorld) {
                const_cast<Collider*>(c)->pWorld = this;
                impl.seen.insert(c);
            }
        }
    } else if (impl.ignoredPairs.erase(key)) {
        // The pair set and both partner lists must change together, or one would still name a pair
        // the other has dropped.
        std::erase(impl.ignorePartners[ia], ib);
        std::erase(impl.ignorePartners[ib], ia);
    }
    impl.filterChanged();
}

bool PhysicsWorld::collisionIgnored(const Collider* a, const Collider* b) const {
    if (!a || !b) {
        return false;
    }
    uint32_t ia = a->id(), ib = b->id();
    // Must build the key just as ignoreCollision() does, or the look-up would miss.
    uint64_t key = ia < ib ? (uint64_t(ia) << 32 | ib) : (uint64_t(ib) << 32 | ia);
    return pImpl->ignoredPairs.count(key) > 0;
}

bool PhysicsWorld::shouldCollide(const Collider* a, const Collider* b) const {
    if (!a || !b || !a->pProxy || !b->pProxy) {
        return false;
    }
    // The sync may change the proxies, so they are read again afterwards instead of trusting the
    // check above. A collider without a proxy on entry gives false without a sync.
    pImpl->syncIfDirty();
    return a->pProxy && b->pProxy && pImpl->shouldCollide(a->pProxy, b->pProxy);
}

// ---- queries

namespace {

// Receives candidate hits and keeps the nearest one that passes the filters. It takes hits from
// both rayBox and Bullet's own tests, so the checks here hold for every shape.
struct RayCallback : btCollisionWorld::RayResultCallback {
    RayCallback(physics::WorldImpl& w, const btVector3& from, const btVector3& to, uint32_t mask)
        : pWorld(w), pFrom(from), pTo(to), pMask(mask) {
        // Roads are seen from above only.
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* tag = static_cast<const physics::ObjectTag*>(o->getUserPointer());
        if (!tag || tag->world != &pWorld) {
            return false;
        }
        // An object that stands for one collider can be rejected here, before any shape test.
        // Without a single collider the object passes, and addSingleResult() filters each child
        // instead.
        if (tag->collider) {
            return !tag->collider->trigger && layerIn(tag->collider);
        }
        return true;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool inWorld) override {
        // For a compound, the triangle index carries the child's number; -1 means no shape
        // information came with the hit.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        physics::ColliderProxy* c = pWorld.colliderOf(r.m_collisionObject, child);
        // A rejected hit returns the old fraction, so the search goes on at full length behind it.
        // At equal fractions the later hit replaces the earlier.
        if (!c || c->trigger || !layerIn(c) || r.m_hitFraction > m_closestHitFraction) {
            return m_closestHitFraction;
        }
        // A ray that starts inside a solid does not see it (suspension rays start in the car).
        if (pWorld.contains(c, pFrom)) {
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hit = c;
        // Without the inWorld flag the normal is in the object's axes and has to be turned into
        // world axes.
        normal = inWorld ? r.m_hitNormalLocal
                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }

    bool layerIn(const physics::ColliderProxy* c) const {
        return pMask & (1u << c->collider->object().layer());
    }

    physics::WorldImpl& pWorld;
    btVector3 pFrom, pTo;
    uint32_t pMask;
    physics::ColliderProxy* hit = nullptr;
    btVector3 normal{0, 0, 0};
};

// The ray against a box centred on `place`, as a fraction of from → to and the
// world normal of the face it enters. Solved exactly: the solver's iterative
// convex cast lands centimetres off on a 2 m box and decimetres off (or misses)
// on a street-sized one.
bool rayBox(const btTransform& place, const btVector3& half, const btVector3& from,
            const btVector3& to, btScalar& fraction, btVector3& normal) {
    // In the box's own axes, its faces are pairs of planes at plus and minus half, so each axis
    // can be solved alone.
    const btVector3 a = place.invXform(from);
    const btVector3 b = place.invXform(to);
    // The ray is inside the box between the last entry and the first exit over the three axes.
    // Starting at the infinities lets the first axis that moves set both.
    double enter = -std::numeric_limits<double>::infinity();
    double exit = std::numeric_limits<double>::infinity();
    int axis = -1;
    double side = 0;
    for (int i = 0; i < 3; ++i) {
        const double start = a[i], d = double(b[i]) - double(a[i]), h = half[i];
        // A ray parallel to this pair of faces either misses outright or is not limited by them;
        // dividing by d would fail.
        if (d == 0) {
            if (std::abs(start) > h) {
                return false;
            }
            continue;
        }
        // With half 1, from 5 to -3, d is -8, t0 is 0.75 and t1 is 0.5. They are swapped, so the
        // ray enters at 0.5 through the positive face.
        double t0 = (-h - start) / d, t1 = (h - start) / d;
        double s = -1; // enters through the face on the negative side
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        // The strict comparison means a ray through an edge takes the face of the lower axis.
        if (t0 > enter) {
            enter = t0;
            axis = i;
            side = s;
        }
        exit = std::min(exit, t1);
    }
    // No axis is set for a ray of no length. A negative entry means that the start is inside the
    // box or past it, and above 1 the ray stops short.
    if (axis < 0 || enter > exit || enter < 0 || enter > 1) {
        return false;
    }
    btVector3 local(0, 0, 0);
    local[axis] = static_cast<btScalar>(side);
    fraction = static_cast<btScalar>(enter);
    normal = place.getBasis() * local;
    return true;
}

// One shape of a solver object: boxes exactly, the rest by the solver.
void rayShape(RayCallback& cb, btCollisionObject* o, const btCollisionShape* shape,
              const btTransform& place, int child) {
    // The child's number goes in the triangle index, where addSingleResult() looks for it.
    btCollisionWorld::LocalShapeInfo info{-1, child};
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        const auto* box = static_cast<const btBoxShape*>(shape);
        btScalar fraction = 1;
        btVector3 normal;
        // The extents with margin are the box's full size, since Bullet stores them reduced by the
        // margin.
        if (rayBox(place, box->getHalfExtentsWithMargin(), cb.pFrom, cb.pTo, fraction, normal) &&
            fraction <= cb.m_closestHitFraction) {
            btCollisionWorld::LocalRayResult r(o, child >= 0 ? &info : nullptr, normal, fraction);
            // rayBox already turned the normal into world axes, hence true.
            cb.addSingleResult(r, true);
        }
        return;
    }
    if (child < 0) {
        btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), cb.pFrom),
                                        btTransform(btMatrix3x3::getIdentity(), cb.pTo), o, shape,
                                        place, cb);
        return;
    }
    // A compound's child: its hits carry the child's index, as the solver's own walk does.
    struct ChildResult : btCollisionWorld::RayResultCallback {
        RayCallback& parent;
        btCollisionWorld::LocalShapeInfo& info;
        ChildResult(RayCallback& p, btCollisionWorld::LocalShapeInfo& i) : parent(p), info(i) {
            // Starting from the parent's fraction stops Bullet from reporting hits beyond the
            // nearest one so far.
            m_closestHitFraction = p.m_closestHitFraction;
            m_flags = p.m_flags;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool inWorld) override {
            // The shape information is replaced because a mesh child reports its own triangle
            // number, which the parent would take for a child index.
            btCollisionWorld::LocalRayResult own(r.m_collisionObject, &info, r.m_hitNormalLocal,
                                                 r.m_hitFraction);
            parent.addSingleResult(own, inWorld);
            // The parent may have refused the hit, so its fraction is taken over, not the hit's
            // own.
            m_closestHitFraction = parent.m_closestHitFraction;
            return m_closestHitFraction;
        }
    } result(cb, info);
    btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), cb.pFrom),
                                    btTransform(btMatrix3x3::getIdentity(), cb.pTo), o, shape,
                                    place, result);
}

// The solver's ray walk, with our own test per shape (see rayBox).
struct RayWalk : btBroadphaseRayCallback {
    explicit RayWalk(RayCallback& cb) : pCb(cb) {
        // The direction needs two distinct points; raycast() turns away a zero direction or
        // distance beforehand.
        btVector3 dir = (cb.pTo - cb.pFrom).normalized();
        for (int i = 0; i < 3; ++i) {
            // A huge value stands in for the inverse of zero, so the broadphase box test never
            // divides by it.
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        // The ray's length, as the direction has length 1: the broadphase looks no further than
        // this.
        m_lambda_max = dir.dot(cb.pTo - cb.pFrom);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        // Nothing can be nearer than the start, so the remaining shape tests are skipped.
        if (pCb.m_closestHitFraction == 0) {
            return false;
        }
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!pCb.needsCollision(o->getBroadphaseHandle())) {
            return true;
        }
        const btCollisionShape* shape = o->getCollisionShape();
        const btTransform& place = o->getWorldTransform();
        if (!shape->isCompound()) {
            // -1 marks a shape that is not a compound's child.
            rayShape(pCb, o, shape, place, -1);
            return true;
        }
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        struct Leaves : btDbvt::ICollide {
            RayCallback* cb;
            btCollisionObject* o;
            const btCompoundShape* compound;
            const btTransform* place;
            // Each leaf of the compound's tree stores the index of its child shape.
            void Process(const btDbvtNode* leaf) override { visit(leaf->dataAsInt); }
            void visit(int i) {
                rayShape(*cb, o, compound->getChildShape(i),
                         *place * compound->getChildTransform(i), i);
            }
        } leaves;
        leaves.cb = &pCb;
        leaves.o = o;
        leaves.compound = compound;
        leaves.place = &place;
        // The tree holds boxes in the compound's axes, so the ray is moved into them to pick out
        // likely children. A compound without a tree has every child tested.
        if (const btDbvt* tree = compound->getDynamicAabbTree(); tree && tree->m_root) {
            btDbvt::rayTest(tree->m_root, place.invXform(pCb.pFrom), place.invXform(pCb.pTo),
                            leaves);
        } else {
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                leaves.visit(i);
            }
        }
        return true;
    }

    RayCallback& pCb;
};

// Collects the colliders that touch a probe object. There is no trigger test here, so triggers are
// found too, unlike with rays.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(physics::WorldImpl& w, const btCollisionObject* probe, uint32_t mask)
        : pWorld(w), pProbe(probe), pMask(mask) {}

    // Accepts every tagged object of this world; the layer mask is applied per collider later,
    // because one object can hold several.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* tag = static_cast<const physics::ObjectTag*>(o->getUserPointer());
        return tag && tag->world == &pWorld;
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int,
                             int index0, const btCollisionObjectWrapper* w1, int,
                             int index1) override {
        // Bullet also reports shapes that are merely close (within the contact
        // breaking distance): only a real touch counts as inside the sphere.
        if (point.getDistance() > 0) {
            return 0;
        }
        // Bullet may pass the probe on either side, and the index used below must belong to the
        // other object.
        bool firstIsProbe = w0->getCollisionObject() == pProbe;
        const btCollisionObjectWrapper* other = firstIsProbe ? w1 : w0;
        // The shape's own pointer names the collider directly. Where it is not set, the collider
        // is looked up from the object and the index.
        physics::ColliderProxy* c =
            static_cast<physics::ColliderProxy*>(other->getCollisionShape()->getUserPointer());
        if (!c) {
            c = pWorld.colliderOf(other->getCollisionObject(), firstIsProbe ? index1 : index0);
        }
        // One collider can give many contact points, so the set lets it in once, while the list
        // keeps the order in which colliders were found.
        if (c && c->world == &pWorld && (pMask & (1u << c->collider->object().layer())) &&
            found.insert(c->collider).second) {
            list.push_back(c->collider);
        }
        return 0;
    }

    physics::WorldImpl& pWorld;
    const btCollisionObject* pProbe;
    uint32_t pMask;
    std::unordered_set<Collider*> found;
    std::vector<Collider*> list;
};

} // namespace

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                uint32_t layerMask) {
    Vec3 d = normalize(direction);
    // Written as a negation so that a NaN distance is refused as well.
    if (d == Vec3(0) || !(maxDistance > 0)) {
        return std::nullopt;
    }
    pImpl->syncIfDirty();
    // The cap keeps the end point finite when the caller asks for an infinite distance.
    float reach = std::min(maxDistance, 1e6f);
    btVector3 from = bt(origin), to = bt(origin + d * reach);
    RayCallback cb(*pImpl, from, to, layerMask);
    RayWalk walk(cb);
    // The walk fills cb as it goes; the broadphase call itself returns nothing.
    pImpl->broadphase->rayTest(from, to, walk);
    if (!cb.hit) {
        return std::nullopt;
    }
    RaycastHit hit;
    // The fraction runs along the capped ray: 0.25 of a reach of 40 is a distance of 10.
    hit.distance = cb.m_closestHitFraction * reach;
    hit.point = origin + d * hit.distance;
    hit.normal = normalize(toVec(cb.normal));
    hit.collider = cb.hit->collider;
    hit.object = &hit.collider->object();
    // The body is null when the collider that was hit has no owner.
    hit.body = cb.hit->owner ? cb.hit->owner->body : nullptr;
    hit.layer = hit.object->layer();
    return hit;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(Vec3 center, float radius, uint32_t layerMask) {
    pImpl->syncIfDirty();
    // A zero or negative radius becomes a tiny sphere, so the query acts as a point test.
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(center)));
    OverlapCallback cb(*pImpl, &probe, layerMask);
    // The probe is tested against the world without being added to it, so both it and its shape
    // can live on the stack.
    pImpl->world->contactTest(&probe, cb);
    return cb.list;
}

Bounds PhysicsWorld::bounds() {
    pImpl->syncIfDirty();
    Bounds out;
    bool any = false;
    for (const auto& [c, p] : pImpl->colliders) {
        // Colliders without a shape take up no space and are left out.
        if (!p->shape) {
            continue;
        }
        Bounds b = pImpl->colliderBounds(p.get());
        if (any) {
            out.encapsulate(b);
        } else {
            // The first box replaces the default one; growing the default would pull its position
            // into the result. With no shapes at all, the default Bounds is returned.
            out = b;
            any = true;
        }
    }
    return out;
}

// ---- the frame loop

void PhysicsWorld::beforePhysicsSteps(int steps) {
    pImpl->restorePoses(steps);
}

void PhysicsWorld::physicsStep(float dt) {
    pImpl->step(dt);
}

void PhysicsWorld::afterPhysicsSteps(float alpha) {
    pImpl->drawPoses(alpha);
}

// Both counts are read as they stand, without a sync, so changes still waiting for one may not
// show.
size_t PhysicsWorld::bodyCount() const {
    return pImpl->bodies.size();
}

size_t PhysicsWorld::colliderCount() const {
    return pImpl->colliders.size();
}

} // namespace engine
