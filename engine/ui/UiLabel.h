// Text drawn with a real font at the exact pixel size of the screen: UTF-8,
// colour, alignment, wrapping at the box width, an outline or a drop shadow so
// white text reads over a bright explosion. Text that does not fit its box is
// set smaller (down to minFontSize), so no language runs out of its box.
#pragma once

#include "engine/core/Component.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class UiLabel : public Component {
    ENGINE_COMPONENT(UiLabel)
public:
    enum class Align { Start, Center, End };

    std::string text;
    float fontSize = 32; // reference px
    float minFontSize = 10;
    bool bold = true;
    Color color{1, 1, 1, 1};
    Align horizontal = Align::Center;
    Align vertical = Align::Center;
    bool wrap = false;
    bool shrinkToFit = true;
    float outline = 0; // reference px around each glyph
    Color outlineColor{0, 0, 0, 0.85f};
    // The outline is dark behind light text and light behind dark text
    // (banners whose text colour changes).
    bool contrastOutline = false;
    Vec2 shadow{0};  // reference px offset of a drop shadow (0: none)
    Vec2 padding{0}; // reference px kept free inside the box, each side (x: left and right)
    Color shadowColor{0, 0, 0, 0.6f};

    bool isUnique() const override { return true; }

    // ---- written by the last layout
    int pixelSize = 0;                   // font pixels used
    bool overflows = false;              // did not fit even at the smallest size
    float textWidth = 0, textHeight = 0; // screen px of the laid-out text

    // Layout cache: the lines as laid out, and what they were laid out for.
    struct CachedGlyph {
        uint32_t codePoint = 0;
        float x = 0; // pen from the line's start, pixels
        // The baked glyph and its grown outline (the font keeps them in place).
        mutable const void* plain = nullptr;
        mutable const void* grown = nullptr;
    };
    struct CachedLine {
        std::vector<CachedGlyph> glyphs;
        float width = 0;
    };
    std::vector<CachedLine> lines;
    struct CacheKey {
        std::string text;
        float width = -1, height = -1, scale = 0, fontSize = 0, outline = 0;
        bool wrap = false, bold = false;
        int fontGeneration = 0; // the fonts (and their glyphs) were rebuilt
        bool operator==(const CacheKey&) const = default;
    } cacheKey;
};

} // namespace engine
