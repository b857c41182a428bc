/*
 * Builds a small Bullet scene from scratch, a static triangle mesh and 1 kg boxes, and steps it
 * with a contact callback that gives the contacts one default material. The Impl owns the mesh
 * data, shapes and bodies, while Bullet holds raw pointers to them, so their storage must stay put
 * for as long as the world uses it. Add the ground and boxes first, then call step() repeatedly.
 */
#include "bench/support/ReferenceWorld.h"

#include "engine/core/Mesh.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <vector>

namespace engine {

namespace {

// As our layer sets them.
constexpr float kSleepLinear = 0.1f;  // m/s
constexpr float kSleepAngular = 0.1f; // rad/s
constexpr float kBounceThreshold = 2.0f;

// Every object here has the default material: friction and bounce by average
// (the library's own rule is the product), with the road's inner edges smoothed.
bool averageMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                      const btCollisionObjectWrapper* w1, int partId1, int index1) {
    // The triangle's side goes first, so the wrappers are passed in swapped order. The correction
    // relies on the edge map that addGround() attaches to the mesh.
    if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
        btAdjustInternalEdgeContacts(cp, w1, w0, partId1, index1);
    }
    const PhysicsMaterial& m = PhysicsMaterial::defaults();
    cp.m_combinedFriction = PhysicsMaterial::combinedFriction(m, m);
    cp.m_combinedRestitution = PhysicsMaterial::combinedBounciness(m, m);
    return true;
}

} // namespace

struct ReferenceWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btTriangleIndexVertexArray>> meshes;
    std::vector<std::unique_ptr<btTriangleInfoMap>> edges;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<int> indices;
    std::vector<btScalar> vertices;

    // The bodies are declared after the world and so die before it; removing them here keeps the
    // world from reaching freed objects.
    ~Impl() {
        for (auto& b : bodies) {
            world.removeRigidBody(b.get());
        }
    }
};

ReferenceWorld::ReferenceWorld() : pImpl(std::make_unique<Impl>()) {
    pImpl->world.setGravity(btVector3(0, PhysicsWorld::kGravity, 0));
    pImpl->world.setForceUpdateAllAabbs(false);
    pImpl->world.getSolverInfo().m_restitutionVelocityThreshold = kBounceThreshold;
}

ReferenceWorld::~ReferenceWorld() = default;

void ReferenceWorld::addGround(const Mesh& mesh) {
    Impl& p = *pImpl;
    for (uint32_t i : mesh.triangles) {
        p.indices.push_back(static_cast<int>(i));
    }
    for (const Vec3& v : mesh.positions) {
        p.vertices.insert(p.vertices.end(), {v.x, v.y, v.z});
    }
    // Bullet keeps these pointers and copies nothing, so indices and vertices must not grow or
    // reallocate once the shape exists. The counts are in triangles and vertices: 6 indices make 2
    // triangles, each 3 ints apart.
    p.meshes.push_back(std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(p.indices.size() / 3), p.indices.data(), 3 * sizeof(int),
        static_cast<int>(mesh.positions.size()), p.vertices.data(), 3 * sizeof(btScalar)));
    auto shape = std::make_unique<btBvhTriangleMeshShape>(p.meshes.back().get(), true);
    p.edges.push_back(std::make_unique<btTriangleInfoMap>());
    // Records how neighbouring triangles meet and attaches the map to the shape. Without it,
    // btAdjustInternalEdgeContacts() has nothing to work from and leaves contacts as they are.
    btGenerateInternalEdgeInfo(shape.get(), p.edges.back().get());
    p.shapes.push_back(std::move(shape));
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, p.shapes.back().get());
    p.bodies.push_back(std::make_unique<btRigidBody>(info));
    // Bullet calls the contact callback only when at least one of the two objects has this flag.
    p.bodies.back()->setCollisionFlags(p.bodies.back()->getCollisionFlags() |
                                       btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    p.world.addRigidBody(p.bodies.back().get());
}

void ReferenceWorld::addBox(Vec3 position, Vec3 size) {
    Impl& p = *pImpl;
    const btVector3 half = btVector3(size.x, size.y, size.z) * 0.5f;
    // size holds full edge lengths, so a 2 x 0.1 x 1 box has half extents 1, 0.05 and 0.5. The
    // thinnest gives a margin of 0.2 * 0.05 = 0.01, while a 1 m cube reaches the 0.04 cap. The
    // outer size is the same either way.
    auto box = std::make_unique<btBoxShape>(half);
    // The margin our boxes get: thin boxes keep a thin skin.
    box->setMargin(std::min(0.04f, 0.2f * half[half.minAxis()]));
    p.shapes.push_back(std::move(box));
    btVector3 inertia;
    p.shapes.back()->calculateLocalInertia(1, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, p.shapes.back().get(), inertia);
    info.m_startWorldTransform.setOrigin(btVector3(position.x, position.y, position.z));
    info.m_linearSleepingThreshold = kSleepLinear;
    info.m_angularSleepingThreshold = kSleepAngular;
    p.bodies.push_back(std::make_unique<btRigidBody>(info));
    btRigidBody& rb = *p.bodies.back();
    rb.setFlags(0); // no gyroscopic term
    rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    rb.setActivationState(DISABLE_DEACTIVATION);
    p.world.addRigidBody(&rb);
}

// Includes the ground, so a ground and 10 boxes give 11.
size_t ReferenceWorld::bodyCount() const {
    return pImpl->bodies.size();
}

// Swaps in the global contact callback for this step only, then restores it for other worlds. Zero
// substeps means a single advance of exactly dt.
void ReferenceWorld::step(float dt) {
    ContactAddedCallback saved = gContactAddedCallback;
    gContactAddedCallback = &averageMaterials;
    pImpl->world.stepSimulation(dt, 0, dt);
    gContactAddedCallback = saved;
}

} // namespace engine
