/*
 * Computes a box's volume, centroid and inertia, and fits the box to a mesh.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/Mesh.h"

namespace engine {

bool BoxCollider::solidProperties(Vec3 scale, bool, SolidProperties& out) const {
    Vec3 s = glm::abs(size * scale);
    out.volume = s.x * s.y * s.z;
    out.centroid = center * scale;
    // Squared edges over 12: edges 2, 4, 6 give 1/3, 4/3, 3, so the inertia about X is 13/3.
    Vec3 q = s * s / 12.0f;
    out.inertia = glm::mat3(0.0f);
    out.inertia[0][0] = q.y + q.z;
    out.inertia[1][1] = q.x + q.z;
    out.inertia[2][2] = q.x + q.y;
    return out.volume > 0;
}

void BoxCollider::fitTo(const Mesh* mesh) {
    // Without vertices the current box stays.
    if (mesh && !mesh->positions.empty()) {
        center = mesh->bounds.center;
        size = mesh->bounds.size();
    }
}

} // namespace engine
