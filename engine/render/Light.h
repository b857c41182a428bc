// Lights: one directional sun and point lights with a range. The ambient
// colour and fog live in the renderer's settings.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Light : public Component {
    ENGINE_COMPONENT(Light)
public:
    enum class Type { Directional, Point };
    Type type = Type::Directional;
    Color color{1, 1, 1, 1};
    float intensity = 1;           // linear multiplier
    float colorTemperature = 6570; // kelvin
    bool useColorTemperature = false;
    float range = 10; // m, point lights

    // colour x black-body colour of the temperature (when used) x intensity.
    Vec3 finalColor() const;
    // The same for lighting: the colour (a display colour, tinted by the
    // temperature) in linear values, times the intensity.
    Vec3 linearColor() const;

    ~Light() override;
    void onLiveChanged(bool live) override;

    static void registerType();
};

// Normalised RGB of a black body at that temperature (kelvin, 1000..40000).
Vec3 blackBodyColor(float kelvin);

} // namespace engine
