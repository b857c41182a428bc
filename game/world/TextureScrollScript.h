// TextureScrollScript: slides the main texture of its renderer's own
// material continuously: ScrollVector texture lengths per second of game time
// (the gold paint job's shimmer uses (0, -0.15)).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class TextureScrollScript : public engine::Behaviour {
    ENGINE_COMPONENT(TextureScrollScript)
public:
    engine::Vec2 ScrollVector{0.0f, -1.0f}; // texture lengths per second
    float tScroll = 0.0f;                   // s scrolled so far

    void update() override;
};
