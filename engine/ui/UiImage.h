// A picture from the interface atlas (or a plain colour without a sprite),
// stretched, 9-sliced by the sprite's borders, or kept to its aspect; with a
// fill amount that cuts it horizontally, vertically or radially (clockwise
// from the top), for bars and countdown rings.
#pragma once

#include "engine/core/Component.h"

#include <string>

namespace engine {

class UiImage : public Component {
    ENGINE_COMPONENT(UiImage)
public:
    enum class Fill { None, Horizontal, Vertical, Radial };

    std::string sprite; // "" = plain colour
    Color color{1, 1, 1, 1};
    Fill fill = Fill::None;
    float fillAmount = 1; // 0..1
    bool sliced = false;  // keep the sprite's borders unstretched
    bool preserveAspect = false;

    bool isUnique() const override { return true; }
};

} // namespace engine
