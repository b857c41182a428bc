// A collider made from a mesh: a static triangle mesh for ground and scenery,
// or the convex hull of the mesh when it moves with a body (or is marked convex).
#pragma once

#include "engine/physics/Collider.h"

#include <array>
#include <memory>
#include <vector>

namespace engine {

struct Mesh;

// The convex hull of a mesh, in the collider object's local axes with scale applied.
struct ConvexHull {
    std::vector<Vec3> vertices;
    std::vector<std::array<uint32_t, 3>> triangles; // outward, counter-clockwise seen from outside
    std::vector<Vec4> planes;                       // outward normal xyz, offset w (n.p = w)
    SolidProperties solid;
};

class MeshCollider : public Collider {
    ENGINE_COMPONENT(MeshCollider)
public:
    MeshCollider() = default;
    MeshCollider(const MeshCollider& other);

    std::shared_ptr<Mesh> mesh;
    bool convex = false; // a hull even on static ground

    ColliderKind kind() const override { return ColliderKind::Mesh; }
    bool solidProperties(Vec3 scale, bool asHull, SolidProperties& out) const override;
    // The hull of the mesh at that scale (cached); null without a usable mesh.
    std::shared_ptr<const ConvexHull> hull(Vec3 scale) const;

protected:
    void fitTo(const Mesh* mesh) override;

private:
    mutable std::shared_ptr<const ConvexHull> pHull;
    mutable const Mesh* pHullMesh = nullptr;
    mutable uint64_t pHullVersion = 0;
    mutable Vec3 pHullScale{0};
};

} // namespace engine
