// What draws an object: a mesh renderer (the object's MeshHolder mesh with one
// material per sub-mesh) or a particle system. Both count as "a renderer".
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"

#include <memory>
#include <vector>

namespace engine {

struct Mesh;

class Renderer : public Component {
public:
    Renderer() = default;
    Renderer(const Renderer& other);
    ~Renderer() override;

    std::vector<std::shared_ptr<Material>> materials;

    // The first material (what many renderers share).
    std::shared_ptr<Material> sharedMaterial() const;
    void setSharedMaterial(std::shared_ptr<Material> m);
    // A copy of the shared material made on the first call, returned again after;
    // from then on it is also the shared material.
    std::shared_ptr<Material> ownMaterial();
    // Uses m as this renderer's own material, as is.
    void setOwnMaterial(std::shared_ptr<Material> m);
    // Own copies of every material slot.
    std::vector<std::shared_ptr<Material>> ownMaterials();

    // World-space box.
    virtual Bounds bounds() const = 0;

    void onLiveChanged(bool live) override;

private:
    std::vector<bool> pOwned;
};

class MeshRenderer : public Renderer {
    ENGINE_COMPONENT(MeshRenderer)
public:
    // The box around the 8 corners of the mesh's local bounds, transformed.
    Bounds bounds() const override;
    // The object's mesh (from its MeshHolder), or null.
    std::shared_ptr<Mesh> mesh() const;

    static void registerType();
};

} // namespace engine
