// Keeps the label on its object showing the text of `key` in the current
// language of the scene's localisation table (the object "Localization").
#pragma once

#include "engine/core/Component.h"

#include <string>
#include <vector>

namespace engine {

class UiLocalizedLabel : public Component {
    ENGINE_COMPONENT(UiLocalizedLabel)
public:
    std::string key;
    // Text around the localised one ("LV: " + text); rarely needed.
    std::string prefix, suffix;
    // Fill the text's "{0}", "{1}"... (a number the table's languages place as they need).
    std::vector<std::string> args;
    // The key's text with the arguments filled in.
    static std::string Format(std::string aText, const std::vector<std::string>& anArgs);
    bool isUnique() const override { return true; }
};

} // namespace engine
