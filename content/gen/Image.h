// RGBA pictures drawn in code, written as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1; // 0..1
};

inline Rgba rgb(int r, int g, int b, int a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}
Rgba mixColor(Rgba a, Rgba b, float t);
Rgba shade(Rgba c, float factor); // multiplies r, g, b

class Image {
public:
    Image(int width, int height, Rgba fill = {0, 0, 0, 0});

    int width() const { return pW; }
    int height() const { return pH; }
    Rgba get(int x, int y) const;
    void set(int x, int y, Rgba c);
    // Alpha-blends c over the pixel (c.a is the coverage).
    void blend(int x, int y, Rgba c);

    void fillRect(int x0, int y0, int x1, int y1, Rgba c); // [x0, x1) x [y0, y1)
    void blendRect(int x0, int y0, int x1, int y1, Rgba c);
    void fillCircle(float cx, float cy, float r, Rgba c); // anti-aliased edge
    void fillEllipse(float cx, float cy, float rx, float ry, Rgba c);
    void ring(float cx, float cy, float r0, float r1, Rgba c);
    void line(float x0, float y0, float x1, float y1, float width, Rgba c);
    // A filled polygon (even-odd), anti-aliased by 4x4 supersampling.
    void polygon(const std::vector<std::pair<float, float>>& pts, Rgba c);
    void star(float cx, float cy, float rOuter, float rInner, int points, float rotation, Rgba c);
    // Multiplies r, g, b by 1 + amount * noise, noise tiling over the image.
    void grain(float amount, uint64_t seed, int cell = 1);
    // Copies src onto this at (x, y).
    void paste(const Image& src, int x, int y);

    // Rows top to bottom, 4 bytes a pixel.
    std::vector<uint8_t> rgba8() const;
    std::vector<uint8_t> encodePng() const;

private:
    int pW, pH;
    std::vector<Rgba> pPixels;
};

// Smooth value noise in [0, 1] that tiles with the given period (in cells).
float tileNoise(float x, float y, int period, uint64_t seed);
// A few octaves of it.
float fractalNoise(float x, float y, int period, int octaves, uint64_t seed);

// Blocky 5x7 text for signs and icons; returns the width drawn.
int drawText(Image& img, const std::string& text, int x, int y, int scale, Rgba c);
int textWidth(const std::string& text, int scale);

} // namespace gen
