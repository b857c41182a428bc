// Skidmarks: the track's one mesh of tyre marks. The vehicle adds a section
// per skidding wheel and frame; the mesh is rebuilt after every frame in which
// a section was added. A fixed ring of sections: the oldest marks vanish when
// it wraps, nothing fades. Not the fading ribbons (TrailScript).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <memory>
#include <vector>

namespace engine {
struct Mesh;
}

// One skid-mark section.
struct markSection {
    engine::Vec3 pos{0};
    engine::Vec3 normal{0};
    engine::Vec4 tangent{0};
    engine::Vec3 posl{0};
    engine::Vec3 posr{0};
    float intensity = 0.0f; // opacity 0..1
    int lastIndex = 0;      // running number of the previous section of the mark, -1 = starts it
};

class Skidmarks : public engine::Behaviour {
    ENGINE_COMPONENT(Skidmarks)
public:
    Skidmarks() = default;
    Skidmarks(const Skidmarks& other);

    int maxMarks = 1024;        // sections in the ring
    float markWidth = 0.275f;   // m; the vehicle sets its wheel width before each section
    float groundOffset = 0.02f; // m above the ground along the normal
    int numMarks = 0;           // running number of sections added so far
    std::vector<markSection> skidmarks;
    bool updated = false;

    // Adds a section and returns its running number; -1 when nothing was
    // added (negative intensity). Pass the returned number back as
    // lastIndex for the next section of the same mark, or -1 to start a mark.
    int AddSkidMark(engine::Vec3 pos, engine::Vec3 normal, float intensity, int lastIndex);

    // The mesh the marks are built into.
    const std::shared_ptr<engine::Mesh>& mesh() const { return pMesh; }
    // Rebuilds the mesh now when a section was added (the after-frame step).
    void RebuildMesh();

    void awake() override;
    void lateUpdate() override;

private:
    void pEnsureRing();
    std::shared_ptr<engine::Mesh> pMesh;
};
