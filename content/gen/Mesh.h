// Low-poly mesh building in the engine's space (left-handed, Y up, +Z forward,
// metres). Faces are wound clockwise as seen from outside, as the engine draws
// them; the glTF writer converts. Every face samples one cell of a texture
// atlas, mapped across the face, so a whole model shares one picture.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace gen {

using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;

struct Vertex {
    vec3 position;
    vec3 normal;
    vec2 uv; // glTF convention: (0, 0) is the top-left of the picture
    vec4 color{1, 1, 1, 1};
};

struct Primitive {
    int material = 0; // index into the document's materials
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices; // triangles, clockwise from the front
};

struct MeshData {
    std::string name;
    std::vector<Primitive> primitives;

    bool empty() const;
    // Local bounds of every vertex.
    void bounds(vec3& lo, vec3& hi) const;
};

// A rectangle of texture space: (u0, v0) top-left to (u1, v1) bottom-right.
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// A grid atlas: `grid` x `grid` cells, each inset a little so mipmaps do not
// bleed between neighbours.
UvRect atlasCell(int index, int grid, int sizePixels);

// Euler angles in degrees as the engine composes them: about Z, then X, then Y.
quat euler(float x, float y, float z);

class MeshBuilder {
public:
    // Positions given to the builder are relative to this point (a node's pivot).
    vec3 origin{0};
    UvRect uv;
    vec4 color{1, 1, 1, 1};

    void setMaterial(int material);
    // a, b, c, d clockwise seen from the front; the uv rect spans the quad
    // (a top-left, b top-right, c bottom-right, d bottom-left).
    void quad(vec3 a, vec3 b, vec3 c, vec3 d);
    void quad(vec3 a, vec3 b, vec3 c, vec3 d, UvRect r);
    void tri(vec3 a, vec3 b, vec3 c);
    // A convex polygon, clockwise from the front; planar uv by its bounds.
    void polygon(const std::vector<vec3>& pts, vec3 uAxis, vec3 vAxis);

    // Faces of a box: +Y, -Y, +Z, -Z, -X, +X.
    struct BoxCells {
        UvRect top, bottom, front, back, left, right;
        static BoxCells all(UvRect r) { return {r, r, r, r, r, r}; }
    };
    void box(vec3 center, vec3 size, const BoxCells& cells, quat rotation = quat(1, 0, 0, 0));
    void box(vec3 center, vec3 size, UvRect r, quat rotation = quat(1, 0, 0, 0)) {
        box(center, size, BoxCells::all(r), rotation);
    }
    // A box whose top is smaller than its bottom (a roof, a hedge top, a ramp block).
    void taperedBox(vec3 center, vec3 bottomSize, vec2 topSize, vec2 topOffset,
                    const BoxCells& cells);
    // A cylinder along `axis` (0 x, 1 y, 2 z); caps get `cap`, the side `side`.
    void cylinder(vec3 center, int axis, float radius, float length, int segments, UvRect side,
                  UvRect cap, float radiusEnd = -1);
    // A profile in the (z, y) plane extruded along x from x0 to x1: the
    // classic car-side silhouette. Profile points go round clockwise as seen
    // from +x; edge i runs from point i to i + 1 and gets edgeCells[i].
    void prism(const std::vector<vec2>& profileZY, float x0, float x1,
               const std::vector<UvRect>& edgeCells, UvRect sideCell);
    // A sphere-ish blob (a low-poly ball) for clouds, bushes and balls.
    void sphere(vec3 center, vec3 radii, int rings, int segments, UvRect r);

    MeshData build(const std::string& name) const;
    bool empty() const;

private:
    Primitive& pPrim();
    uint32_t pVertex(vec3 p, vec3 n, vec2 uv);
    std::vector<Primitive> pPrims;
    int pMaterial = 0;
};

} // namespace gen
