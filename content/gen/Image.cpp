/*
 * Draws RGBA pictures in memory as floating-point pixels and turns them into 8-bit data or PNG
 * bytes. The anti-aliased shapes work alike: they walk a bounding box, compute how much of a pixel
 * the shape covers, and hand blend the colour with its alpha scaled by that coverage; blend also
 * drops pixels outside the picture. Red, green and blue may leave the 0 to 1 range while drawing,
 * because rgba8 clamps them at the end. Noise and text are free functions beside the class, and
 * drawText paints through blendRect.
 */
#include "Image.h"

#include "Rng.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_ASSERT(x)
#include <stb_image_write.h>

namespace gen {

// t is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate. Alpha is
// mixed too.
Rgba mixColor(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Rgba shade(Rgba c, float f) {
    return {c.r * f, c.g * f, c.b * f, c.a};
}

// Pixels are stored row by row from the top. Widening to size_t before multiplying keeps the
// product from overflowing int.
Image::Image(int width, int height, Rgba fill)
    : pW(width), pH(height), pPixels(static_cast<size_t>(width) * height, fill) {}

// Coordinates off the picture read the nearest edge pixel, so the picture needs at least one
// pixel.
Rgba Image::get(int x, int y) const {
    x = std::clamp(x, 0, pW - 1);
    y = std::clamp(y, 0, pH - 1);
    return pPixels[static_cast<size_t>(y) * pW + x];
}

void Image::set(int x, int y, Rgba c) {
    if (x >= 0 && y >= 0 && x < pW && y < pH) {
        pPixels[static_cast<size_t>(y) * pW + x] = c;
    }
}

// Source-over blending with colours that are not premultiplied by alpha, hence the division by the
// combined alpha. Half-transparent white over opaque black gives outA = 0.5 + 1 * 0.5 = 1 and a
// grey of 0.5; over a fully transparent pixel the result is simply c.
void Image::blend(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= pW || y >= pH || c.a <= 0) {
        return;
    }
    Rgba& d = pPixels[static_cast<size_t>(y) * pW + x];
    float a = std::clamp(c.a, 0.0f, 1.0f);
    float outA = a + d.a * (1 - a);
    // Both layers are practically transparent here, so dividing by outA would blow up.
    if (outA <= 1e-6f) {
        d = {0, 0, 0, 0};
        return;
    }
    d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
    d.a = outA;
}

// Replaces pixels, alpha included. The loop limits are cut to the picture first, and an empty or
// reversed rectangle draws nothing.
void Image::fillRect(int x0, int y0, int x1, int y1, Rgba c) {
    for (int y = std::max(0, y0); y < std::min(pH, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(pW, x1); ++x) {
            set(x, y, c);
        }
    }
}

void Image::blendRect(int x0, int y0, int x1, int y1, Rgba c) {
    for (int y = std::max(0, y0); y < std::min(pH, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(pW, x1); ++x) {
            blend(x, y, c);
        }
    }
}

void Image::fillEllipse(float cx, float cy, float rx, float ry, Rgba c) {
    int x0 = static_cast<int>(std::floor(cx - rx - 1)),
        x1 = static_cast<int>(std::ceil(cx + rx + 1));
    int y0 = static_cast<int>(std::floor(cy - ry - 1)),
        y1 = static_cast<int>(std::ceil(cy + ry + 1));
    // The distance below is measured in radii, so it is scaled by the smaller radius to get
    // roughly pixels. The floor of 0.5 keeps very thin ellipses from getting a vanishing scale,
    // which would blur their edge.
    float rMin = std::max(0.5f, std::min(rx, ry));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            float dx = (x + 0.5f - cx) / std::max(rx, 0.01f),
                  dy = (y + 0.5f - cy) / std::max(ry, 0.01f);
            float d = (std::sqrt(dx * dx + dy * dy) - 1.0f) * rMin;
            // Coverage falls from 1 to 0 over one pixel centred on the edge. For a circle of
            // radius 10, a pixel centre at distance 9.5 is full, at 10 half covered and at 10.5
            // empty.
            float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (cover > 0) {
                blend(x, y, {c.r, c.g, c.b, c.a * cover});
            }
        }
    }
}

void Image::fillCircle(float cx, float cy, float r, Rgba c) {
    fillEllipse(cx, cy, r, r, c);
}

void Image::ring(float cx, float cy, float r0, float r1, Rgba c) {
    int x0 = static_cast<int>(cx - r1 - 1), x1 = static_cast<int>(cx + r1 + 1);
    int y0 = static_cast<int>(cy - r1 - 1), y1 = static_cast<int>(cy + r1 + 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // The nearer of the two edges decides the coverage. With r0 = 8 and r1 = 10, distance
            // 9 gives 1.5, clamped to 1, while distance 8 or 10 gives 0.5.
            float cover = std::clamp(std::min(d - r0, r1 - d) + 0.5f, 0.0f, 1.0f);
            if (cover > 0) {
                blend(x, y, {c.r, c.g, c.b, c.a * cover});
            }
        }
    }
}

void Image::line(float x0, float y0, float x1, float y1, float width, Rgba c) {
    float minx = std::min(x0, x1) - width, maxx = std::max(x0, x1) + width;
    float miny = std::min(y0, y1) - width, maxy = std::max(y0, y1) + width;
    float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = static_cast<int>(miny); y <= static_cast<int>(maxy); ++y) {
        for (int x = static_cast<int>(minx); x <= static_cast<int>(maxx); ++x) {
            float px = x + 0.5f - x0, py = y + 0.5f - y0;
            // t is the nearest point along the segment, 0 at the start and 1 at the end. Clamping
            // it gives the line round caps, and a segment of zero length becomes a dot instead of
            // dividing by zero.
            float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
            float d = std::hypot(px - t * dx, py - t * dy);
            float cover = std::clamp(width * 0.5f - d + 0.5f, 0.0f, 1.0f);
            if (cover > 0) {
                blend(x, y, {c.r, c.g, c.b, c.a * cover});
            }
        }
    }
}

void Image::polygon(const std::vector<std::pair<float, float>>& pts, Rgba c) {
    if (pts.size() < 3) {
        return;
    }
    float minx = 1e9f, maxx = -1e9f, miny = 1e9f, maxy = -1e9f;
    for (const auto& [x, y] : pts) {
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
    }
    // Even-odd test: a ray towards +x flips the state at each edge it crosses. The first
    // comparison also skips horizontal edges, so yj - yi is never zero in the division.
    auto inside = [&](float x, float y) {
        bool in = false;
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            auto [xi, yi] = pts[i];
            auto [xj, yj] = pts[j];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
                in = !in;
            }
        }
        return in;
    };
    for (int y = static_cast<int>(miny) - 1; y <= static_cast<int>(maxy) + 1; ++y) {
        for (int x = static_cast<int>(minx) - 1; x <= static_cast<int>(maxx) + 1; ++x) {
            int n = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit at the centres of a 4x4 grid inside the pixel. If 8 of the 16
                    // are inside, the pixel gets half of c's alpha.
                    n += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4) ? 1 : 0;
                }
            }
            if (n > 0) {
                blend(x, y, {c.r, c.g, c.b, c.a * n / 16.0f});
            }
        }
    }
}

void Image::star(float cx, float cy, float ro, float ri, int points, float rotation, Rgba c) {
    std::vector<std::pair<float, float>> pts;
    for (int i = 0; i < points * 2; ++i) {
        // Outer and inner corners alternate, half a point apart: five points make ten corners, 36
        // degrees from one to the next. Subtracting a quarter turn makes the first outer corner
        // point up, since y grows downwards.
        float a = rotation + 3.14159265f * i / points - 3.14159265f / 2;
        float r = i % 2 == 0 ? ro : ri;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    polygon(pts, c);
}

void Image::grain(float amount, uint64_t seed, int cell) {
    Rng rng(seed);
    // Rounds up so a partial cell at the right or bottom edge still has a value: width 10 with
    // cell 4 needs 3 columns. cell must be positive.
    int cw = (pW + cell - 1) / cell, ch = (pH + cell - 1) / cell;
    std::vector<float> n(static_cast<size_t>(cw) * ch);
    for (float& v : n) {
        v = rng.signedUnit();
    }
    for (int y = 0; y < pH; ++y) {
        for (int x = 0; x < pW; ++x) {
            float f = 1 + amount * n[static_cast<size_t>(y / cell) * cw + x / cell];
            // Writes the pixel directly, because set or blend would be needless here and alpha
            // must stay as it is. The factor can push colours above 1.
            Rgba& p = pPixels[static_cast<size_t>(y) * pW + x];
            p.r *= f;
            p.g *= f;
            p.b *= f;
        }
    }
}

// Overwrites the target, alpha included, so transparent source pixels erase what was there. Parts
// that fall outside are dropped by set.
void Image::paste(const Image& src, int x, int y) {
    for (int j = 0; j < src.height(); ++j) {
        for (int i = 0; i < src.width(); ++i) {
            set(x + i, y + j, src.get(i, j));
        }
    }
}

std::vector<uint8_t> Image::rgba8() const {
    std::vector<uint8_t> out(pPixels.size() * 4);
    for (size_t i = 0; i < pPixels.size(); ++i) {
        const Rgba& p = pPixels[i];
        // Clamping first keeps the rounded value within a byte; 0.5 becomes 127.5 and rounds to
        // 128.
        out[4 * i + 0] = static_cast<uint8_t>(std::lround(std::clamp(p.r, 0.0f, 1.0f) * 255));
        out[4 * i + 1] = static_cast<uint8_t>(std::lround(std::clamp(p.g, 0.0f, 1.0f) * 255));
        out[4 * i + 2] = static_cast<uint8_t>(std::lround(std::clamp(p.b, 0.0f, 1.0f) * 255));
        out[4 * i + 3] = static_cast<uint8_t>(std::lround(std::clamp(p.a, 0.0f, 1.0f) * 255));
    }
    return out;
}

std::vector<uint8_t> Image::encodePng() const {
    std::vector<uint8_t> pixels = rgba8();
    std::vector<uint8_t> png;
    // The PNG writer hands its output to this callback, which appends it to the vector passed as
    // context. The lambda captures nothing, so it can convert to the plain function pointer the
    // library takes.
    auto sink = [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        const auto* d = static_cast<const uint8_t*>(data);
        v->insert(v->end(), d, d + size);
    };
    stbi_write_png_to_func(sink, &png, pW, pH, 4, pixels.data(), pW * 4);
    return png;
}

namespace {

float hash2(int x, int y, uint64_t seed) {
    // Going through uint32_t gives negative coordinates a defined value before the mixing.
    uint64_t h = static_cast<uint64_t>(static_cast<uint32_t>(x)) * 0x9E3779B97F4A7C15ull ^
                 static_cast<uint64_t>(static_cast<uint32_t>(y)) * 0xC2B2AE3D27D4EB4Full ^ seed;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    // Keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and stays
    // below 1.
    return static_cast<float>(h >> 40) / static_cast<float>(1ull << 24);
}

} // namespace

float tileNoise(float x, float y, int period, uint64_t seed) {
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    float fx = x - xi, fy = y - yi;
    // The second modulo brings negative cells into range: with period 4, cell -1 becomes 3. period
    // must be positive.
    auto w = [period](int v) { return ((v % period) + period) % period; };
    float a = hash2(w(xi), w(yi), seed), b = hash2(w(xi + 1), w(yi), seed);
    float c = hash2(w(xi), w(yi + 1), seed), d = hash2(w(xi + 1), w(yi + 1), seed);
    // Smoothstep weights have zero slope at cell borders, so no creases show there; 0.25 becomes
    // 0.15625.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float fractalNoise(float x, float y, int period, int octaves, uint64_t seed) {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        // Each octave gets its own seed, so the layers don't repeat one pattern at different
        // sizes.
        sum += amp * tileNoise(x, y, period, seed + static_cast<uint64_t>(o) * 101);
        norm += amp;
        amp *= 0.5f;
        x *= 2;
        y *= 2;
        // The period doubles along with the coordinates, so each octave still tiles over the same
        // area as the first.
        period *= 2;
    }
    // Dividing by the summed weights keeps the result in 0 to 1; three octaves sum to 1.75. At
    // least one octave is needed, or this is 0 / 0.
    return sum / norm;
}

namespace {

// 5x7 glyphs, one row per byte (bit 4 is the left column).
const uint8_t* glyph(char ch) {
    static const uint8_t digits[10][7] = {{14, 17, 19, 21, 25, 17, 14}, {4, 12, 4, 4, 4, 4, 14},
                                          {14, 17, 1, 2, 4, 8, 31},     {31, 2, 4, 2, 1, 17, 14},
                                          {2, 6, 10, 18, 31, 2, 2},     {31, 16, 30, 1, 1, 17, 14},
                                          {6, 8, 16, 30, 17, 17, 14},   {31, 1, 2, 4, 8, 8, 8},
                                          {14, 17, 17, 14, 17, 17, 14}, {14, 17, 17, 15, 1, 2, 12}};
    static const uint8_t letters[26][7] = {
        {14, 17, 17, 31, 17, 17, 17}, {30, 17, 17, 30, 17, 17, 30}, {14, 17, 16, 16, 16, 17, 14},
        {28, 18, 17, 17, 17, 18, 28}, {31, 16, 16, 30, 16, 16, 31}, {31, 16, 16, 30, 16, 16, 16},
        {14, 17, 16, 23, 17, 17, 15}, {17, 17, 17, 31, 17, 17, 17}, {14, 4, 4, 4, 4, 4, 14},
        {7, 2, 2, 2, 2, 18, 12},      {17, 18, 20, 24, 20, 18, 17}, {16, 16, 16, 16, 16, 16, 31},
        {17, 27, 21, 21, 17, 17, 17}, {17, 17, 25, 21, 19, 17, 17}, {14, 17, 17, 17, 17, 17, 14},
        {30, 17, 17, 30, 16, 16, 16}, {14, 17, 17, 17, 21, 18, 13}, {30, 17, 17, 30, 20, 18, 17},
        {15, 16, 16, 14, 1, 1, 30},   {31, 4, 4, 4, 4, 4, 4},       {17, 17, 17, 17, 17, 17, 14},
        {17, 17, 17, 17, 17, 10, 4},  {17, 17, 17, 21, 21, 21, 10}, {17, 17, 10, 4, 10, 17, 17},
        {17, 17, 10, 4, 4, 4, 4},     {31, 1, 2, 4, 8, 16, 31}};
    static const uint8_t space[7] = {0, 0, 0, 0, 0, 0, 0};
    static const uint8_t dollar[7] = {4, 15, 20, 14, 5, 30, 4};
    static const uint8_t plus[7] = {0, 4, 4, 31, 4, 4, 0};
    static const uint8_t excl[7] = {4, 4, 4, 4, 4, 0, 4};
    static const uint8_t x2[7] = {0, 17, 10, 4, 10, 17, 0};
    static const uint8_t question[7] = {14, 17, 1, 2, 4, 0, 4};
    if (ch >= '0' && ch <= '9') {
        return digits[ch - '0'];
    }
    if (ch >= 'A' && ch <= 'Z') {
        return letters[ch - 'A'];
    }
    if (ch >= 'a' && ch <= 'z') {
        // Lowercase letters share the capitals' shapes except x, which has a glyph of its own.
        // Write X to get the letter.
        return ch == 'x' ? x2 : letters[ch - 'a'];
    }
    switch (ch) {
    case '$':
        return dollar;
    case '+':
        return plus;
    case '!':
        return excl;
    case '?':
        return question;
    // Characters without a glyph are blank but still take up a full cell in drawText.
    default:
        return space;
    }
}

} // namespace

// Each character takes 5 columns plus a gap of 1, and the last gap is left out: "AB" at scale 2 is
// 24 - 2 = 22 pixels.
int textWidth(const std::string& text, int scale) {
    return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * scale - scale;
}

int drawText(Image& img, const std::string& text, int x, int y, int scale, Rgba c) {
    int cx = x;
    for (char ch : text) {
        const uint8_t* g = glyph(ch);
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                // Bit 4 is the left column, so 16 >> col tests the columns from left to right.
                if (g[row] & (16 >> col)) {
                    img.blendRect(cx + col * scale, y + row * scale, cx + (col + 1) * scale,
                                  y + (row + 1) * scale, c);
                }
            }
        }
        cx += 6 * scale;
    }
    // Includes the gap after the last character, so a following string can start at x plus this
    // value. For "AB" at scale 2 it is 24, against 22 from textWidth.
    return cx - x;
}

} // namespace gen
