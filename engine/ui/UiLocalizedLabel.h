// Keeps the label on its object showing the text of `key` in the current
// language of the scene's localisation table (the object "Localization").
#pragma once

#include "engine/core/Component.h"

#include <string>

namespace engine {

class UiLocalizedLabel : public Component {
    ENGINE_COMPONENT(UiLocalizedLabel)
public:
    std::string key;
    // Text around the localised one ("LV: " + text); rarely needed.
    std::string prefix, suffix;
    bool isUnique() const override { return true; }
};

} // namespace engine
