// A TrueType font rasterised per pixel size (stb_truetype): glyphs are baked on
// first use into the interface atlas, so text is crisp at every size. Lays out
// UTF-8 text into lines, wrapped at a width. Not a shaper: no ligatures, no
// right-to-left, one glyph per code point.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class UiAtlas;

// The code point at byte i of UTF-8 text, moving i past it; malformed bytes read as U+FFFD.
uint32_t utf8Next(const std::string& s, size_t& i);
// Code points in the text.
size_t utf8Length(const std::string& s);
// Drops the last code point.
void utf8PopBack(std::string& s);

class Font {
public:
    struct Glyph {
        int atlasX = 0, atlasY = 0, width = 0, height = 0; // place in the atlas, pixels
        float offsetX = 0, offsetY = 0;                    // from the pen on the baseline
        float advance = 0;                                 // pixels
    };
    struct Line {
        std::string text;
        float width = 0; // pixels
    };

    // The font in a .ttf file; null (logged) when it cannot be read.
    static std::shared_ptr<Font> fromFile(const std::string& path);
    // DejaVu Sans (bold when asked) from the system's font folder.
    static std::shared_ptr<Font> system(bool bold);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Ascent, descent (negative) and line height at a size, pixels.
    float ascent(int px) const;
    float descent(int px) const;
    float lineHeight(int px) const;
    float advance(uint32_t cp, int px) const;
    float kerning(uint32_t a, uint32_t b, int px) const;
    // Width of one line of text, pixels.
    float measure(const std::string& text, int px) const;
    // Splits text into lines at "\n", and at spaces when wider than maxWidth
    // (maxWidth <= 0: no wrapping). A word wider than the width stays whole.
    std::vector<Line> layout(const std::string& text, int px, float maxWidth) const;

    // The glyph baked at that size, baking it into the atlas when new. With an
    // outline, its shape grown by that many pixels (drawn under the glyph).
    const Glyph& glyph(uint32_t cp, int px, UiAtlas& atlas, int outline = 0);

private:
    Font() = default;
    struct Impl;
    std::unique_ptr<Impl> pImpl;
    std::map<std::pair<int, uint32_t>, Glyph> pGlyphs; // (px + 4096 x outline, code point)
    // Advances and kerning by (px, code points): the font's tables are slow to search.
    mutable std::unordered_map<uint64_t, float> pAdvances, pKerning;
};

} // namespace engine
