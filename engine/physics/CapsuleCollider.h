// A capsule along one local axis; height includes both end caps.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
    ENGINE_COMPONENT(CapsuleCollider)
public:
    CapsuleCollider() = default;
    CapsuleCollider(const CapsuleCollider&) = default;

    Vec3 center{0};      // local, m
    float radius = 0.5f; // local, m
    float height = 2.0f; // local, m, end to end
    int direction = 1;   // axis: 0 = X, 1 = Y, 2 = Z

    ColliderKind kind() const override { return ColliderKind::Capsule; }
    bool solidProperties(Vec3 scale, bool asHull, SolidProperties& out) const override;
    // Radius and cylinder length (between the cap centres) once scaled, and the axis.
    void scaledDimensions(Vec3 scale, float& r, float& cylinder) const;

protected:
    void fitTo(const Mesh* mesh) override;
};

} // namespace engine
