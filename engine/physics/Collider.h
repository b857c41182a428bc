// Colliders: the solid shapes physics sees. A collider belongs to the nearest
// object at or above it that carries a RigidBody; without one it is static
// ground or scenery. Triggers only report overlaps and never push anything.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsMaterial.h"

#include <glm/mat3x3.hpp>

#include <cstdint>
#include <memory>

namespace engine {

struct Mesh;
class RigidBody;
class PhysicsWorld;
namespace physics {
struct ColliderProxy;
class WorldImpl;
} // namespace physics

enum class ColliderKind { Box, Sphere, Capsule, Mesh };

// Mass properties of one solid, in the collider object's local axes with its
// scale applied: volume (m^3), centroid (m) and inertia per unit mass about the
// centroid (m^2).
struct SolidProperties {
    float volume = 0;
    Vec3 centroid{0};
    glm::mat3 inertia{0.0f};
};

class Collider : public Component {
public:
    Collider();
    Collider(const Collider& other);
    ~Collider() override;

    bool isTrigger = false;
    // Shared material; null means the default material.
    std::shared_ptr<PhysicsMaterial> material;

    // This collider's own copy of its material, made on first use; from then on
    // it is also the shared one.
    PhysicsMaterial& ownMaterial();
    const PhysicsMaterial& effectiveMaterial() const;

    virtual ColliderKind kind() const = 0;
    // The body this collider moves with: the nearest one at or above its object.
    RigidBody* attachedBody() const;
    // World-space box around the collider (from the physics world when it is in it).
    Bounds bounds() const;
    // Stable for the collider's life; contact pairs and ignored pairs are keyed by it.
    uint32_t id() const { return pId; }

    // Solid properties as used for the body's centre of mass and inertia; false when
    // the collider has no volume (a triangle mesh on static ground).
    virtual bool solidProperties(Vec3 scale, bool asHull, SolidProperties& out) const = 0;

    void onAttached() override;
    void onLiveChanged(bool live) override;
    void onTransformWritten() override;

protected:
    // Sets the shape to the object's mesh (or the defaults without one).
    virtual void fitTo(const Mesh* mesh) = 0;

private:
    friend class PhysicsWorld;
    friend class physics::WorldImpl;
    void pMarkBodyDirty() const;

    physics::ColliderProxy* pProxy = nullptr;
    PhysicsWorld* pWorld = nullptr;
    uint32_t pId = 0;
    bool pFitted = false;
    const PhysicsMaterial* pOwnCopy = nullptr;
};

} // namespace engine
