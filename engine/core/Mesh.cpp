/*
 * Computes bounds and normals for CPU meshes and builds box, sphere and quad primitives. The
 * factories fill positions, normals, uvs and triangles themselves and finish with
 * recalculateBounds; tangents, colours and submeshes stay empty. Box and sphere test each
 * triangle's cross product against the outward direction and swap two indices when it points
 * inwards. recalculateNormals relies on the same winding, so the index order decides which way a
 * normal faces.
 */
#include "engine/core/Mesh.h"

namespace engine {

void Mesh::recalculateBounds() {
    if (positions.empty()) {
        bounds = Bounds();
        return;
    }
    Vec3 lo = positions[0], hi = positions[0];
    for (const Vec3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    bounds.setMinMax(lo, hi);
}

void Mesh::recalculateNormals() {
    // Starts from zero because the loop adds up; a vertex in no valid triangle ends with a zero
    // normal.
    normals.assign(positions.size(), Vec3(0));
    // t + 2 leaves out an incomplete last triangle and cannot underflow on an empty list.
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) {
            continue;
        }
        // Clockwise front faces in a left-handed world: (b - a) x (c - a) points out.
        Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        // The cross product's length is twice the triangle's area, so larger triangles weigh more
        // at a shared corner.
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vec3& n : normals) {
        n = normalize(n);
    }
}

void Mesh::clear() {
    positions.clear();
    normals.clear();
    tangents.clear();
    colors.clear();
    uvs.clear();
    triangles.clear();
    submeshes.clear();
    bounds = Bounds();
    markChanged();
}

std::shared_ptr<Mesh> Mesh::box(Vec3 size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Box";
    Vec3 h = size * 0.5f;
    // One quad per face, four own corners so each face has a flat normal.
    const Vec3 normalsOf[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normalsOf) {
        // u must not be parallel to n, or the cross product below would be zero: X for top and
        // bottom, Y for the sides.
        Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        Vec3 v = glm::cross(n, u); // left-handed: u, v, n
        uint32_t base = static_cast<uint32_t>(m->positions.size());
        Vec3 c = n * h;
        Vec3 du = u * h, dv = v * h;
        m->positions.push_back(c - du - dv);
        m->positions.push_back(c - du + dv);
        m->positions.push_back(c + du + dv);
        m->positions.push_back(c + du - dv);
        for (int i = 0; i < 4; ++i) {
            m->normals.push_back(n);
        }
        m->uvs.insert(m->uvs.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        m->triangles.insert(m->triangles.end(),
                            {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // Keep the winding clockwise seen from outside.
    for (size_t t = 0; t < m->triangles.size(); t += 3) {
        Vec3 a = m->positions[m->triangles[t]], b = m->positions[m->triangles[t + 1]],
             c = m->positions[m->triangles[t + 2]];
        Vec3 n = m->normals[m->triangles[t]];
        // With a positive size the order above comes out inward: on the +X face the cross product
        // points to -X, so 0, 1, 2 becomes 0, 2, 1.
        if (glm::dot(glm::cross(b - a, c - a), n) < 0) {
            std::swap(m->triangles[t + 1], m->triangles[t + 2]);
        }
    }
    m->recalculateBounds();
    return m;
}

// Both counts are divisors and must be at least 1. The defaults give 13 rows of 17 vertices, 221
// in all.
std::shared_ptr<Mesh> Mesh::sphere(float radius, int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    m->name = "Sphere";
    for (int r = 0; r <= rings; ++r) {
        float v = static_cast<float>(r) / rings;
        float phi = v * kPi;
        // The last column repeats the first one's positions with u = 1, so the texture can close
        // at the seam.
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / segments;
            float th = u * 2 * kPi;
            Vec3 n(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
            m->positions.push_back(n * radius);
            m->normals.push_back(n);
            m->uvs.emplace_back(u, 1 - v);
        }
    }
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // b lies one row below a: with 16 segments, r = 1 and s = 2 give 19 and 36.
            uint32_t a = r * (segments + 1) + s, b = a + segments + 1;
            uint32_t tri[6] = {a, b, a + 1, a + 1, b, b + 1};
            for (int k = 0; k < 6; k += 3) {
                Vec3 p0 = m->positions[tri[k]], p1 = m->positions[tri[k + 1]],
                     p2 = m->positions[tri[k + 2]];
                Vec3 n = glm::cross(p1 - p0, p2 - p0);
                // The sphere is centred on the origin, so the sum of the corners points outwards.
                if (glm::dot(n, p0 + p1 + p2) < 0) {
                    std::swap(tri[k + 1], tri[k + 2]);
                }
                m->triangles.insert(m->triangles.end(), {tri[k], tri[k + 1], tri[k + 2]});
            }
        }
    }
    m->recalculateBounds();
    return m;
}

std::shared_ptr<Mesh> Mesh::quad(Vec2 size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Quad";
    Vec2 h = size * 0.5f;
    // Bottom left, top left, top right, bottom right, as seen from -Z.
    m->positions = {{-h.x, -h.y, 0}, {-h.x, h.y, 0}, {h.x, h.y, 0}, {h.x, -h.y, 0}};
    m->normals.assign(4, Vec3(0, 0, -1));
    m->uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Seen from -Z (looking along +Z), clockwise.
    m->triangles = {0, 1, 2, 0, 2, 3};
    m->recalculateBounds();
    return m;
}

} // namespace engine
