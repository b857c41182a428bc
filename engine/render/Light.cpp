/*
 * Turns a light's settings into colours and keeps the shared list of live lights. finalColor() and
 * linearColor() both tint through blackBodyColor() and differ in the colour space of the result.
 * onLiveChanged() enters and removes a light, and the destructor removes it as well, so no dead
 * pointer stays listed.
 */
#include "engine/render/Light.h"

#include "engine/core/Registry.h"
#include "engine/render/internal/ColorSpace.h"
#include "engine/render/internal/LiveList.h"

#include <algorithm>
#include <cmath>

namespace engine {

Vec3 blackBodyColor(float kelvin) {
    // A fit of the Planckian locus in sRGB (good to a few percent from 1000 K to 40000 K).
    float t = std::clamp(kelvin, 1000.0f, 40000.0f) / 100.0f;
    float r, g, b;
    if (t <= 66) {
        r = 255;
        g = 99.4708025861f * std::log(t) - 161.1195681661f;
        // The blue term takes log(t - 10), which at 1000 K would be log(0); up to 1900 K blue is 0
        // instead.
        b = t <= 19 ? 0 : 138.5177312231f * std::log(t - 10) - 305.0447927307f;
    } else {
        r = 329.698727446f * std::pow(t - 60, -0.1332047592f);
        g = 288.1221695283f * std::pow(t - 60, -0.0755148492f);
        b = 255;
    }
    Vec3 c(std::clamp(r, 0.0f, 255.0f), std::clamp(g, 0.0f, 255.0f), std::clamp(b, 0.0f, 255.0f));
    float m = std::max({c.x, c.y, c.z});
    // Scaled so the largest channel is 1: 6570 K gives about (255, 255, 252), hence (1, 1, 0.99).
    return m > 0 ? c / m : Vec3(1);
}

Vec3 Light::finalColor() const {
    Vec3 c(color.r, color.g, color.b);
    if (useColorTemperature) {
        c *= blackBodyColor(colorTemperature);
    }
    return c * intensity;
}

Vec3 Light::linearColor() const {
    Vec3 c(color.r, color.g, color.b);
    if (useColorTemperature) {
        c *= blackBodyColor(colorTemperature);
    }
    // Intensity is applied after the conversion, so doubling it doubles the linear light.
    return srgbToLinear(c) * intensity;
}

void Light::registerType() {
    Registry::instance()
        .add<Light>("Light")
        .field("type", &Light::type)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("colorTemperature", &Light::colorTemperature)
        .field("useColorTemperature", &Light::useColorTemperature)
        .field("range", &Light::range);
}

Light::~Light() {
    liveLights().remove(this);
}

void Light::onLiveChanged(bool live) {
    liveLights().set(this, live);
}

LiveList<Light>& liveLights() {
    static LiveList<Light> list;
    return list;
}

} // namespace engine
