// ResizeText: squeezes a label sideways when its text is longer than
// maxCharLength characters (code points), by setting its horizontal scale to
// resizedX; otherwise the horizontal scale equals the vertical one.
#pragma once

#include "engine/core/Component.h"

#include <string>

class ResizeText : public engine::Behaviour {
    ENGINE_COMPONENT(ResizeText)
public:
    int maxCharLength = 10;
    float resizedX = 0.8f;
    std::string pText;
    void update() override;
};
