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
}

void ReferenceWorld::addBody(const ReferenceBody& body) {
    Impl& p = *pImpl;
    std::vector<btCollisionShape*> solids;
    for (const ReferenceShape& s : body.shapes) {
        switch (s.kind) {
        case ReferenceShape::Kind::Box:
            p.shapes.push_back(std::make_unique<btBoxShape>(
                btVector3(s.halfExtents.x, s.halfExtents.y, s.halfExtents.z)));
            break;
        case ReferenceShape::Kind::Sphere:
            p.shapes.push_back(std::make_unique<btSphereShape>(s.radius));
            break;
        case ReferenceShape::Kind::Capsule:
            if (s.axis == 0) {
                p.shapes.push_back(std::make_unique<btCapsuleShapeX>(s.radius, s.height));
            } else if (s.axis == 2) {
                p.shapes.push_back(std::make_unique<btCapsuleShapeZ>(s.radius, s.height));
            } else {
                p.shapes.push_back(std::make_unique<btCapsuleShape>(s.radius, s.height));
            }
            break;
        }
        solids.push_back(p.shapes.back().get());
    }
    btCollisionShape* shape = nullptr;
    const auto identity = [](const ReferenceShape& s) {
        return glm::length(s.position) < 1e-6f && std::abs(s.rotation.w) > 1.0f - 1e-7f;
    };
    if (solids.empty()) {
        p.shapes.push_back(std::make_unique<btEmptyShape>());
        shape = p.shapes.back().get();
    } else if (solids.size() == 1 && identity(body.shapes[0])) {
        shape = solids[0];
    } else {
        auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(solids.size()));
        for (size_t i = 0; i < solids.size(); ++i) {
            const ReferenceShape& s = body.shapes[i];
            compound->addChildShape(
                btTransform(btQuaternion(s.rotation.x, s.rotation.y, s.rotation.z, s.rotation.w),
                            btVector3(s.position.x, s.position.y, s.position.z)),
                solids[i]);
        }
        shape = compound.get();
        p.shapes.push_back(std::move(compound));
    }
    btVector3 inertia(0, 0, 0);
    if (body.mass > 0 && !solids.empty()) {
        shape->calculateLocalInertia(body.mass, inertia);
    } else if (body.mass > 0) {
        inertia = btVector3(1, 1, 1) * body.mass;
    }
    btRigidBody::btRigidBodyConstructionInfo info(body.mass, nullptr, shape, inertia);
    const Quat& q = body.rotation;
    info.m_startWorldTransform =
        btTransform(btQuaternion(q.x, q.y, q.z, q.w),
                    btVector3(body.position.x, body.position.y, body.position.z));
    p.bodies.push_back(std::make_unique<btRigidBody>(info));
    btRigidBody& rb = *p.bodies.back();
    if (body.mass > 0) {
        rb.setLinearVelocity(btVector3(body.velocity.x, body.velocity.y, body.velocity.z));
        rb.setAngularVelocity(
            btVector3(body.angularVelocity.x, body.angularVelocity.y, body.angularVelocity.z));
    }
    p.world.addRigidBody(&rb);
    if (body.asleep) {
        rb.setActivationState(ISLAND_SLEEPING);
    }
}

size_t ReferenceWorld::bodyCount() const {
    return pImpl->bodies.size();
}

void ReferenceWorld::step(float dt) {
    pImpl->world.stepSimulation(dt, 0, dt);
}

} // namespace engine
