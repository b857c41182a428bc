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
//
// Files come from modders, so the reader trusts nothing in them: every accessor is checked
// against its buffer before anything is allocated, one file may ask for at most
// kGltfMemoryBudget bytes in all, JSON nesting is limited before it is parsed, and external
// files (buffers, images) are read only from inside the asset roots or the file's own folder.
// A root node with its own rotation or scale (an exporter's axis fix) moves onto a new child,
// so the template's root is plain and the game's heading and forward apply to it.
#pragma once

#include "engine/core/Resources.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Runtime;

// Bytes one file may make the game hold: its buffers, images and the vertex data read.
inline constexpr uint64_t kGltfMemoryBudget = 256ull << 20;
// Deepest nesting of JSON arrays and objects a file may have.
inline constexpr int kGltfMaxJsonDepth = 64;

// Throws std::runtime_error when the file cannot be read.
std::shared_ptr<Template> loadGltfTemplate(Runtime& runtime, const std::string& file,
                                           const std::string& name);
// The same from bytes in memory; external files are looked up in baseDir (none when empty)
// and must lie inside it or the runtime's asset roots.
std::shared_ptr<Template> loadGltfTemplateFromMemory(Runtime& runtime, const uint8_t* data,
                                                     size_t size, bool binary,
                                                     const std::string& baseDir,
                                                     const std::string& name);
// Registers the Template loader for ".glb" and ".gltf" with the runtime's resources.
void registerGltfLoaders(Runtime& runtime);

} // namespace engine
