// A one-line text field (the player's name): a tap gives it the keyboard,
// typed characters go in (UTF-8), backspace takes the last one out, Enter
// ends the editing. Shows its text in the label on its object, the
// placeholder while empty.
#pragma once

#include "engine/core/Component.h"

#include <functional>
#include <string>

namespace engine {

class UiTextInput : public Component {
    ENGINE_COMPONENT(UiTextInput)
public:
    std::string text;
    std::string placeholder;
    size_t maxLength = 16; // code points
    std::function<void(const std::string&)> onSubmit;
    bool isUnique() const override { return true; }

    bool editing = false;
};

} // namespace engine
