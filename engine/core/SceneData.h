// Object trees described as data (JSON): scenes ("*.scene.json") and
// templates ("*.prefab.json"). Each object: name, layer, active, position,
// rotation (Euler degrees or a quaternion), scale, components (by registered
// class name with their fields) and children.
#pragma once

#include "engine/core/Field.h"

#include <memory>
#include <string>

namespace engine {

class Object;
class Runtime;

// Builds one object tree into the scene (awake when the build ends).
Object* buildObject(Runtime& runtime, const FieldValue& description);
// Builds one object tree as a template, outside the scene.
std::unique_ptr<Object> buildTemplate(Runtime& runtime, const FieldValue& description);
// Builds every object of a scene description ({"objects": [...]}).
void buildScene(Runtime& runtime, const FieldValue& description);

// Registers the loaders for text assets (".txt"), data templates (".prefab.json")
// and makes every "Scenes/<name>.scene.json" under the asset roots loadable by name.
void registerCoreLoaders(Runtime& runtime);

} // namespace engine
