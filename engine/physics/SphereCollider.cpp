/*
 * Gives a scaled sphere's mass data and fits the sphere to a mesh.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/core/Mesh.h"

namespace engine {

bool SphereCollider::solidProperties(Vec3 scale, bool, SolidProperties& out) const {
    Vec3 a = glm::abs(scale);
    // A sphere stays round, so the largest axis counts: radius 0.5 under scale (1, -3, 2) gives
    // 1.5.
    float r = std::abs(radius) * std::max({a.x, a.y, a.z});
    out.volume = 4.0f / 3.0f * kPi * r * r * r;
    out.centroid = center * scale;
    out.inertia = glm::mat3(0.4f * r * r);
    return out.volume > 0;
}

void SphereCollider::fitTo(const Mesh* mesh) {
    if (mesh && !mesh->positions.empty()) {
        Vec3 e = mesh->bounds.extents;
        center = mesh->bounds.center;
        radius = std::max({e.x, e.y, e.z});
    }
}

} // namespace engine
