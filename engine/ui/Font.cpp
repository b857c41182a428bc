/*
 * Turns UTF-8 text into measured lines and baked glyphs on top of stb_truetype. Text is decoded
 * one code point at a time by utf8Next; measure adds up advances and kerning, layout wraps by
 * those widths, and glyph rasterises a shape and places it in the atlas. Metrics are kept in font
 * units and scaled to the pixel size when asked for. Advances, kerning and glyphs are cached per
 * size, and const methods write to these caches too, so one font must not be used from two threads
 * at once.
 */
#include "engine/ui/Font.h"

#include "engine/core/Log.h"
#include "engine/ui/UiAtlas.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace engine {

// Needs i < s.size(). i moves on by at least one byte whatever is read, so loops over a text end.
// Example: bytes C3 A9 give extra = 1, C3 & 1F = 3, then 3 << 6 | 29 = E9, the letter é.
uint32_t utf8Next(const std::string& s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    // Refuses stray continuation bytes and sequences cut off by the end of the text, before the
    // loop below reads past it.
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            // Skips only the lead byte: the byte that broke the sequence may start a good
            // character and is read afresh next time.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

size_t utf8Length(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size();) {
        utf8Next(s, i);
        ++n;
    }
    return n;
}

// Walks back over continuation bytes (10xxxxxx) to the lead byte and cuts there, so a character of
// several bytes goes as a whole.
void utf8PopBack(std::string& s) {
    if (s.empty()) {
        return;
    }
    size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) {
        --i;
    }
    s.resize(i);
}

// info points into ttf's bytes, so ttf must live as long as info and never be resized or replaced
// once stbtt_InitFont has run. Moving the unique_ptr is fine, as the Impl itself stays where it
// is.
struct Font::Impl {
    std::vector<unsigned char> ttf;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, gap = 0; // font units
    float scale(int px) const { return stbtt_ScaleForPixelHeight(&info, static_cast<float>(px)); }
};

// Defined here because the unique_ptr can delete Impl only where its full type is known.
Font::~Font() = default;

std::shared_ptr<Font> Font::fromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log::error("Font not found: " + path);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->ttf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (impl->ttf.empty() || !stbtt_InitFont(&impl->info, impl->ttf.data(),
                                             stbtt_GetFontOffsetForIndex(impl->ttf.data(), 0))) {
        log::error("Font cannot be read: " + path);
        return nullptr;
    }
    stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->gap);
    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<Font> font(new Font());
    font->pImpl = std::move(impl);
    return font;
}

// The first path that opens decides the result; later ones are for systems with another font
// folder.
std::shared_ptr<Font> Font::system(bool bold) {
    static const char* const kRegular[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/dejavu/DejaVuSans.ttf"};
    static const char* const kBold[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                        "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf"};
    for (const char* path : bold ? kBold : kRegular) {
        if (std::ifstream(path).good()) {
            return fromFile(path);
        }
    }
    log::error("No DejaVu font installed (package fonts-dejavu-core)");
    return nullptr;
}

float Font::ascent(int px) const {
    return static_cast<float>(pImpl->ascent) * pImpl->scale(px);
}
float Font::descent(int px) const {
    return static_cast<float>(pImpl->descent) * pImpl->scale(px);
}
// descent is negative, so subtracting it adds its depth. The scale makes ascent - descent equal
// px: with 1500, -500 and a gap of 200 units at 20 px, the scale is 0.01 and a line is 22 pixels
// high.
float Font::lineHeight(int px) const {
    return static_cast<float>(pImpl->ascent - pImpl->descent + pImpl->gap) * pImpl->scale(px);
}

float Font::advance(uint32_t cp, int px) const {
    const uint64_t key = (static_cast<uint64_t>(px) << 32) | cp;
    auto it = pAdvances.find(key);
    if (it != pAdvances.end()) {
        return it->second;
    }
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&pImpl->info, static_cast<int>(cp), &adv, &lsb);
    const float a = static_cast<float>(adv) * pImpl->scale(px);
    pAdvances.emplace(key, a);
    return a;
}

float Font::kerning(uint32_t a, uint32_t b, int px) const {
    // Packs three fields without overlap: 21 bits for each code point, enough for the highest one
    // (10FFFF), and px above bit 42. a and b have separate places because kerning depends on their
    // order.
    const uint64_t key = (static_cast<uint64_t>(px) << 42) |
                         (static_cast<uint64_t>(a & 0x1FFFFF) << 21) | (b & 0x1FFFFF);
    auto it = pKerning.find(key);
    if (it != pKerning.end()) {
        return it->second;
    }
    const float k = static_cast<float>(stbtt_GetCodepointKernAdvance(
                        &pImpl->info, static_cast<int>(a), static_cast<int>(b))) *
                    pImpl->scale(px);
    pKerning.emplace(key, k);
    return k;
}

// prev = 0 means there is no left neighbour yet, so the first character gets no kerning.
float Font::measure(const std::string& text, int px) const {
    float w = 0;
    uint32_t prev = 0;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = utf8Next(text, i);
        if (prev) {
            w += kerning(prev, cp, px);
        }
        w += advance(cp, px);
        prev = cp;
    }
    return w;
}

// Each "\n" ends a line even when nothing follows: "a\n" gives "a" and an empty line, and empty
// text gives one empty line.
std::vector<Font::Line> Font::layout(const std::string& text, int px, float maxWidth) const {
    std::vector<Line> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        std::string para =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (maxWidth <= 0) {
            lines.push_back({para, measure(para, px)});
        } else {
            // Greedy word wrap.
            std::string line;
            size_t p = 0;
            bool any = false;
            while (p <= para.size()) {
                size_t sp = para.find(' ', p);
                std::string word =
                    para.substr(p, sp == std::string::npos ? std::string::npos : sp - p);
                // any tells "no word yet" from a line that is empty because the text began with a
                // space; without it leading spaces would be lost.
                std::string candidate = line.empty() && !any ? word : line + " " + word;
                // Measures the whole candidate, so kerning around the space counts. With words 40
                // wide, spaces 10 and a limit of 100, two words (90) fit and the third (140)
                // starts a new line; the space at the break is dropped.
                if (any && measure(candidate, px) > maxWidth) {
                    lines.push_back({line, measure(line, px)});
                    line = word;
                } else {
                    line = candidate;
                }
                any = true;
                if (sp == std::string::npos) {
                    break;
                }
                p = sp + 1;
            }
            lines.push_back({line, measure(line, px)});
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

// The outline is clamped before the key is made, so 20 and 16 share one entry. px must stay below
// 4096 to keep keys apart: 32 px with outline 2 is 8224. The key doesn't name the atlas, so a font
// must be used with one atlas only. The returned reference survives later bakes, since a map
// doesn't move its entries.
const Font::Glyph& Font::glyph(uint32_t cp, int px, UiAtlas& atlas, int outline) {
    outline = std::clamp(outline, 0, 16);
    auto key = std::make_pair(px + 4096 * outline, cp);
    auto it = pGlyphs.find(key);
    if (it != pGlyphs.end()) {
        return it->second;
    }
    Glyph g;
    g.advance = advance(cp, px);
    const float s = pImpl->scale(px);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&pImpl->info, static_cast<int>(cp), s, s, &x0, &y0, &x1, &y1);
    int w = x1 - x0, h = y1 - y0;
    // A space has an empty box: it takes no atlas room but still carries its advance.
    if (w > 0 && h > 0) {
        std::vector<unsigned char> alpha(static_cast<size_t>(w * h));
        stbtt_MakeCodepointBitmap(&pImpl->info, alpha.data(), w, h, w, s, s, static_cast<int>(cp));
        if (outline > 0) {
            // Grow the coverage by a disc of the outline's radius (soft at its rim):
            // each offset of the disc is one pass over whole rows, so a big glyph
            // baked mid-race (a chain counter's new digit) costs little.
            const int r = outline, W = w + 2 * r, H = h + 2 * r;
            std::vector<float> best(static_cast<size_t>(W * H), 0.0f);
            for (int dy = -r; dy <= r; ++dy) {
                for (int dx = -r; dx <= r; ++dx) {
                    const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                    // Full weight inside the disc, fading over the last pixel: for r = 2 a
                    // distance of 2 gives 0.5, 2.24 about 0.26, and the corner at 2.83 nothing.
                    const float rim = std::clamp(r + 0.5f - d, 0.0f, 1.0f);
                    if (rim <= 0) {
                        continue;
                    }
                    // Source pixel (sx, sy) lands on (sx + r - dx, sy + r - dy).
                    for (int sy = 0; sy < h; ++sy) {
                        float* out = &best[static_cast<size_t>((sy + r - dy) * W + r - dx)];
                        const unsigned char* in = &alpha[static_cast<size_t>(sy * w)];
                        for (int sx = 0; sx < w; ++sx) {
                            // The maximum, not a sum, keeps overlapping offsets within 0 to 255,
                            // so the cast back to bytes can't overflow.
                            out[sx] = std::max(out[sx], rim * static_cast<float>(in[sx]));
                        }
                    }
                }
            }
            std::vector<unsigned char> grown(best.size());
            for (size_t i = 0; i < best.size(); ++i) {
                grown[i] = static_cast<unsigned char>(best[i]);
            }
            alpha = std::move(grown);
            w = W;
            h = H;
            // The grown bitmap starts r pixels further left and up, which keeps it centred under
            // the plain glyph. The advance stays as it was.
            x0 -= r;
            y0 -= r;
        }
        if (auto place = atlas.addAlpha(w, h, alpha)) {
            g.atlasX = place->first;
            g.atlasY = place->second;
            g.width = w;
            g.height = h;
            g.offsetX = static_cast<float>(x0);
            g.offsetY = static_cast<float>(y0);
        }
    }
    return pGlyphs.emplace(key, g).first->second;
}

} // namespace engine
