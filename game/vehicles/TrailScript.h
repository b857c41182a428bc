// TrailScript: a fading ribbon behind a moving object (the light trails of the
// Mustang's "American" paint job). A fixed ring of sections; a section is
// added whenever the followed object has moved half a metre, and every
// unpaused frame the sections fade a little and the mesh is rebuilt.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

#include <memory>
#include <vector>

namespace engine {
class Object;
class Material;
struct Mesh;
} // namespace engine

// One trail section.
struct TrailSection {
    engine::Vec3 pos{0};
    engine::Vec3 normal{0};
    engine::Vec4 tangent{0};
    engine::Vec3 posl{0};
    engine::Vec3 posr{0};
    float intensity = 1.0f;
    float colorMod = 1.0f; // colour cycle 0..1
    int lastIndex = -1;
};

class TrailScript : public engine::Behaviour {
    ENGINE_COMPONENT(TrailScript)
public:
    TrailScript() = default;
    TrailScript(const TrailScript& other);

    int maxSections = 128;
    float markWidth = 0.5f; // m
    std::shared_ptr<engine::Material> material;
    engine::Handle<engine::Object> followGO;
    bool generatingTrail = true;
    int curNextNumSection = 0;
    TrailSection* curSection = nullptr; // the last section added, in the ring
    std::vector<TrailSection> trailSections;
    bool updated = false;

    // A new object aGO's name + "Trail" whose trail follows aGO, drawn with
    // "Materials/TrailMaterial".
    static TrailScript* AddTrail(engine::Object* aGO);
    void AddSection(engine::Vec3 pos, engine::Vec3 normal, float intensity);
    // Fades the sections and rebuilds the mesh now (the after-frame step).
    void RebuildMesh();
    const std::shared_ptr<engine::Mesh>& mesh() const { return pMesh; }

    void start() override;
    void update() override;
    void lateUpdate() override;

private:
    std::shared_ptr<engine::Mesh> pMesh;
};
