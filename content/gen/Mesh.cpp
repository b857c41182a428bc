/*
 * Builds flat-shaded, textured meshes from simple solids and sorts their faces by material. Shapes
 * are broken down into quad, tri and polygon, which add vertices through pVertex to the primitive
 * that pPrim finds for the current material. The current material, colour, origin and uv rectangle
 * are builder state, so they must be set before the faces they should affect. Corner order decides
 * the normal, cross(b - a, c - a), and the solids order their corners so that it points outwards.
 * build copies the result into a MeshData.
 */
#include "Mesh.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace gen {

// Only indices count: a mesh that has vertices but no triangles is still empty.
bool MeshData::empty() const {
    for (const Primitive& p : primitives) {
        if (!p.indices.empty()) {
            return false;
        }
    }
    return true;
}

// Without vertices the result stays inverted, lo at 1e9 and hi at -1e9, so callers can recognise
// it by lo being greater than hi.
void MeshData::bounds(vec3& lo, vec3& hi) const {
    lo = vec3(1e9f);
    hi = vec3(-1e9f);
    for (const Primitive& p : primitives) {
        for (const Vertex& v : p.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
    }
}

UvRect atlasCell(int index, int grid, int sizePixels) {
    float cell = 1.0f / static_cast<float>(grid);
    // Pulls the cell in by two pixels on each side so texture filtering doesn't pick up
    // neighbouring cells. sizePixels is the size of the whole atlas: index 5 in a grid of 4 at 256
    // pixels is column 1, row 1, with u from 0.2578 to 0.4922.
    float inset = 2.0f / static_cast<float>(sizePixels);
    int col = index % grid, row = index / grid;
    return {col * cell + inset, row * cell + inset, (col + 1) * cell - inset,
            (row + 1) * cell - inset};
}

quat euler(float x, float y, float z) {
    const float d = 3.14159265358979f / 180.0f;
    quat qx = glm::angleAxis(x * d, vec3(1, 0, 0));
    quat qy = glm::angleAxis(y * d, vec3(0, 1, 0));
    quat qz = glm::angleAxis(z * d, vec3(0, 0, 1));
    // Angles are in degrees. The rightmost factor acts first: z, then x, then y.
    return qy * qx * qz;
}

void MeshBuilder::setMaterial(int material) {
    pMaterial = material;
}

// Keeps one primitive per material, so going back to an earlier material extends its primitive.
// Adding a new one can move the others in memory, so don't hold the reference across a material
// change.
Primitive& MeshBuilder::pPrim() {
    for (Primitive& p : pPrims) {
        if (p.material == pMaterial) {
            return p;
        }
    }
    pPrims.push_back({});
    pPrims.back().material = pMaterial;
    return pPrims.back();
}

uint32_t MeshBuilder::pVertex(vec3 p, vec3 n, vec2 uvCoord) {
    Primitive& prim = pPrim();
    // Positions are stored relative to origin, using its value at the time of the call. Vertices
    // aren't shared between faces, which gives each face its own normal.
    prim.vertices.push_back({p - origin, n, uvCoord, color});
    return static_cast<uint32_t>(prim.vertices.size() - 1);
}

void MeshBuilder::quad(vec3 a, vec3 b, vec3 c, vec3 d) {
    quad(a, b, c, d, uv);
}

void MeshBuilder::quad(vec3 a, vec3 b, vec3 c, vec3 d, UvRect r) {
    vec3 n = glm::cross(b - a, c - a);
    // The first triangle has no area when two of its corners coincide, as on the side of a shape
    // that narrows to a point. The other triangle then supplies the normal; if both are flat, the
    // quad is dropped.
    if (glm::length(n) < 1e-9f) {
        n = glm::cross(c - a, d - a);
    }
    if (glm::length(n) < 1e-9f) {
        return;
    }
    n = glm::normalize(n);
    uint32_t ia = pVertex(a, n, {r.u0, r.v0});
    uint32_t ib = pVertex(b, n, {r.u1, r.v0});
    uint32_t ic = pVertex(c, n, {r.u1, r.v1});
    uint32_t id = pVertex(d, n, {r.u0, r.v1});
    Primitive& prim = pPrim();
    prim.indices.insert(prim.indices.end(), {ia, ib, ic, ia, ic, id});
}

void MeshBuilder::tri(vec3 a, vec3 b, vec3 c) {
    vec3 n = glm::cross(b - a, c - a);
    if (glm::length(n) < 1e-9f) {
        return;
    }
    n = glm::normalize(n);
    uint32_t ia = pVertex(a, n, {uv.u0, uv.v0});
    uint32_t ib = pVertex(b, n, {uv.u1, uv.v0});
    // The third corner takes the middle of the cell's far edge, so the triangle spans the full
    // width of the picture.
    uint32_t ic = pVertex(c, n, {(uv.u0 + uv.u1) * 0.5f, uv.v1});
    Primitive& prim = pPrim();
    prim.indices.insert(prim.indices.end(), {ia, ib, ic});
}

// Points must be coplanar and form a convex outline, since the face is filled as a fan from the
// first point. Their order decides which way it faces.
void MeshBuilder::polygon(const std::vector<vec3>& pts, vec3 uAxis, vec3 vAxis) {
    if (pts.size() < 3) {
        return;
    }
    vec3 n(0);
    // Tries successive fan triangles until one has area, so points in line at the start don't
    // spoil the normal.
    for (size_t i = 1; i + 1 < pts.size() && glm::length(n) < 1e-9f; ++i) {
        n = glm::cross(pts[i] - pts[0], pts[i + 1] - pts[0]);
    }
    if (glm::length(n) < 1e-9f) {
        return;
    }
    n = glm::normalize(n);
    float umin = 1e9f, umax = -1e9f, vmin = 1e9f, vmax = -1e9f;
    for (const vec3& p : pts) {
        umin = std::min(umin, glm::dot(p, uAxis));
        umax = std::max(umax, glm::dot(p, uAxis));
        vmin = std::min(vmin, glm::dot(p, vAxis));
        vmax = std::max(vmax, glm::dot(p, vAxis));
    }
    std::vector<uint32_t> ids;
    for (const vec3& p : pts) {
        // Stretches the outline's extent along each axis over the current uv rectangle. If the
        // extent is zero, the middle is used instead of dividing by zero.
        float fu = umax > umin ? (glm::dot(p, uAxis) - umin) / (umax - umin) : 0.5f;
        float fv = vmax > vmin ? (glm::dot(p, vAxis) - vmin) / (vmax - vmin) : 0.5f;
        ids.push_back(pVertex(p, n, {uv.u0 + (uv.u1 - uv.u0) * fu, uv.v0 + (uv.v1 - uv.v0) * fv}));
    }
    Primitive& prim = pPrim();
    // Five points give the triangles 0-1-2, 0-2-3 and 0-3-4.
    for (size_t i = 1; i + 1 < ids.size(); ++i) {
        prim.indices.insert(prim.indices.end(), {ids[0], ids[i], ids[i + 1]});
    }
}

namespace {

// Orders a quad so its front faces along `outward`, keeping the picture upright.
void orient(vec3& a, vec3& b, vec3& c, vec3& d, vec3 outward) {
    vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, outward) < 0) {
        // Swapping within the top pair and the bottom pair reverses the winding but leaves the v
        // coordinates at their ends; a single swap would twist the quad.
        std::swap(a, b);
        std::swap(c, d);
    }
}

} // namespace

void MeshBuilder::box(vec3 center, vec3 size, const BoxCells& cells, quat rotation) {
    vec3 h = size * 0.5f;
    // Takes corner signs of -1 or 1 and rotates about the box's centre. The faces below list their
    // corners so the normals point outwards, with front at +z and right at +x.
    auto P = [&](float x, float y, float z) {
        return center + rotation * vec3(x * h.x, y * h.y, z * h.z);
    };
    quad(P(-1, 1, 1), P(1, 1, 1), P(1, 1, -1), P(-1, 1, -1), cells.top);
    quad(P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), P(-1, -1, 1), cells.bottom);
    quad(P(1, 1, 1), P(-1, 1, 1), P(-1, -1, 1), P(1, -1, 1), cells.front);
    quad(P(-1, 1, -1), P(1, 1, -1), P(1, -1, -1), P(-1, -1, -1), cells.back);
    quad(P(-1, 1, 1), P(-1, 1, -1), P(-1, -1, -1), P(-1, -1, 1), cells.left);
    quad(P(1, 1, -1), P(1, 1, 1), P(1, -1, 1), P(1, -1, -1), cells.right);
}

// The height comes from bottomSize.y, and topOffset.y shifts the top along z. A zero topSize makes
// a pyramid: quad drops the top and takes the side normals from their second triangles.
void MeshBuilder::taperedBox(vec3 center, vec3 bottomSize, vec2 topSize, vec2 topOffset,
                             const BoxCells& cells) {
    vec3 hb = bottomSize * 0.5f;
    vec2 ht = topSize * 0.5f;
    float y0 = center.y - hb.y, y1 = center.y + hb.y;
    auto B = [&](float x, float z) { return vec3(center.x + x * hb.x, y0, center.z + z * hb.z); };
    auto T = [&](float x, float z) {
        return vec3(center.x + topOffset.x + x * ht.x, y1, center.z + topOffset.y + z * ht.y);
    };
    quad(T(-1, 1), T(1, 1), T(1, -1), T(-1, -1), cells.top);
    quad(B(-1, -1), B(1, -1), B(1, 1), B(-1, 1), cells.bottom);
    quad(T(1, 1), T(-1, 1), B(-1, 1), B(1, 1), cells.front);
    quad(T(-1, -1), T(1, -1), B(1, -1), B(-1, -1), cells.back);
    quad(T(-1, 1), T(-1, -1), B(-1, -1), B(-1, 1), cells.left);
    quad(T(1, -1), T(1, 1), B(1, 1), B(1, -1), cells.right);
}

void MeshBuilder::cylinder(vec3 center, int axis, float radius, float length, int segments,
                           UvRect side, UvRect cap, float radiusEnd) {
    // A negative radiusEnd means a straight cylinder. Otherwise radius belongs to the end at -axis
    // and radiusEnd to the one at +axis; 0 there makes a cone.
    if (radiusEnd < 0) {
        radiusEnd = radius;
    }
    vec3 A(0), U(0), V(0);
    A[axis] = 1;
    U[(axis + 1) % 3] = 1;
    V[(axis + 2) % 3] = 1;
    vec3 top = center + A * (length * 0.5f), bottom = center - A * (length * 0.5f);
    std::vector<vec3> ringTop, ringBottom;
    const float twoPi = 6.28318530718f;
    for (int i = 0; i < segments; ++i) {
        // The half step turns flat sides, not corners, towards the U and V axes: four segments put
        // corners at 45, 135, 225 and 315 degrees.
        float a = twoPi * (i + 0.5f) / segments;
        vec3 dir = U * std::cos(a) + V * std::sin(a);
        ringTop.push_back(top + dir * radiusEnd);
        ringBottom.push_back(bottom + dir * radius);
    }
    for (int i = 0; i < segments; ++i) {
        int j = (i + 1) % segments;
        vec3 a = ringTop[i], b = ringTop[j], c = ringBottom[j], d = ringBottom[i];
        // The middle of this side, halfway between corners i + 0.5 and i + 1.5, serves as the
        // outward direction.
        float a0 = twoPi * (i + 1.0f) / segments;
        vec3 out = U * std::cos(a0) + V * std::sin(a0);
        orient(a, b, c, d, out);
        UvRect r = side;
        float f0 = static_cast<float>(i) / segments, f1 = static_cast<float>(i + 1) / segments;
        // Each side takes its own slice of the cell, so the picture wraps once around.
        r.u0 = side.u0 + (side.u1 - side.u0) * f0;
        r.u1 = side.u0 + (side.u1 - side.u0) * f1;
        quad(a, b, c, d, r);
    }
    // polygon reads the uv member, so the cap's cell is swapped in here and the caller's is
    // restored at the end.
    UvRect keep = uv;
    uv = cap;
    std::vector<vec3> t(ringTop), b(ringBottom);
    // Caps face out along the axis.
    vec3 nt = glm::cross(t[1] - t[0], t[2] - t[0]);
    // Reads the first three ring points, so at least three segments are needed. For a cone the
    // points coincide, and polygon drops that cap.
    if (glm::dot(nt, A) < 0) {
        std::reverse(t.begin(), t.end());
    }
    polygon(t, U, V);
    vec3 nb = glm::cross(b[1] - b[0], b[2] - b[0]);
    if (glm::dot(nb, -A) < 0) {
        std::reverse(b.begin(), b.end());
    }
    polygon(b, U, V);
    uv = keep;
}

// Each outline point holds z in x and y in y, and the outline is extruded from x0 to x1. It needs
// at least three points, and x0 should be below x1 for the end faces to point outwards.
void MeshBuilder::prism(const std::vector<vec2>& zy, float x0, float x1,
                        const std::vector<UvRect>& edgeCells, UvRect sideCell) {
    size_t n = zy.size();
    vec2 centroid(0);
    for (const vec2& p : zy) {
        centroid += p;
    }
    centroid /= static_cast<float>(n);
    for (size_t i = 0; i < n; ++i) {
        vec2 p = zy[i], q = zy[(i + 1) % n];
        vec3 a(x0, p.y, p.x), b(x1, p.y, p.x), c(x1, q.y, q.x), d(x0, q.y, q.x);
        // Outward is taken as the direction from the average point to the edge's middle. This
        // suits convex outlines; a deep notch could turn an edge the wrong way.
        vec2 mid = (p + q) * 0.5f - centroid;
        orient(a, b, c, d, vec3(0, mid.y, mid.x));
        // Edge cells repeat when there are fewer of them than edges.
        quad(a, b, c, d, edgeCells.empty() ? sideCell : edgeCells[i % edgeCells.size()]);
    }
    UvRect keep = uv;
    uv = sideCell;
    std::vector<vec3> right, left;
    for (const vec2& p : zy) {
        right.push_back(vec3(x1, p.y, p.x));
        left.push_back(vec3(x0, p.y, p.x));
    }
    if (glm::dot(glm::cross(right[1] - right[0], right[2] - right[0]), vec3(1, 0, 0)) < 0) {
        std::reverse(right.begin(), right.end());
    }
    polygon(right, vec3(0, 0, 1), vec3(0, -1, 0));
    if (glm::dot(glm::cross(left[1] - left[0], left[2] - left[0]), vec3(-1, 0, 0)) < 0) {
        std::reverse(left.begin(), left.end());
    }
    // u runs along -z here and +z on the other end, so the picture isn't mirrored when each is
    // seen from outside. v runs down in both.
    polygon(left, vec3(0, 0, -1), vec3(0, -1, 0));
    uv = keep;
}

void MeshBuilder::sphere(vec3 center, vec3 radii, int rings, int segments, UvRect r) {
    const float pi = 3.14159265358979f;
    auto P = [&](int ring, int seg) {
        float th = pi * ring / rings, ph = 2 * pi * seg / segments;
        return center + vec3(std::sin(th) * std::cos(ph) * radii.x, std::cos(th) * radii.y,
                             std::sin(th) * std::sin(ph) * radii.z);
    };
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            vec3 a = P(i, j), b = P(i, j + 1), c = P(i + 1, j + 1), d = P(i + 1, j);
            // The direction from the centre to the face's middle, used as outward for the winding.
            vec3 mid = (a + b + c + d) * 0.25f - center;
            // At the +y pole a and b coincide, so one triangle is enough. At the last ring c and d
            // meet instead.
            if (i == 0) {
                // A triangle at the pole.
                vec3 t0 = a, t1 = c, t2 = d;
                if (glm::dot(glm::cross(t1 - t0, t2 - t0), mid) < 0) {
                    std::swap(t1, t2);
                }
                UvRect keep = uv;
                uv = r;
                tri(t0, t1, t2);
                uv = keep;
                continue;
            }
            if (i == rings - 1) {
                vec3 t0 = a, t1 = b, t2 = c;
                if (glm::dot(glm::cross(t1 - t0, t2 - t0), mid) < 0) {
                    std::swap(t1, t2);
                }
                UvRect keep = uv;
                uv = r;
                tri(t0, t1, t2);
                uv = keep;
                continue;
            }
            orient(a, b, c, d, mid);
            // Each facet shows the whole cell r; the picture isn't wrapped around the sphere.
            quad(a, b, c, d, r);
        }
    }
}

// The builder keeps its faces, so later calls add to them and a second build contains the earlier
// ones too.
MeshData MeshBuilder::build(const std::string& name) const {
    return {name, pPrims};
}

bool MeshBuilder::empty() const {
    for (const Primitive& p : pPrims) {
        if (!p.indices.empty()) {
            return false;
        }
    }
    return true;
}

} // namespace gen
