/*
 * Copies the collision objects of a PhysicsWorld into a separate Bullet world and steps that world
 * alone. follow() keeps an Entry per source object and refreshes or rebuilds it, while copyOf()
 * adds Entries that are not refreshed. Both go through build(), which clones the shapes, stores
 * materials in one shared vector and leaves indices into it on the copies. step() publishes that
 * vector through tMaterials while Bullet runs, so the contact callback can turn the indices back
 * into materials.
 */
#include "bench/support/MirrorWorld.h"

#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/internal/BulletWorld.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <btBulletDynamicsCommon.h>

#include <unordered_map>
#include <vector>

namespace engine {

namespace {

// Bounce only above this closing speed (m/s), as our layer sets it.
constexpr float kRestitutionThreshold = 2.0f;

// The copy being stepped: its contact callback combines our materials as our
// layer does (the library's own rule is the product).
thread_local const std::vector<PhysicsMaterial>* tMaterials = nullptr;

// Looks from the innermost shape outwards: a triangle or compound child, then the shapes around
// it, then the object itself. Index -1 means no material and is passed over. The reference points
// into the vector, which must not grow while it is held.
const PhysicsMaterial& materialOf(const btCollisionObjectWrapper* w) {
    for (const btCollisionObjectWrapper* x = w; x; x = x->m_parent) {
        int i = x->getCollisionShape()->getUserIndex();
        if (i >= 0 && tMaterials && i < static_cast<int>(tMaterials->size())) {
            return (*tMaterials)[static_cast<size_t>(i)];
        }
    }
    int i = w->getCollisionObject()->getUserIndex();
    if (i >= 0 && tMaterials && i < static_cast<int>(tMaterials->size())) {
        return (*tMaterials)[static_cast<size_t>(i)];
    }
    return PhysicsMaterial::defaults();
}

// Bullet calls this for a new contact when either object has the custom material flag, which
// copies take over with their source's collision flags. Its own combined values are already set by
// then, so these replace them.
bool mirrorContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                        const btCollisionObjectWrapper* w1, int partId1, int index1) {
    // The helper takes the triangle's side first, hence w1 before w0. It corrects the normal at
    // edges between neighbouring triangles, so a body sliding across them does not catch.
    if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
        btAdjustInternalEdgeContacts(cp, w1, w0, partId1, index1);
    }
    const PhysicsMaterial& a = materialOf(w0);
    const PhysicsMaterial& b = materialOf(w1);
    cp.m_combinedFriction = PhysicsMaterial::combinedFriction(a, b);
    cp.m_combinedRestitution = PhysicsMaterial::combinedBounciness(a, b);
    return true;
}

} // namespace

struct MirrorWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<PhysicsMaterial> materials;

    // One copied object and the shapes it owns. The source* fields record the source as it was
    // when copied, for matches() to compare. sourceShape is only compared, never dereferenced, so
    // it may outlive the shape.
    struct Entry {
        std::unique_ptr<btCollisionObject> object;
        std::vector<std::unique_ptr<btCollisionShape>> shapes;
        const btCollisionShape* sourceShape = nullptr;
        int sourceType = -1;
        int sourceChildren = 0;
        int sourceFlags = 0;
        btScalar sourceInvMass = 0;
        bool seen = false;
    };
    std::unordered_map<const btCollisionObject*, Entry> entries; // following the game
    std::vector<Entry> fixed;                                    // copies that never follow

    Impl() {
        world.setGravity(btVector3(0, PhysicsWorld::kGravity, 0));
        // Bullet then refreshes the bounding boxes of active objects only, which is why take()
        // updates the box itself after moving a copy.
        world.setForceUpdateAllAabbs(false);
        world.getSolverInfo().m_restitutionVelocityThreshold = kRestitutionThreshold;
    }

    // Members die in reverse order, so the entries would go before the world and leave it with
    // dangling pointers unless they are taken out first.
    ~Impl() {
        for (auto& [source, e] : entries) {
            remove(e);
        }
        for (Entry& e : fixed) {
            remove(e);
        }
    }

    void remove(Entry& e) {
        if (btRigidBody* rb = btRigidBody::upcast(e.object.get())) {
            world.removeRigidBody(rb);
        } else if (e.object) {
            world.removeCollisionObject(e.object.get());
        }
    }

    // Appends a copy of the collider's material as it is at build time, and returns its index, or
    // -1 without a collider. Nothing is erased from the vector, so earlier indices stay valid.
    int materialIndex(const btCollisionShape* source) {
        const auto* proxy = static_cast<const physics::ColliderProxy*>(source->getUserPointer());
        if (!proxy || !proxy->collider) {
            return -1;
        }
        materials.push_back(proxy->collider->effectiveMaterial());
        return static_cast<int>(materials.size() - 1);
    }

    // A shape like the source, margins included; null for what the copy leaves out.
    btCollisionShape* clone(const btCollisionShape* s, Entry& e) {
        std::unique_ptr<btCollisionShape> out;
        switch (s->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const auto* box = static_cast<const btBoxShape*>(s);
            // The constructor takes outer half extents, and setMargin() keeps that outer size
            // while moving the split between core and skin: 0.5 with a margin of 0.04 leaves a
            // core of 0.46.
            auto copy = std::make_unique<btBoxShape>(box->getHalfExtentsWithMargin());
            copy->setMargin(box->getMargin());
            out = std::move(copy);
            break;
        }
        case SPHERE_SHAPE_PROXYTYPE:
            out =
                std::make_unique<btSphereShape>(static_cast<const btSphereShape*>(s)->getRadius());
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* cap = static_cast<const btCapsuleShape*>(s);
            // The constructors want the full length of the cylinder part without its caps: a half
            // height of 0.5 gives h = 1.
            btScalar r = cap->getRadius(), h = 2 * cap->getHalfHeight();
            if (cap->getUpAxis() == 0) {
                out = std::make_unique<btCapsuleShapeX>(r, h);
            } else if (cap->getUpAxis() == 2) {
                out = std::make_unique<btCapsuleShapeZ>(r, h);
            } else {
                out = std::make_unique<btCapsuleShape>(r, h);
            }
            break;
        }
        case CONVEX_HULL_SHAPE_PROXYTYPE: {
            const auto* hull = static_cast<const btConvexHullShape*>(s);
            auto copy = std::make_unique<btConvexHullShape>();
            for (int i = 0; i < hull->getNumPoints(); ++i) {
                copy->addPoint(hull->getUnscaledPoints()[i], false);
            }
            copy->recalcLocalAabb();
            copy->setMargin(hull->getMargin());
            out = std::move(copy);
            break;
        }
        case TRIANGLE_MESH_SHAPE_PROXYTYPE: {
            // Static scenery: the same mesh, its tree and its edge data.
            const auto* mesh = static_cast<const btBvhTriangleMeshShape*>(s);
            // The last false stops Bullet from building a new tree, since the source's is attached
            // next. Mesh, tree and edge map are borrowed, so they must stay alive while the copy
            // is in use.
            auto copy = std::make_unique<btBvhTriangleMeshShape>(
                const_cast<btStridingMeshInterface*>(mesh->getMeshInterface()), true, false);
            copy->setOptimizedBvh(const_cast<btBvhTriangleMeshShape*>(mesh)->getOptimizedBvh());
            copy->setTriangleInfoMap(
                const_cast<btBvhTriangleMeshShape*>(mesh)->getTriangleInfoMap());
            out = std::move(copy);
            break;
        }
        case COMPOUND_SHAPE_PROXYTYPE: {
            const auto* compound = static_cast<const btCompoundShape*>(s);
            auto copy = std::make_unique<btCompoundShape>(true, compound->getNumChildShapes());
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                // An unsupported child is left out and the rest kept, so a compound is never
                // refused. It does not own its children; e.shapes does.
                if (btCollisionShape* child = clone(compound->getChildShape(i), e)) {
                    copy->addChildShape(compound->getChildTransform(i), child);
                }
            }
            out = std::move(copy);
            break;
        }
        default:
            return nullptr;
        }
        if (s->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) {
            out->setUserIndex(materialIndex(s));
        }
        // Only the unique_ptr moves when this vector grows, so raw pointers already handed to a
        // compound or a caller stay valid.
        e.shapes.push_back(std::move(out));
        return e.shapes.back().get();
    }

    // Entries are keyed by address, which a new object can reuse, and a live object can change
    // too. Any difference here, such as a compound going from 3 children to 2, leads to a rebuild.
    // Pose and velocities are left to take().
    static bool matches(const Entry& e, const btCollisionObject& o) {
        const btCollisionShape* s = o.getCollisionShape();
        const btRigidBody* rb = btRigidBody::upcast(&o);
        return e.sourceShape == s && e.sourceType == s->getShapeType() &&
               e.sourceChildren ==
                   (s->isCompound() ? static_cast<const btCompoundShape*>(s)->getNumChildShapes()
                                    : 0) &&
               e.sourceFlags == o.getCollisionFlags() &&
               e.sourceInvMass == (rb ? rb->getInvMass() : 0);
    }

    // A new copy of o, added to the world; false when it has no solid to copy.
    bool build(const btCollisionObject& o, Entry& e, const btVector3& offset) {
        e.shapes.clear();
        const btCollisionShape* s = o.getCollisionShape();
        btCollisionShape* shape = clone(s, e);
        if (!shape) {
            return false;
        }
        e.sourceShape = s;
        e.sourceType = s->getShapeType();
        e.sourceChildren =
            s->isCompound() ? static_cast<const btCompoundShape*>(s)->getNumChildShapes() : 0;
        e.sourceFlags = o.getCollisionFlags();
        // One material for an object that is one collider.
        const auto* tag = static_cast<const physics::ObjectTag*>(o.getUserPointer());
        // Stays -1 when the tag names no single collider. An index found on a shape wins over this
        // one in materialOf().
        int material = -1;
        if (tag && tag->single && tag->single->collider) {
            materials.push_back(tag->single->collider->effectiveMaterial());
            material = static_cast<int>(materials.size() - 1);
        }
        btTransform at = o.getWorldTransform();
        at.setOrigin(at.getOrigin() + offset);
        if (const btRigidBody* src = btRigidBody::upcast(&o)) {
            e.sourceInvMass = src->getInvMass();
            // Turns the inverse back into a mass: 0.5 gives 2 kg, and 0, meaning immovable, stays
            // 0 without a division.
            btScalar mass = src->getInvMass() > 0 ? 1 / src->getInvMass() : 0;
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape,
                                                          src->getLocalInertia());
            info.m_linearSleepingThreshold = src->getLinearSleepingThreshold();
            info.m_angularSleepingThreshold = src->getAngularSleepingThreshold();
            info.m_startWorldTransform = at;
            auto rb = std::make_unique<btRigidBody>(info);
            rb->setFlags(0); // no gyroscopic term, as ours
            rb->setDamping(0, 0);
            // Set before addRigidBody(), which reads the flags to choose the collision group,
            // apply gravity and decide whether the body joins the non-static list.
            rb->setCollisionFlags(src->getCollisionFlags());
            rb->setLinearFactor(src->getLinearFactor());
            rb->setAngularFactor(src->getAngularFactor());
            rb->setCcdMotionThreshold(src->getCcdMotionThreshold());
            rb->setCcdSweptSphereRadius(src->getCcdSweptSphereRadius());
            rb->setUserIndex(material);
            e.object = std::move(rb);
            world.addRigidBody(static_cast<btRigidBody*>(e.object.get()));
        } else {
            e.sourceInvMass = 0;
            e.object = std::make_unique<btCollisionObject>();
            e.object->setCollisionShape(shape);
            e.object->setCollisionFlags(o.getCollisionFlags());
            e.object->setWorldTransform(at);
            e.object->setUserIndex(material);
            world.addCollisionObject(e.object.get(), btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter);
        }
        // Comes after the object has joined the world, because adding a static body puts it to
        // sleep and the source's activation state must win.
        take(o, e, offset);
        return true;
    }

    // The source's pose, velocities and sleep state.
    void take(const btCollisionObject& o, Entry& e, const btVector3& offset) {
        btCollisionObject& c = *e.object;
        btTransform at = o.getWorldTransform();
        at.setOrigin(at.getOrigin() + offset);
        bool moved = !(at == c.getWorldTransform());
        c.setWorldTransform(at);
        c.setInterpolationWorldTransform(at);
        if (const btRigidBody* src = btRigidBody::upcast(&o)) {
            auto& rb = static_cast<btRigidBody&>(c);
            rb.setLinearVelocity(src->getLinearVelocity());
            rb.setAngularVelocity(src->getAngularVelocity());
            rb.setInterpolationLinearVelocity(src->getInterpolationLinearVelocity());
            rb.setInterpolationAngularVelocity(src->getInterpolationAngularVelocity());
            // The world-space inertia depends on orientation, and setting the transform directly
            // does not refresh it.
            rb.updateInertiaTensor();
        }
        // The forced form is needed because setActivationState() ignores changes once a body is in
        // one of the disabled states.
        c.forceActivationState(o.getActivationState());
        c.setDeactivationTime(o.getDeactivationTime());
        if (moved && c.getBroadphaseHandle()) {
            world.updateSingleAabb(&c);
        }
    }
};

MirrorWorld::MirrorWorld() : pImpl(std::make_unique<Impl>()) {}

MirrorWorld::~MirrorWorld() = default;

// Works as mark and sweep: clear the marks, refresh or rebuild the copy of each game object, then
// remove the entries left unmarked.
void MirrorWorld::follow(const PhysicsWorld& game) {
    Impl& p = *pImpl;
    const btCollisionObjectArray& objects = game.internals().world->getCollisionObjectArray();
    for (auto& [source, e] : p.entries) {
        e.seen = false;
    }
    const btVector3 none(0, 0, 0);
    for (int i = 0; i < objects.size(); ++i) {
        const btCollisionObject* o = objects[i];
        auto it = p.entries.find(o);
        if (it != p.entries.end() && Impl::matches(it->second, *o)) {
            it->second.seen = true;
            p.take(*o, it->second, none);
            continue;
        }
        // The old copy leaves the world before it is destroyed, and the map before emplace(),
        // which would not replace an existing key.
        if (it != p.entries.end()) {
            p.remove(it->second);
            p.entries.erase(it);
        }
        Impl::Entry e;
        // A refused object gets no entry and is tried again on the next call. Moving e is harmless
        // to the world, which points at the heap object and not at the Entry.
        if (p.build(*o, e, none)) {
            e.seen = true;
            p.entries.emplace(o, std::move(e));
        }
    }
    for (auto it = p.entries.begin(); it != p.entries.end();) {
        if (!it->second.seen) {
            p.remove(it->second);
            it = p.entries.erase(it);
        } else {
            ++it;
        }
    }
}

// Copy k is shifted by k times spacing: at 50, three copies stand at offsets 0, 50 and 100.
// Repeated calls add to the earlier copies.
void MirrorWorld::copyOf(const PhysicsWorld& game, int copies, float spacing) {
    Impl& p = *pImpl;
    const btCollisionObjectArray& objects = game.internals().world->getCollisionObjectArray();
    for (int k = 0; k < copies; ++k) {
        const btVector3 offset(spacing * static_cast<float>(k), 0, 0);
        for (int i = 0; i < objects.size(); ++i) {
            const btCollisionObject* o = objects[i];
            // Scenery wider than the gap (the ground) is shared by all copies.
            if (k > 0 && o->isStaticObject()) {
                btVector3 lo, hi;
                o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
                // At a spacing of 50, a ground 400 wide is copied for k = 0 only, while a static
                // post 1 wide appears in each copy.
                if ((hi - lo).x() > spacing) {
                    continue;
                }
            }
            Impl::Entry e;
            if (p.build(*o, e, offset)) {
                p.fixed.push_back(std::move(e));
            }
        }
    }
}

// The contact callback is a Bullet global, so the previous one is put back afterwards; otherwise
// other worlds' contacts would come through here.
void MirrorWorld::step(float dt) {
    ContactAddedCallback saved = gContactAddedCallback;
    gContactAddedCallback = &mirrorContactAdded;
    tMaterials = &pImpl->materials;
    // Zero substeps makes Bullet advance once by exactly dt, with no splitting or carrying over of
    // time.
    pImpl->world.stepSimulation(dt, 0, dt);
    tMaterials = nullptr;
    gContactAddedCallback = saved;
}

// Kinematic bodies count here too; static bodies and plain collision objects do not.
size_t MirrorWorld::bodyCount() const {
    return static_cast<size_t>(pImpl->world.getNonStaticRigidBodies().size());
}

size_t MirrorWorld::awakeCount() const {
    size_t n = 0;
    for (int i = 0; i < pImpl->world.getNonStaticRigidBodies().size(); ++i) {
        if (pImpl->world.getNonStaticRigidBodies()[i]->isActive()) {
            ++n;
        }
    }
    return n;
}

} // namespace engine
