// Shared pieces for the template generators: materials that embed the named
// textures, component descriptions in node extras, and writing a document.
#pragma once

#include "Atlas.h"
#include "Gltf.h"

#include <string>
#include <utility>
#include <vector>

namespace gen {

class Output;

// Writes `doc` as assets/<resource>.glb.
void saveTemplate(Output& out, const std::string& resource, const Document& doc);

// A material whose main picture is the named texture, embedded in the file.
// `slot` is the engine slot the picture goes in ("_BaseMap" or "_MainTex").
int texturedMaterial(Document& doc, const std::string& name, const std::string& texture,
                     const std::string& shader = "Lit", const std::string& slot = "_MainTex",
                     const std::string& blend = "Opaque");
// The world atlas material shared by props and buildings.
int worldMaterial(Document& doc);

// Particle system settings; fields follow the engine's ParticleSystem.
struct ParticleDesc {
    float duration = 1;
    bool looping = false;
    bool playOnAwake = true;
    float startLifetime = 1;
    float startSpeed = 5;
    float startSize = 1;
    float startVariation = 0.3f;
    vec4 startColor{1, 1, 1, 1};
    float gravityModifier = 0;
    int maxParticles = 200;
    float rateOverTime = 0;
    int burst = 0; // > 0: this many particles in the first tenth of a second, then none
    std::string shape = "Sphere"; // Point, Sphere, Hemisphere, Cone, Box
    float shapeRadius = 0.5f;
    float coneAngle = 25;
    vec3 boxSize{1, 1, 1};
    std::string material; // resource name, e.g. "Materials/Particles/Smoke_Material"
    // Over the particle's life (0..1): size multipliers and colour multipliers;
    // empty means constant.
    std::vector<std::pair<float, float>> sizeOverLifetime;
    std::vector<std::pair<float, vec4>> colorOverLifetime;
};
Json particleFields(const ParticleDesc& p);

Json vec3Json(vec3 v);

} // namespace gen
