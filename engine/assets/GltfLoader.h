// Templates from glTF 2.0 files (.glb, .gltf): the node tree with names and
// transforms, meshes, materials, textures and animation clips, and engine or
// game components described in each node's extras:
//   {"layer": "Car", "active": false,
//    "components": [{"type": "BoxCollider", "fields": {"size": [1, 2, 4], "isTrigger": true}}]}
// Material extras may set {"shader": "Body", "blend": "Alpha", "textures": {"_Damage":
// "Textures/X"}, "scale": {"_MainTex": [4, 4]}, "offset": {...}, "colors": {...}, "numbers":
// {...}}; animation extras may set {"wrapMode": "Loop"}. glTF is right-handed with
// counter-clockwise faces; the import mirrors X and reverses the winding, so a file from a
// modelling tool comes in the right way.
#pragma once

#include "engine/core/Resources.h"

#include <memory>
#include <string>

namespace engine {

class Runtime;

// Throws std::runtime_error when the file cannot be read.
std::shared_ptr<Template> loadGltfTemplate(Runtime& runtime, const std::string& file,
                                           const std::string& name);
// Registers the Template loader for ".glb" and ".gltf" with the runtime's resources.
void registerGltfLoaders(Runtime& runtime);

} // namespace engine
