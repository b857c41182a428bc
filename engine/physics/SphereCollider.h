// A sphere; fitted to the largest half-size of the object's mesh when added.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
    ENGINE_COMPONENT(SphereCollider)
public:
    SphereCollider() = default;
    SphereCollider(const SphereCollider&) = default;

    Vec3 center{0};      // local, m
    float radius = 0.5f; // local, m

    ColliderKind kind() const override { return ColliderKind::Sphere; }
    bool solidProperties(Vec3 scale, bool asHull, SolidProperties& out) const override;

protected:
    void fitTo(const Mesh* mesh) override;
};

} // namespace engine
