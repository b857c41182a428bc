// A box, fitted to the object's mesh bounds when added.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
    ENGINE_COMPONENT(BoxCollider)
public:
    BoxCollider() = default;
    BoxCollider(const BoxCollider&) = default;

    Vec3 center{0}; // local, m
    Vec3 size{1};   // local, m

    ColliderKind kind() const override { return ColliderKind::Box; }
    bool solidProperties(Vec3 scale, bool asHull, SolidProperties& out) const override;

protected:
    void fitTo(const Mesh* mesh) override;
};

} // namespace engine
