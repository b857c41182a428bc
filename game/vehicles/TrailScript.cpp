/*
 * Lays a ribbon of quads behind a followed object and fades it out. AddTrail sets up a separate
 * object for the ribbon, start builds the ring and the first section, and update adds further
 * sections as the followed object moves and raises updated. lateUpdate calls RebuildMesh, which
 * ages the sections as well as drawing them, so one call to it is one step of the fade. The ring
 * and its running numbers work as in Skidmarks.
 */
#include "game/vehicles/TrailScript.h"

#include "game/vehicles/RibbonEdges.h"

#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"

using engine::Vec3;

// Running state is left out on purpose: a copied curSection would point into the other trail's
// ring.
TrailScript::TrailScript(const TrailScript& other)
    : engine::Behaviour(other), maxSections(other.maxSections), markWidth(other.markWidth),
      material(other.material), followGO(other.followGO), generatingTrail(other.generatingTrail) {}

// aGO must not be null. The material is loaded before the object is created, so a missing one
// throws without leaving an empty holder in the scene. The holder is not parented to aGO: sections
// store world positions, and a moving holder would drag the whole ribbon along.
TrailScript* TrailScript::AddTrail(engine::Object* aGO) {
    engine::Runtime& rt = aGO->runtime();
    auto material = rt.resources().load<engine::Material>("Materials/TrailMaterial");
    if (!material) {
        throw GameError("Material not found: Materials/TrailMaterial");
    }
    engine::Object* holder = rt.createObject(aGO->name() + "Trail");
    auto* trail = holder->add<TrailScript>();
    trail->followGO = aGO;
    trail->material = material;
    return trail;
}

void TrailScript::start() {
    if (maxSections < 1) {
        maxSections = 1;
    }
    // The ring must not be resized after this, because curSection points into it and slots are
    // taken by % maxSections.
    trailSections.assign(static_cast<size_t>(maxSections), TrailSection{});
    auto* holder = object().get<engine::MeshHolder>();
    if (!holder) {
        holder = object().add<engine::MeshHolder>();
    }
    if (!holder->mesh) {
        holder->mesh = std::make_shared<engine::Mesh>();
        holder->mesh->name = object().name();
    }
    pMesh = holder->mesh;
    auto* renderer = object().get<engine::MeshRenderer>();
    if (!renderer) {
        renderer = object().add<engine::MeshRenderer>();
    }
    if (material) {
        renderer->setSharedMaterial(material);
    }
    pMesh->positions.reserve(static_cast<size_t>(maxSections) * 4);
    pMesh->normals.reserve(static_cast<size_t>(maxSections) * 4);
    pMesh->tangents.reserve(static_cast<size_t>(maxSections) * 4);
    pMesh->colors.reserve(static_cast<size_t>(maxSections) * 4);
    pMesh->uvs.reserve(static_cast<size_t>(maxSections) * 4);
    pMesh->triangles.reserve(static_cast<size_t>(maxSections) * 6);
    // This first section gives update a position to measure from. Without a followed object here
    // curSection stays null, and update adds nothing until AddSection has been called some other
    // way.
    if (engine::Object* follow = followGO.get()) {
        AddSection(follow->transform().position(), follow->transform().up(), 1);
    }
}

void TrailScript::AddSection(Vec3 pos, Vec3 normal, float intensity) {
    if (trailSections.empty()) {
        return;
    }
    // The very first section has nothing to link to; later ones link to the number just before
    // theirs.
    const int lastIndex = curSection ? curNextNumSection - 1 : -1;
    TrailSection& cur = trailSections[static_cast<size_t>(curNextNumSection % maxSections)];
    cur.intensity = std::min(intensity, 1.0f);
    cur.normal = normal;
    cur.pos = pos;
    cur.colorMod = 0;
    cur.lastIndex = lastIndex;
    if (lastIndex != -1) {
        TrailSection& prev = trailSections[static_cast<size_t>(lastIndex % maxSections)];
        LinkRibbonSection(cur, prev, markWidth);
    }
    curSection = &cur;
    ++curNextNumSection;
}

void TrailScript::update() {
    // Returning before updated is set also stops RebuildMesh, so the fade stands still during a
    // pause.
    if (Data::pause) {
        return;
    }
    engine::Object* follow = followGO.get();
    // Compares squared lengths to save a root: 0.25 is half a metre squared.
    if (follow && generatingTrail && curSection &&
        engine::sqrLength(follow->transform().position() - curSection->pos) > 0.25f) {
        AddSection(follow->transform().position(), follow->transform().up(), 1);
    }
    // Set even when no section was added, since the existing ones still have to fade.
    updated = true;
}

void TrailScript::RebuildMesh() {
    if (!updated || !pMesh) {
        return;
    }
    updated = false;
    engine::Mesh& m = *pMesh;
    m.clear();
    uint32_t k = 0;
    const int count = curNextNumSection;
    for (int i = 0; i < count && i < maxSections; ++i) {
        TrailSection& c = trailSections[static_cast<size_t>(i)];
        // With 130 sections added and room for 128, numbers 0 and 1 are overwritten; a lastIndex
        // up to 2 is skipped, 2 being the oldest still held.
        if (c.lastIndex == -1 || c.lastIndex <= count - maxSections) {
            continue;
        }
        // The step is per rebuild, not per second. From 1 a section takes about 67 rebuilds to run
        // out, roughly 1.1 s at 60 frames a second.
        c.intensity = std::clamp(c.intensity - 0.015f, 0.0f, 1.0f);
        c.colorMod += 0.025f;
        if (c.colorMod > 1) {
            c.colorMod = 0;
        }
        const TrailSection& p = trailSections[static_cast<size_t>(c.lastIndex % maxSections)];
        m.positions.insert(m.positions.end(), {p.posl, p.posr, c.posl, c.posr});
        m.normals.insert(m.normals.end(), {p.normal, p.normal, c.normal, c.normal});
        m.tangents.insert(m.tangents.end(), {p.tangent, p.tangent, c.tangent, c.tangent});
        // Doubling keeps the alpha at 1 or more until the intensity falls below 0.5, so a section
        // holds for 33 rebuilds and then fades.
        const engine::Color pc(1, 1, 1, 2 * p.intensity), cc(1, 1, 1, 2 * c.intensity);
        m.colors.insert(m.colors.end(), {pc, pc, cc, cc});
        m.uvs.insert(m.uvs.end(), {engine::Vec2(0, 0), engine::Vec2(1, 0), engine::Vec2(0, 1),
                                   engine::Vec2(1, 1)});
        const uint32_t b = 4 * k;
        m.triangles.insert(m.triangles.end(), {b, b + 2, b + 1, b + 2, b + 3, b + 1});
        ++k;
        // A spent section is unlinked, so later rebuilds skip it until its slot is filled again.
        if (c.intensity < 0.01f) {
            c.lastIndex = -1;
        }
    }
    m.recalculateBounds();
    m.markChanged();
}

void TrailScript::lateUpdate() {
    RebuildMesh();
}
