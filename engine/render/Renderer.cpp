/*
 * Manages the material slots of renderers and the shared list of live ones, which a renderer
 * leaves when it is destroyed. A slot starts out shared; pOwned marks the slots that already hold
 * a private copy, so that a material is copied once and later calls return the same copy. The mesh
 * renderer looks up its mesh in the object's MeshHolder at each call and computes its world box
 * from it.
 */
#include "engine/render/Renderer.h"

#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/render/internal/LiveList.h"

namespace engine {

// A copy shares the original's materials; its own copy is made on its own first use.
Renderer::Renderer(const Renderer& other) : Component(other), materials(other.materials) {}

Renderer::~Renderer() {
    liveRenderers().remove(this);
}

void Renderer::onLiveChanged(bool live) {
    liveRenderers().set(this, live);
}

LiveList<Renderer>& liveRenderers() {
    static LiveList<Renderer> list;
    return list;
}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return materials.empty() ? nullptr : materials.front();
}

void Renderer::setSharedMaterial(std::shared_ptr<Material> m) {
    if (materials.empty()) {
        materials.push_back(std::move(m));
    } else {
        materials.front() = std::move(m);
    }
    // The new material may be in use elsewhere, so the slot loses its mark and the next
    // ownMaterial() copies it first.
    if (!pOwned.empty()) {
        pOwned.front() = false;
    }
}

std::shared_ptr<Material> Renderer::ownMaterial() {
    return ownMaterials().front();
}

void Renderer::setOwnMaterial(std::shared_ptr<Material> m) {
    setSharedMaterial(std::move(m));
    pOwned.resize(materials.size(), false);
    pOwned.front() = true;
}

std::vector<std::shared_ptr<Material>> Renderer::ownMaterials() {
    if (materials.empty()) {
        materials.push_back(std::make_shared<Material>("Default"));
    }
    // materials is public and may have grown since the last call; added slots count as shared.
    pOwned.resize(materials.size(), false);
    for (size_t i = 0; i < materials.size(); ++i) {
        if (!pOwned[i]) {
            auto copy = materials[i] ? std::make_shared<Material>(*materials[i])
                                     : std::make_shared<Material>("Default");
            copy->name += " (Instance)";
            materials[i] = std::move(copy);
            pOwned[i] = true;
        }
    }
    return materials;
}

std::shared_ptr<Mesh> MeshRenderer::mesh() const {
    MeshHolder* holder = object().get<MeshHolder>();
    return holder ? holder->mesh : nullptr;
}

Bounds MeshRenderer::bounds() const {
    std::shared_ptr<Mesh> m = mesh();
    Vec3 p = transform().position();
    if (!m) {
        return Bounds(p, Vec3(0));
    }
    Mat4 world = transform().localToWorld();
    Vec3 lo = m->bounds.min(), hi = m->bounds.max();
    Bounds out;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick the x, y and z side: i = 5 gives (hi.x, lo.y, hi.z).
        Vec3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        Vec3 w = Vec3(world * Vec4(corner, 1));
        // The box starts at the first corner, so it holds no point besides the corners' own box.
        if (i == 0) {
            out = Bounds(w, Vec3(0));
        } else {
            out.encapsulate(w);
        }
    }
    return out;
}

void MeshRenderer::registerType() {
    Registry::instance().add<Renderer>("Renderer").field("materials", &Renderer::materials);
    Registry::instance().add<MeshRenderer>("MeshRenderer").base("Renderer");
}

} // namespace engine
