#include "bench/support/ReferenceWorld.h"

#include "engine/core/Mesh.h"

#include <btBulletDynamicsCommon.h>

namespace engine {

struct ReferenceWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btTriangleIndexVertexArray>> meshes;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btRigidBody*> boxes;
    std::vector<int> indices;
    std::vector<btScalar> vertices;

    ~Impl() {
        for (auto& b : bodies) {
            world.removeRigidBody(b.get());
        }
    }
};

ReferenceWorld::ReferenceWorld() : pImpl(std::make_unique<Impl>()) {
    pImpl->world.setGravity(btVector3(0, -9.81f, 0));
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
    p.meshes.push_back(std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(p.indices.size() / 3), p.indices.data(), 3 * sizeof(int),
        static_cast<int>(mesh.positions.size()), p.vertices.data(), 3 * sizeof(btScalar)));
    p.shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(p.meshes.back().get(), true));
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, p.shapes.back().get());
    p.bodies.push_back(std::make_unique<btRigidBody>(info));
    p.world.addRigidBody(p.bodies.back().get());
}

void ReferenceWorld::addBox(Vec3 position, Vec3 size) {
    Impl& p = *pImpl;
    p.shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f));
    btVector3 inertia;
    p.shapes.back()->calculateLocalInertia(1, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, p.shapes.back().get(), inertia);
    info.m_startWorldTransform.setOrigin(btVector3(position.x, position.y, position.z));
    p.bodies.push_back(std::make_unique<btRigidBody>(info));
    p.bodies.back()->setActivationState(DISABLE_DEACTIVATION);
    p.world.addRigidBody(p.bodies.back().get());
    p.boxes.push_back(p.bodies.back().get());
}

void ReferenceWorld::step(float dt) {
    pImpl->world.stepSimulation(dt, 0, dt);
}

Vec3 ReferenceWorld::position(size_t box) const {
    const btVector3& o = pImpl->boxes[box]->getWorldTransform().getOrigin();
    return Vec3(o.x(), o.y(), o.z());
}

size_t ReferenceWorld::boxCount() const {
    return pImpl->boxes.size();
}

} // namespace engine
