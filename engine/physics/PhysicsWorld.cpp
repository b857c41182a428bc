#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Mesh.h"
#include "engine/core/Registry.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <mutex>
#include <unordered_set>

namespace engine {

using physics::bt;
using physics::toVec;

void registerPhysicsTypes() {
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
        if (runtime.layerName(layer).empty()) {
            runtime.setLayerName(layer, name);
        }
    }
    pDefaultMatrix.fill(layers::kAll);
    pMatrix = pDefaultMatrix;
    pImpl = std::make_unique<physics::WorldImpl>(*this);
}

PhysicsWorld::~PhysicsWorld() = default;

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

bool PhysicsWorld::layersCollide(int a, int b) const {
    return validLayer(a) && validLayer(b) && (pMatrix[a] & (1u << b));
}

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
        pImpl.reset();
        pImpl = std::make_unique<physics::WorldImpl>(*this);
    }
}

// ---- ignored pairs

void PhysicsWorld::ignoreCollision(const Collider* a, const Collider* b, bool ignore) {
    if (!a || !b || a == b) {
        return;
    }
    uint32_t ia = a->id(), ib = b->id();
    uint64_t key = ia < ib ? (uint64_t(ia) << 32 | ib) : (uint64_t(ib) << 32 | ia);
    auto& impl = *pImpl;
    if (ignore) {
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
    uint64_t key = ia < ib ? (uint64_t(ia) << 32 | ib) : (uint64_t(ib) << 32 | ia);
    return pImpl->ignoredPairs.count(key) > 0;
}

bool PhysicsWorld::shouldCollide(const Collider* a, const Collider* b) const {
    if (!a || !b || !a->pProxy || !b->pProxy) {
        return false;
    }
    pImpl->syncIfDirty();
    return a->pProxy && b->pProxy && pImpl->shouldCollide(a->pProxy, b->pProxy);
}

// ---- queries

namespace {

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
        if (tag->collider) {
            return !tag->collider->trigger && layerIn(tag->collider);
        }
        return true;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool inWorld) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        physics::ColliderProxy* c = pWorld.colliderOf(r.m_collisionObject, child);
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

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(physics::WorldImpl& w, const btCollisionObject* probe, uint32_t mask)
        : pWorld(w), pProbe(probe), pMask(mask) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* tag = static_cast<const physics::ObjectTag*>(o->getUserPointer());
        return tag && tag->world == &pWorld;
    }

    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        bool firstIsProbe = w0->getCollisionObject() == pProbe;
        const btCollisionObjectWrapper* other = firstIsProbe ? w1 : w0;
        physics::ColliderProxy* c =
            static_cast<physics::ColliderProxy*>(other->getCollisionShape()->getUserPointer());
        if (!c) {
            c = pWorld.colliderOf(other->getCollisionObject(), firstIsProbe ? index1 : index0);
        }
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
    if (d == Vec3(0) || !(maxDistance > 0)) {
        return std::nullopt;
    }
    pImpl->syncIfDirty();
    float reach = std::min(maxDistance, 1e6f);
    btVector3 from = bt(origin), to = bt(origin + d * reach);
    RayCallback cb(*pImpl, from, to, layerMask);
    pImpl->world->rayTest(from, to, cb);
    if (!cb.hit) {
        return std::nullopt;
    }
    RaycastHit hit;
    hit.distance = cb.m_closestHitFraction * reach;
    hit.point = origin + d * hit.distance;
    hit.normal = normalize(toVec(cb.normal));
    hit.collider = cb.hit->collider;
    hit.object = &hit.collider->object();
    hit.body = cb.hit->owner ? cb.hit->owner->body : nullptr;
    hit.layer = hit.object->layer();
    return hit;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(Vec3 center, float radius, uint32_t layerMask) {
    pImpl->syncIfDirty();
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(center)));
    OverlapCallback cb(*pImpl, &probe, layerMask);
    pImpl->world->contactTest(&probe, cb);
    return cb.list;
}

Bounds PhysicsWorld::bounds() {
    pImpl->syncIfDirty();
    Bounds out;
    bool any = false;
    for (const auto& [c, p] : pImpl->colliders) {
        if (!p->shape) {
            continue;
        }
        Bounds b = pImpl->colliderBounds(p.get());
        if (any) {
            out.encapsulate(b);
        } else {
            out = b;
            any = true;
        }
    }
    return out;
}

// ---- the frame loop

void PhysicsWorld::beforePhysicsSteps() {
    pImpl->restorePoses();
}

void PhysicsWorld::physicsStep(float dt) {
    pImpl->step(dt);
}

void PhysicsWorld::afterPhysicsSteps(float alpha) {
    pImpl->drawPoses(alpha);
}

size_t PhysicsWorld::bodyCount() const {
    return pImpl->bodies.size();
}

size_t PhysicsWorld::colliderCount() const {
    return pImpl->colliders.size();
}

} // namespace engine
