// Materials the game loads by name (.mat) and the physics materials
// (.physmat.json), in the engine's JSON forms.
#include "Content.h"
#include "Gltf.h"
#include "Output.h"

#include <string>

namespace gen {
namespace {

void material(Output& out, const std::string& name, const std::string& shader,
              const std::string& blend, const std::string& slot, const std::string& texture,
              Json color = nullptr, Json scale = nullptr) {
    Json j = Json::object();
    j["shader"] = shader;
    j["blend"] = blend;
    if (!color.is_null()) {
        j["colors"] = {{"_BaseColor", color}};
    }
    if (!texture.empty()) {
        Json t = {{"texture", texture}};
        if (!scale.is_null()) {
            t["scale"] = scale;
        }
        j["textures"] = {{slot, t}};
    }
    out.write(name + ".mat", j.dump(2) + "\n");
}

void physics(Output& out, const std::string& name, float dynamicFriction, float staticFriction,
             float bounciness, const std::string& frictionCombine = "Average",
             const std::string& bounceCombine = "Average") {
    Json j = {{"dynamicFriction", dynamicFriction},
              {"staticFriction", staticFriction},
              {"bounciness", bounciness},
              {"frictionCombine", frictionCombine},
              {"bounceCombine", bounceCombine}};
    out.write(name + ".physmat.json", j.dump(2) + "\n");
}

} // namespace

void generateMaterials(Output& out) {
    // Traffic: every type samples one atlas, so the damage stages (copies with
    // another picture) fit every body.
    material(out, "Materials/Traffic_Material", "Lit", "Opaque", "_MainTex",
             "Textures/Traffic_Texture");
    material(out, "Traffic_Material", "Lit", "Opaque", "_MainTex", "Textures/Traffic_Texture");
    // The fading shell: the colour's alpha is driven down by the game.
    material(out, "TrafficFade_Material", "Lit", "Alpha", "_MainTex",
             "Textures/CarExploded_Texture", Json::array({0.59, 0.59, 0.59, 1.0}));
    material(out, "Materials/PickUpsCoin_Material", "Unlit", "Alpha", "_MainTex",
             "Textures/CoinFrame1_Texture");
    material(out, "Materials/TrailMaterial", "Unlit", "Alpha", "_MainTex", "Textures/Trail_Texture",
             Json::array({1.0, 1.0, 1.0, 0.8}));
    material(out, "Materials/Skidmarks_Material", "Unlit", "Alpha", "_MainTex", "",
             Json::array({0.08, 0.08, 0.08, 0.7}));
    material(out, "Materials/Street_Material", "Lit", "Opaque", "_MainTex",
             "Textures/Road_Texture");

    // Particle sprites: fire and flashes add light, smoke and debris cover.
    const std::pair<const char*, const char*> particles[] = {
        {"Smoke", "Alpha"},    {"Dust", "Alpha"},     {"Fire", "Additive"}, {"Flash", "Additive"},
        {"Spark", "Additive"}, {"Star", "Additive"},  {"Ring", "Alpha"},    {"Debris", "Alpha"},
        {"Glass", "Alpha"},    {"Splinter", "Alpha"}, {"Leaf", "Alpha"},
    };
    for (const auto& [kind, blend] : particles) {
        material(out, std::string("Materials/Particles/") + kind + "_Material", "Unlit", blend,
                 "_MainTex", std::string("Textures/Particles/") + kind + "_Texture");
    }

    // Surfaces. The track surface is what the street and walls get; the car
    // sets its own collider's values itself.
    physics(out, "Physic/Track_PhysicsMaterial", 0.6f, 0.6f, 0.0f);
    physics(out, "Physic/Traffic_PhysicsMaterial", 0.45f, 0.45f, 0.15f);
    physics(out, "Misc/SmallDebrisMaterial", 0.5f, 0.5f, 0.25f);
}

} // namespace gen
