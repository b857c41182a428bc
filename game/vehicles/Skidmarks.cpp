/*
 * Turns skid sections into one mesh of flat quads. AddSkidMark writes a section into the ring slot
 * given by its running number, links it to the section before it and raises updated; lateUpdate
 * then has RebuildMesh walk the ring and lay a quad between linked sections. Sections refer to
 * each other by running number, not by slot, which is how the rebuild can tell that a predecessor
 * has been overwritten.
 */
#include "game/vehicles/Skidmarks.h"

#include "game/vehicles/RibbonEdges.h"

#include "engine/core/Mesh.h"
#include "engine/core/Object.h"

using engine::Vec3;

// Copies the settings only. The ring, the count and the mesh pointer start empty, and pEnsureRing
// sets them up for the new object.
Skidmarks::Skidmarks(const Skidmarks& other)
    : engine::Behaviour(other), maxMarks(other.maxMarks), markWidth(other.markWidth),
      groundOffset(other.groundOffset) {}

void Skidmarks::pEnsureRing() {
    // Slots are found by % maxMarks, so a zero here would divide by zero.
    if (maxMarks < 1) {
        maxMarks = 1;
    }
    if (static_cast<int>(skidmarks.size()) != maxMarks) {
        skidmarks.assign(static_cast<size_t>(maxMarks), markSection{});
    }
    if (!pMesh) {
        auto* holder = object().get<engine::MeshHolder>();
        if (!holder) {
            holder = object().add<engine::MeshHolder>();
        }
        if (!holder->mesh) {
            holder->mesh = std::make_shared<engine::Mesh>();
            holder->mesh->name = "Skidmarks";
        }
        pMesh = holder->mesh;
        // Room for every quad up front: adding marks never allocates.
        pMesh->positions.reserve(static_cast<size_t>(maxMarks) * 4);
        pMesh->normals.reserve(static_cast<size_t>(maxMarks) * 4);
        pMesh->tangents.reserve(static_cast<size_t>(maxMarks) * 4);
        pMesh->colors.reserve(static_cast<size_t>(maxMarks) * 4);
        pMesh->uvs.reserve(static_cast<size_t>(maxMarks) * 4);
        pMesh->triangles.reserve(static_cast<size_t>(maxMarks) * 6);
    }
}

void Skidmarks::awake() {
    pEnsureRing();
}

int Skidmarks::AddSkidMark(Vec3 pos, Vec3 normal, float intensity, int lastIndex) {
    pEnsureRing();
    intensity = std::min(intensity, 1.0f);
    // Zero intensity is still added. A negative one leaves the ring untouched, and handing the
    // returned -1 back as lastIndex starts a new mark.
    if (intensity < 0) {
        return -1;
    }
    // With maxMarks at 1024, section number 1030 overwrites slot 6.
    markSection& cur = skidmarks[static_cast<size_t>(numMarks % maxMarks)];
    cur.intensity = intensity;
    cur.normal = normal;
    cur.pos = pos + normal * groundOffset;
    cur.lastIndex = lastIndex;
    if (lastIndex != -1) {
        markSection& prev = skidmarks[static_cast<size_t>(lastIndex % maxMarks)];
        LinkRibbonSection(cur, prev, markWidth);
    }
    updated = true;
    return numMarks++;
}

void Skidmarks::RebuildMesh() {
    if (!updated) {
        return;
    }
    updated = false;
    pEnsureRing();
    engine::Mesh& m = *pMesh;
    m.clear();
    uint32_t k = 0;
    for (int i = 0; i < numMarks && i < maxMarks; ++i) {
        const markSection& c = skidmarks[static_cast<size_t>(i)];
        // With 1030 sections added and room for 1024, numbers 0 to 5 are gone, and linking to them
        // would stretch a quad to an unrelated mark. The test also drops a link to 6, the oldest
        // one still held.
        if (c.lastIndex == -1 || c.lastIndex <= numMarks - maxMarks) {
            continue;
        }
        const markSection& p = skidmarks[static_cast<size_t>(c.lastIndex % maxMarks)];
        m.positions.insert(m.positions.end(), {p.posl, p.posr, c.posl, c.posr});
        m.normals.insert(m.normals.end(), {p.normal, p.normal, c.normal, c.normal});
        m.tangents.insert(m.tangents.end(), {p.tangent, p.tangent, c.tangent, c.tangent});
        const engine::Color pc(0, 0, 0, p.intensity), cc(0, 0, 0, c.intensity);
        m.colors.insert(m.colors.end(), {pc, pc, cc, cc});
        m.uvs.insert(m.uvs.end(), {engine::Vec2(0, 0), engine::Vec2(1, 0), engine::Vec2(0, 1),
                                   engine::Vec2(1, 1)});
        // k counts the quads written, not the slots, since skipped sections leave no vertices
        // behind.
        const uint32_t b = 4 * k;
        m.triangles.insert(m.triangles.end(), {b, b + 2, b + 1, b + 2, b + 3, b + 1});
        ++k;
    }
    m.recalculateBounds();
    m.markChanged();
}

void Skidmarks::lateUpdate() {
    RebuildMesh();
}
