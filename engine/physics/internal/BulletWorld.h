// Private to the physics module: the solver-side state behind PhysicsWorld,
// RigidBody and Collider. Game code never includes this header.
#pragma once

#include "engine/core/Contact.h"
#include "engine/core/Handle.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/internal/PhysicsInternal.h"

#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {
class PhysicsWorld;
}

namespace engine::physics {

class WorldImpl;
struct BodyProxy;
struct ColliderProxy;

// The user pointer of every solver object we own leads back to one of these.
struct ObjectTag {
    WorldImpl* world = nullptr;
    BodyProxy* body = nullptr;         // a body's own object
    ColliderProxy* collider = nullptr; // a collider with an object of its own
    ColliderProxy* single = nullptr;   // the one collider this object stands for, if so
};

inline btVector3 bt(Vec3 v) {
    return btVector3(v.x, v.y, v.z);
}
inline btQuaternion bt(const Quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Vec3 toVec(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}
inline Quat toQuat(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform bt(Vec3 p, const Quat& q) {
    return btTransform(bt(q), bt(p));
}

// The behaviours of an object that hear its contacts, as of its component list.
struct Receivers {
    size_t count = 0;
    uint32_t lastIndex = 0, lastGeneration = 0;
    std::vector<Behaviour*> list;
};

// What a collider's solver shape was built from; a difference means a rebuild.
struct ShapeKey {
    ColliderKind kind = ColliderKind::Box;
    Vec3 center{0};
    Vec3 size{0};
    float radius = 0;
    float height = 0;
    int direction = 0;
    const void* mesh = nullptr;
    uint64_t meshVersion = 0;
    bool hull = false;
    Vec3 scale{1};
    bool operator==(const ShapeKey&) const = default;
};

struct ColliderProxy {
    WorldImpl* world = nullptr;
    Collider* collider = nullptr;
    uint32_t id = 0;
    // What every contact and pair test reads, together at the front.
    BodyProxy* owner = nullptr; // the body it moves with
    bool inCompound = false;
    int childIndex = -1;
    bool trigger = false;
    int layer = 0;             // its object's layer, as of the last sync
    bool dynamicOwner = false; // moves with a body that is not kinematic
    ObjectTag tag;

    // Geometry (declared before the shape that points into it).
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshData;
    std::unique_ptr<btTriangleInfoMap> triangleInfo;
    std::shared_ptr<const ConvexHull> hull;
    std::unique_ptr<btCollisionShape> shape;
    bool hasShape = false;
    ShapeKey applied;
    // Where the shape sits in the collider object's scaled local axes.
    Vec3 shapeOffset{0};
    // Scaled dimensions for the inside test of ray origins.
    Vec3 halfExtents{0};
    float radius = 0;
    float halfCylinder = 0;
    int axis = 1;
    bool triangleMesh = false;

    // An object of its own: static scenery or a trigger.
    std::unique_ptr<btCollisionObject> object;
    bool objectInWorld = false;

    ScaledPose pose; // relative to the owner's object, or world when static
    // Trigger of a body: its shape's pose in the body's solver frame.
    btTransform inBodyFrame = btTransform::getIdentity();
    bool poseDirty = true;
    bool needsPlace = true;
    bool queued = false; // waits in the world's list for the next query
    bool dead = false;   // removed; freed once the lists forget it
    bool inTriggerList = false;
    Receivers receivers; // of its object
};

struct BodyProxy {
    // What every step and frame reads first, together.
    RigidBody* body = nullptr;
    Transform* transform = nullptr; // of its object
    btRigidBody* solver = nullptr;  // rb, without the indirection
    float spinLimit = 7;            // rad/s, the body's, as of this step
    bool inWorld = false;           // simulated: a live solver body
    bool inCollision = false;       // in the solver's collision world (it has solid shapes)
    bool appliedKinematic = false;
    bool hasBodyAncestor = false;
    bool dead = false; // removed; freed once the lists forget it
    // The last step moved it (so its velocity before the next step is read once more).
    bool wasSimulated = false;
    // Previous and current pose are the same.
    bool settled = true;
    bool inDraw = false;   // in the world's list of poses to draw
    bool inActive = false; // in the world's list of bodies that may be awake
    bool inNested = false; // in the world's list of bodies under a body
    // Forces were added since the last step.
    bool forced = false;
    // The transform holds the current pivot pose (not a blend of the last two).
    bool showsCurrent = true;
    int depth = 0;
    uint64_t seq = 0; // order of adding
    uint64_t lastWriteCount = 0;
    const Object* parentSeen = nullptr;
    // Pivot poses of the last two steps, for the drawn pose.
    Vec3 previousPosition{0}, currentPosition{0};
    Quat previousRotation{1, 0, 0, 0}, currentRotation{1, 0, 0, 0};
    // Frame of the solver body in the pivot's frame: centre of mass and principal axes.
    Vec3 centerOfMass{0};
    Quat principal{1, 0, 0, 0};
    // Velocity after this step's forces, before the solver (for contacts).
    Vec3 velocityBefore{0};
    // The rotation blend between the last two steps (see pPrepareBlend).
    Quat blendTo{1, 0, 0, 0};
    float blendAngle = 0;
    float blendSin = 1;
    bool blendLinear = true;

    WorldImpl* world = nullptr;
    ObjectTag tag;
    // Shapes of colliders removed since the last rebuild (the compound may still point at them).
    std::vector<std::unique_ptr<btCollisionShape>> retired;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    std::unique_ptr<btRigidBody> rb;
    std::vector<ColliderProxy*> children; // by child index of the compound
    std::vector<ColliderProxy*> members;  // every collider it moves, in id order
    bool single = false;                  // the one child shape is the body's shape
    bool compoundDirty = true;
    int appliedConstraints = -1;
    float appliedMass = -1;
    Receivers receivers; // of its object
    bool queued = false; // waits in the world's list for the next query
    bool placed = false; // depth and ancestors known (in bodyList's order)
    // Swept motion: threshold and core radius from the smallest collider (m).
    float ccdThreshold = 0;
    float ccdRadius = 0;
    // As the solver body has them.
    float appliedCcdThreshold = 0;
    float appliedCcdRadius = 0;
};

// Bullet's world with our integration: swept motion for compound bodies too and
// no predictive contacts (they would stop a fast body before its impact exists).
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    DynamicsWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
                  btCollisionConfiguration* c, WorldImpl& impl)
        : btDiscreteDynamicsWorld(d, b, s, c), pImpl(impl) {}

protected:
    void integrateTransforms(btScalar timeStep) override;
    void createPredictiveContacts(btScalar) override {}

private:
    WorldImpl& pImpl;
};

// The near callback finds its world here instead of in every pair's objects.
struct Dispatcher : btCollisionDispatcher {
    Dispatcher(btCollisionConfiguration* c, WorldImpl& w) : btCollisionDispatcher(c), impl(w) {}
    WorldImpl& impl;
};

class WorldImpl : public btOverlapFilterCallback {
public:
    explicit WorldImpl(PhysicsWorld& owner);
    ~WorldImpl() override;

    PhysicsWorld& owner;

    void add(Collider* c);
    void remove(Collider* c);
    void add(RigidBody* b);
    void remove(RigidBody* b);

    // Brings the solver up to date with the scene: every collider and body.
    void sync();
    // Before a query: only what changed since (the next step still looks at all).
    void syncIfDirty() {
        if (!pQueuedColliders.empty() || !pQueuedBodies.empty()) {
            pSyncQueued();
        }
    }
    // What changed and must be seen by the next query.
    void queue(ColliderProxy& c) {
        if (!c.queued) {
            c.queued = true;
            pQueuedColliders.push_back(&c);
        }
    }
    void queue(BodyProxy& b) {
        if (!b.queued) {
            b.queued = true;
            pQueuedBodies.push_back(&b);
        }
    }
    // A new body takes over the colliders below it.
    void queueBelow(const Object& o);
    // Another body of this world at or below o.
    bool hasBodyBelow(const Object& o, const BodyProxy* self) const;
    void step(float dt);
    // The body may move in the next step: it joins the list the step walks.
    void noteAwake(BodyProxy& b) {
        if (!b.inActive) {
            b.inActive = true;
            pActive.push_back(&b);
        }
    }
    void wake(BodyProxy& b) {
        b.rb->activate(true);
        noteAwake(b);
    }
    void teleport(BodyProxy& b, Vec3 position, const Quat& rotation);
    void restorePoses(int steps);
    void drawPoses(float alpha);

    bool shouldCollide(const ColliderProxy* a, const ColliderProxy* b) const;
    // Layers and ignored pairs only (the rest is settled when pairs form).
    bool pairAllowed(int layerA, int layerB, uint32_t idA, uint32_t idB) const;
    bool contains(const ColliderProxy* c, const btVector3& worldPoint) const;
    ColliderProxy* colliderOf(const btCollisionObject* o, int childIndex) const;
    btTransform shapeWorldTransform(const ColliderProxy* c) const;
    Bounds colliderBounds(const ColliderProxy* c) const;
    void wakeAround(const btVector3& lo, const btVector3& hi);
    void filterChanged() { pFilterChanged = true; }
    void forgetIgnores(uint32_t id);
    // A collider going away for good.
    void detach(Collider* c);

    // Broadphase: pairs that can never touch stay out of the pair cache.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<DynamicsWorld> world;

    std::unordered_map<const Collider*, std::unique_ptr<ColliderProxy>> colliders;
    std::unordered_map<const RigidBody*, std::unique_ptr<BodyProxy>> bodies;
    std::unordered_map<const Object*, BodyProxy*> bodyByObject;
    std::vector<ColliderProxy*> colliderList; // in id order
    std::vector<BodyProxy*> bodyList;         // parents before children
    std::unordered_set<const Collider*> seen; // every collider that points at us
    std::unordered_set<uint64_t> ignoredPairs;
    std::unordered_map<uint32_t, std::vector<uint32_t>> ignorePartners;
    bool listsDirty = true; // a body's parent changed: depths and ancestors again

private:
    struct Point {
        btVector3 onA, onB, normal; // normal from B towards A
    };
    struct Pair {
        uint64_t key;
        Collider* a; // the lower id
        Collider* b;
        bool trigger;
        Object* bodyA; // the objects of their bodies, or null
        Object* bodyB;
        Vec3 relative; // A's velocity minus B's, before the solver
        uint32_t firstPoint, pointCount;
    };
    enum class Event { Begin, Persist, End };
    struct Segment {
        uint64_t key;
        ColliderProxy* a;
        ColliderProxy* b;
        uint32_t first, count; // into pRawPoints
    };
    const std::vector<Behaviour*>& pReceiversOf(Object& o, Receivers* slot);
    // A collider seen in an earlier step: alive while its handle still leads to it.
    struct Known {
        Handle<Component> handle;
        Collider* collider = nullptr;
        Known() = default;
        Known(Collider* c) : handle(c), collider(c) {}
        Collider* get() const { return handle.get() == collider ? collider : nullptr; }
    };
    struct KnownPair {
        uint64_t key;
        Known a, b;
        bool trigger;
    };
    struct Pending {
        Event kind;
        size_t pair; // into pPairs, or into pEnded for Event::End
        Known a, b;
    };
    std::vector<Pending> pEvents;
    std::vector<Pair> pEnded;
    std::vector<KnownPair> pNextKnown;

    void pSyncCollider(ColliderProxy& c);
    void pSyncQueued();
    void pClearQueues();
    void pPlaceTriggersOf(const BodyProxy& b);
    std::vector<ColliderProxy*> pQueuedColliders;
    std::vector<BodyProxy*> pQueuedBodies;
    void pBuildShape(ColliderProxy& c, const ShapeKey& key);
    void pPlaceOwnObject(ColliderProxy& c);
    void pRemoveOwnObject(ColliderProxy& c);
    void pRebuildBody(BodyProxy& b);
    void pSyncBodySettings(BodyProxy& b);
    void pUpdateTriggers();
    void pClearFilteredManifolds();
    void pIntegrate(float dt);
    void pMoveFreeBodies(float dt);
    void pWriteBack();
    void pWriteBackOne(BodyProxy& b);
    void pPrefetchPose(const BodyProxy& b) const;
    size_t pTransformOffset = 0; // of the transform in its object
    void pGatherContacts();
    void pDeliverContacts();
    void pDeliver(Event kind, const Pair& pair, bool sideA);
    void pSortLists();
    void pPlaceInTree(BodyProxy& b);
    void pListTrigger(ColliderProxy& c);
    void pOrderDraw();
    void pPrepareBlend(BodyProxy& b);
    void pNoteParent(const BodyProxy& b);
    void pPlaceAddedBodies();
    void pForgetDead();
    void pNoteDrawn(BodyProxy& b) {
        if (!b.inDraw) {
            b.inDraw = true;
            pDraw.push_back(&b);
        }
    }
    // Bodies added since the lists were last in order (at the end of bodyList).
    size_t pSortedBodies = 0;
    uint64_t pNextSeq = 0;
    // Removed proxies, kept until no list points at them.
    std::vector<std::unique_ptr<ColliderProxy>> pDeadColliders;
    std::vector<std::unique_ptr<BodyProxy>> pDeadBodies;
    // Bodies whose drawn pose may still change: moved, blended or under a parent.
    std::vector<BodyProxy*> pDraw;
    // Bodies that may be awake, kinematic ones, and those that just stopped or
    // were given forces: all that integration and write-back look at. A body the
    // solver wakes in a step is added when it moves (see integrateTransforms).
    std::vector<BodyProxy*> pActive;
    // Bodies under another body, parents first: written every step, as the one
    // above may move.
    std::vector<BodyProxy*> pNested;
    void pListNested(BodyProxy& b);
    // Bodies simulated outside the collision world this step.
    std::vector<BodyProxy*> pFreeAwake;
    // Triggers that move with a body, in id order.
    std::vector<ColliderProxy*> pBodyTriggers;
    void pSetOwner(ColliderProxy& c, BodyProxy* owner);
    ShapeKey pKeyOf(const ColliderProxy& c, Vec3 scale) const;

    bool pFilterChanged = false;
    std::vector<Point> pPoints;
    std::vector<Pair> pPairs;
    std::vector<KnownPair> pKnown; // last step's touching pairs, by key
    Contact pContact;              // reused between callbacks
    std::vector<Segment> pSegments;
    std::vector<Point> pRawPoints;
    std::unordered_map<const Object*, Receivers> pReceivers;
    std::vector<Behaviour*> pCallList;
};

} // namespace engine::physics
