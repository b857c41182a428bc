// The physics world of a runtime: one fixed step of 0.02 s of game time per
// physics step of the frame loop, the layer collision matrix, ignored collider
// pairs, ray and overlap queries, and contact and trigger delivery.
// It is not a general physics API: it keeps the engine's conventions and hides
// the solver underneath.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Subsystem.h"
#include "engine/physics/Layers.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

class Runtime;
class Object;
class Collider;
class RigidBody;
namespace physics {
class WorldImpl;
}

struct RaycastHit {
    Vec3 point{0};
    Vec3 normal{0}; // face normal, towards the ray's origin side
    float distance = 0;
    Collider* collider = nullptr;
    Object* object = nullptr;  // the collider's object
    RigidBody* body = nullptr; // the body the collider moves with, or null
    int layer = 0;
};

class PhysicsWorld : public Subsystem {
public:
    static constexpr float kGravity = -9.81f; // m/s^2 along Y

    explicit PhysicsWorld(Runtime& runtime);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The runtime's world, created on first use.
    static PhysicsWorld& of(Runtime& runtime);

    Runtime& runtime() const { return pRuntime; }
    Vec3 gravity() const { return Vec3(0, kGravity, 0); }

    // ---- layer collision matrix
    bool layersCollide(int a, int b) const;
    // Switches a pair off (or back on) until the next scene load.
    void ignoreLayerCollision(int a, int b, bool ignore = true);
    // The content's matrix: changes both the defaults and the current matrix.
    void setDefaultLayerCollision(int a, int b, bool collide);
    // Puts the content's matrix back (done at every scene change).
    void resetLayerCollisionMatrix();

    // ---- ignored collider pairs
    void ignoreCollision(const Collider* a, const Collider* b, bool ignore = true);
    bool collisionIgnored(const Collider* a, const Collider* b) const;

    // ---- queries (they see every change made so far)
    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction,
                                      float maxDistance = std::numeric_limits<float>::infinity(),
                                      uint32_t layerMask = layers::kDefaultRaycastMask);
    // Colliders, triggers included, whose shape meets the sphere; no particular order.
    std::vector<Collider*> overlapSphere(Vec3 center, float radius,
                                         uint32_t layerMask = layers::kAll);
    // A box around every collider in the world.
    Bounds bounds();

    // Would these two colliders touch now (layers, ignored pairs, bodies)?
    bool shouldCollide(const Collider* a, const Collider* b) const;

    // ---- the frame loop
    void beforePhysicsSteps(int steps) override;
    void physicsStep(float dt) override;
    void afterPhysicsSteps(float alpha) override;
    void sceneChanging() override;
    int order() const override { return -100; }

    // Numbers for tests and benchmarks.
    size_t bodyCount() const;
    // The solver state behind it, for the benchmarks' bare yardstick.
    const physics::WorldImpl& internals() const { return *pImpl; }
    size_t colliderCount() const;

private:
    friend class Collider;
    friend class RigidBody;
    friend class physics::WorldImpl;

    Runtime& pRuntime;
    std::array<uint32_t, 32> pDefaultMatrix{};
    std::array<uint32_t, 32> pMatrix{};
    std::unique_ptr<physics::WorldImpl> pImpl;
};

// Registers the physics components and their fields with the component registry.
void registerPhysicsTypes();

} // namespace engine
