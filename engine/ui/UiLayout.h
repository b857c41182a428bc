// Interface layouts as data: one JSON file per panel in the content tree
// (Data/Layouts/<Panel>.json) describes its element tree: names, anchors,
// sizes, pictures, texts (or localisation keys), buttons, text fields and
// tweens. The game finds its elements by name, so a modder can move, resize
// or recolour them without touching code. See content/data/Layouts/README.md.
#pragma once

#include <string>

namespace engine {

class Object;
class Runtime;

// Builds the tree under `parent` (none: a scene root); returns its root, or
// null with the reason in `error`.
Object* buildUiLayout(Runtime& runtime, const std::string& json, Object* parent,
                      std::string* error = nullptr);
// The layout file Data/Layouts/<name>.json; null (logged) when missing or bad.
Object* loadUiLayout(Runtime& runtime, const std::string& name, Object* parent);

} // namespace engine
