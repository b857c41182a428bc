// Display (sRGB) and linear colour. Colours given as numbers by the data and the
// game (materials, fog, ambient, lights) are display values; light adds up in
// linear space, and glTF colour factors are linear by that format's definition.
#pragma once

#include "engine/core/Math.h"

#include <cmath>

namespace engine {

inline float srgbToLinear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

inline float linearToSrgb(float c) {
    c = std::max(c, 0.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// Alpha is coverage, not light: it stays as it is.
inline Color srgbToLinear(Color c) {
    return Color(srgbToLinear(c.r), srgbToLinear(c.g), srgbToLinear(c.b), c.a);
}

inline Color linearToSrgb(Color c) {
    return Color(linearToSrgb(c.r), linearToSrgb(c.g), linearToSrgb(c.b), c.a);
}

inline Vec3 srgbToLinear(Vec3 c) {
    return Vec3(srgbToLinear(c.x), srgbToLinear(c.y), srgbToLinear(c.z));
}

} // namespace engine
