/*
 * Wraps a mesh as a collider and computes its convex hull with the mass properties of the solid
 * inside it. hull() is the centre: it scales the vertices, runs Bullet's hull computer, cuts the
 * faces into triangles, then derives solid and planes from those. solidProperties() copies its
 * answer out of that hull. The result is cached in mutable members keyed on mesh pointer, mesh
 * version and scale, so a change to the mesh must raise its version to be noticed.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/Mesh.h"
#include "engine/core/Object.h"

#include <LinearMath/btConvexHullComputer.h>

namespace engine {

// The hull cache is left at its defaults, so a copy computes its own hull on first use.
MeshCollider::MeshCollider(const MeshCollider& other)
    : Collider(other), mesh(other.mesh), convex(other.convex) {}

namespace {

// Volume, centroid and inertia per unit mass of a closed triangle surface.
SolidProperties solidOf(const std::vector<Vec3>& v,
                        const std::vector<std::array<uint32_t, 3>>& tris) {
    SolidProperties out;
    if (v.empty()) {
        return out;
    }
    // Working around the vertex average keeps the products small when the mesh lies far from its
    // origin. The offset is added back to the centroid at the end.
    Vec3 ref(0);
    for (const Vec3& p : v) {
        ref += p;
    }
    ref /= static_cast<float>(v.size());
    double volume = 0;
    glm::dvec3 first(0);
    glm::dmat3 second(0.0);
    // Each triangle forms a signed tetrahedron with ref, and parts outside the surface cancel out.
    // With edges of 1 along the axes, det is 1 and the volume 1/6.
    for (const auto& t : tris) {
        glm::dvec3 a = glm::dvec3(v[t[0]] - ref), b = glm::dvec3(v[t[1]] - ref),
                   c = glm::dvec3(v[t[2]] - ref);
        double det = glm::dot(a, glm::cross(b, c));
        volume += det / 6.0;
        first += det / 24.0 * (a + b + c);
        glm::dvec3 s = a + b + c;
        second += det / 120.0 *
                  (glm::outerProduct(a, a) + glm::outerProduct(b, b) + glm::outerProduct(c, c) +
                   glm::outerProduct(s, s));
    }
    if (std::abs(volume) < 1e-12) {
        return out;
    }
    // The surface may wind either way: the signs cancel here.
    glm::dvec3 centroid = first / volume;
    // The second moment is moved to the centroid here; trace minus covariance then gives the
    // inertia tensor for a mass of 1.
    glm::dmat3 cov = second / volume - glm::outerProduct(centroid, centroid);
    double trace = cov[0][0] + cov[1][1] + cov[2][2];
    glm::dmat3 inertia = glm::dmat3(trace) - cov;
    out.volume = static_cast<float>(std::abs(volume));
    out.centroid = Vec3(centroid) + ref;
    out.inertia = glm::mat3(inertia);
    return out;
}

} // namespace

std::shared_ptr<const ConvexHull> MeshCollider::hull(Vec3 scale) const {
    const Mesh* m = mesh.get();
    if (!m || m->positions.empty()) {
        return nullptr;
    }
    // Callers share the cached hull, and a later rebuild replaces the pointer without touching a
    // hull they still hold.
    if (pHull && pHullMesh == m && pHullVersion == m->version && pHullScale == scale) {
        return pHull;
    }
    std::vector<float> coords;
    coords.reserve(m->positions.size() * 3);
    for (const Vec3& p : m->positions) {
        Vec3 q = p * scale;
        coords.insert(coords.end(), {q.x, q.y, q.z});
    }
    btConvexHullComputer computer;
    computer.compute(coords.data(), 3 * sizeof(float), static_cast<int>(m->positions.size()), 0, 0);
    auto h = std::make_shared<ConvexHull>();
    for (int i = 0; i < computer.vertices.size(); ++i) {
        const btVector3& p = computer.vertices[i];
        h->vertices.emplace_back(p.x(), p.y(), p.z());
    }
    for (int f = 0; f < computer.faces.size(); ++f) {
        const btConvexHullComputer::Edge* start = &computer.edges[computer.faces[f]];
        std::vector<uint32_t> ring;
        const btConvexHullComputer::Edge* e = start;
        do {
            ring.push_back(static_cast<uint32_t>(e->getTargetVertex()));
            // The size test ends the walk even if the edges never lead back to the start.
            e = e->getNextEdgeOfFace();
        } while (e != start && ring.size() <= h->vertices.size());
        // A fan from the first corner: a ring of 4 gives triangles 0-1-2 and 0-2-3, which share
        // one plane.
        for (size_t i = 1; i + 1 < ring.size(); ++i) {
            h->triangles.push_back({ring[0], ring[i], ring[i + 1]});
        }
    }
    h->solid = solidOf(h->vertices, h->triangles);
    // Outward planes: orient each face away from the centroid.
    Vec3 inside = h->solid.volume > 0 ? h->solid.centroid : Vec3(0);
    for (const auto& t : h->triangles) {
        Vec3 a = h->vertices[t[0]], b = h->vertices[t[1]], c = h->vertices[t[2]];
        Vec3 n = glm::cross(b - a, c - a);
        float len = glm::length(n);
        // A sliver has no usable normal, so it adds no plane but stays in triangles.
        if (len < 1e-12f) {
            continue;
        }
        n /= len;
        float w = glm::dot(n, a);
        if (glm::dot(n, inside) > w) {
            n = -n;
            w = -w;
        }
        h->planes.emplace_back(n, w);
    }
    pHull = h;
    pHullMesh = m;
    pHullVersion = m->version;
    pHullScale = scale;
    return pHull;
}

bool MeshCollider::solidProperties(Vec3 scale, bool asHull, SolidProperties& out) const {
    if (!asHull && !convex) {
        return false; // a triangle mesh has no volume of its own
    }
    auto h = hull(scale);
    // A flat mesh can have a hull yet no volume, and it fails here with out untouched.
    if (!h || h->solid.volume <= 0) {
        return false;
    }
    out = h->solid;
    return true;
}

void MeshCollider::fitTo(const Mesh* m) {
    if (m) {
        // Share the holder's mesh: edits to it are seen on the next step.
        const MeshHolder* holder = object().get<MeshHolder>();
        // The argument only tells that a mesh exists; ownership comes from the holder, and without
        // one the collider ends up with no mesh.
        mesh = holder ? holder->mesh : nullptr;
    }
}

} // namespace engine
