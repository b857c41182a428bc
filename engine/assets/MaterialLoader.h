// Materials as small JSON files (".mat"):
//   {"shader": "Lit"|"Body"|"Unlit", "blend": "Opaque"|"Alpha"|"Additive",
//    "doubleSided": false, "colors": {"_BaseColor": [r, g, b, a]}, "numbers": {"_X": 0.5},
//    "textures": {"_MainTex": {"texture": "Textures/X", "scale": [1, 1], "offset": [0, 0]}}}
// Colours are display colours, as everywhere in the data.
#pragma once

#include "engine/core/Resources.h"

#include <memory>
#include <string>

namespace engine {

class Material;

// Reads one .mat file; textures it names load through `resources`. Throws
// std::runtime_error (or the JSON library's error) when the file is unreadable.
std::shared_ptr<Material> loadMaterialFile(Resources& resources, const std::string& file,
                                           const std::string& name);
// Registers the Material loader for ".mat" (a bad file logs an error and loads nothing).
void registerMaterialLoader(Resources& resources);

} // namespace engine
