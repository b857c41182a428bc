/*
 * Computes a capsule's scaled size and mass properties, and fits it to a mesh along its longest
 * side.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/core/Mesh.h"

namespace engine {

void CapsuleCollider::scaledDimensions(Vec3 scale, float& r, float& cylinder) const {
    int axis = std::clamp(direction, 0, 2);
    Vec3 a = glm::abs(scale);
    // The larger cross scale keeps the section round. Along Y with scale (2, 1, 3), radius 0.5
    // becomes 1.5; height 2 is then less than both caps, so the cylinder is 0 and a sphere
    // remains.
    float radial = std::max(a[(axis + 1) % 3], a[(axis + 2) % 3]);
    r = std::abs(radius) * radial;
    float h = std::abs(height) * a[axis];
    cylinder = std::max(0.0f, h - 2 * r);
}

bool CapsuleCollider::solidProperties(Vec3 scale, bool, SolidProperties& out) const {
    float r = 0, h = 0;
    scaledDimensions(scale, r, h);
    float vc = kPi * r * r * h;
    float vh = 4.0f / 3.0f * kPi * r * r * r;
    out.volume = vc + vh;
    out.centroid = center * scale;
    out.inertia = glm::mat3(0.0f);
    // Leaves before the divisions by volume below.
    if (out.volume <= 0) {
        return false;
    }
    float mc = vc / out.volume, mh = vh / out.volume;
    float along = mc * r * r * 0.5f + mh * 0.4f * r * r;
    // The caps' h terms shift their inertia from the cap centres to the capsule's middle.
    float across =
        mc * (r * r * 0.25f + h * h / 12.0f) + mh * (0.4f * r * r + h * h * 0.25f + 0.375f * h * r);
    int axis = std::clamp(direction, 0, 2);
    for (int i = 0; i < 3; ++i) {
        out.inertia[i][i] = i == axis ? along : across;
    }
    return true;
}

void CapsuleCollider::fitTo(const Mesh* mesh) {
    if (mesh && !mesh->positions.empty()) {
        Vec3 s = mesh->bounds.size();
        center = mesh->bounds.center;
        // Ties prefer X, then Y. Height and radius below depend on this choice.
        direction = s.x >= s.y && s.x >= s.z ? 0 : (s.y >= s.z ? 1 : 2);
        height = s[direction];
        radius = std::max(s[(direction + 1) % 3], s[(direction + 2) % 3]) * 0.5f;
    }
}

} // namespace engine
