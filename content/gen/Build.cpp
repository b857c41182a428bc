#include "Build.h"

#include "Output.h"
#include "Textures.h"

namespace gen {

void saveTemplate(Output& out, const std::string& resource, const Document& doc) {
    out.write(resource + ".glb", doc.encodeGlb());
}

int texturedMaterial(Document& doc, const std::string& name, const std::string& texName,
                     const std::string& shader, const std::string& slot, const std::string& blend) {
    for (size_t i = 0; i < doc.materials.size(); ++i) {
        if (doc.materials[i].name == name) {
            return static_cast<int>(i);
        }
    }
    GltfMaterial m;
    m.name = name;
    m.texture = doc.addTexture(texName, texturePng(texName));
    m.extras = Json::object();
    m.extras["shader"] = shader;
    // The picture goes in the slot the game sets at run time; the engine's
    // default for a glTF base colour texture is named explicitly.
    m.extras["textures"] = {{slot, texName}};
    if (blend != "Opaque") {
        m.extras["blend"] = blend;
        m.alphaMode = "BLEND";
    }
    return doc.addMaterial(m);
}

int worldMaterial(Document& doc) {
    return texturedMaterial(doc, "World_Material", "Textures/World_Texture");
}

Json vec3Json(vec3 v) {
    return Json::array({v.x, v.y, v.z});
}

Json particleFields(const ParticleDesc& p) {
    static const char* shapes[] = {"Point", "Sphere", "Hemisphere", "Cone", "Box"};
    int shape = 1;
    for (int i = 0; i < 5; ++i) {
        if (p.shape == shapes[i]) {
            shape = i;
        }
    }
    Json f = Json::object();
    // A burst is a short, dense emission: the engine's settings as registered
    // have no burst list, so it is a tenth of a second at a high rate.
    f["duration"] = p.burst > 0 ? 0.1f : p.duration;
    f["looping"] = p.looping;
    f["playOnAwake"] = p.playOnAwake;
    f["startLifetime"] = p.startLifetime;
    f["startSpeed"] = p.startSpeed;
    f["startSize"] = p.startSize;
    f["startVariation"] = p.startVariation;
    f["startColor"] = Json::array({p.startColor.x, p.startColor.y, p.startColor.z, p.startColor.w});
    f["gravityModifier"] = p.gravityModifier;
    f["maxParticles"] = p.maxParticles;
    f["emissionEnabled"] = true;
    f["rateOverTime"] = p.burst > 0 ? static_cast<float>(p.burst) * 10.0f : p.rateOverTime;
    f["shape"] = shape;
    f["shapeRadius"] = p.shapeRadius;
    f["coneAngle"] = p.coneAngle;
    f["boxSize"] = vec3Json(p.boxSize);
    if (!p.material.empty()) {
        f["materials"] = Json::array({p.material});
    }
    if (!p.sizeOverLifetime.empty()) {
        Json keys = Json::array();
        for (const auto& [t, k] : p.sizeOverLifetime) {
            keys.push_back(Json::array({t, k}));
        }
        f["sizeOverLifetime"] = keys;
    }
    if (!p.colorOverLifetime.empty()) {
        Json keys = Json::array();
        for (const auto& [t, c] : p.colorOverLifetime) {
            keys.push_back(Json::array({t, Json::array({c.x, c.y, c.z, c.w})}));
        }
        f["colorOverLifetime"] = keys;
    }
    return f;
}

} // namespace gen
