// Meshes as plain CPU data, shared by physics (colliders fitted to a mesh) and
// the renderer (which uploads them). MeshHolder puts one on an object.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct Mesh {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;       // empty or one per position
    std::vector<Vec4> tangents;      // xyz and handedness w; empty or one per position
    std::vector<Color> colors;       // empty or one per position
    std::vector<Vec2> uvs;           // empty or one per position
    std::vector<uint32_t> triangles; // three indices a triangle, clockwise seen from the front
    // Triangle ranges per material slot: {first index, index count}. Empty: one slot.
    std::vector<std::pair<uint32_t, uint32_t>> submeshes;
    Bounds bounds; // local
    // Bumped by every change; the renderer re-uploads when it differs.
    uint64_t version = 1;

    void recalculateBounds();
    void recalculateNormals();
    void clear();
    void markChanged() { ++version; }
    size_t triangleCount() const { return triangles.size() / 3; }

    static std::shared_ptr<Mesh> box(Vec3 size);
    static std::shared_ptr<Mesh> sphere(float radius, int segments = 16, int rings = 12);
    static std::shared_ptr<Mesh> quad(Vec2 size); // in the XY plane, facing -Z
};

// The mesh of an object (unique per object).
class MeshHolder : public Component {
    ENGINE_COMPONENT(MeshHolder)
public:
    std::shared_ptr<Mesh> mesh;
    bool isUnique() const override { return true; }
};

} // namespace engine
