/*
 * Sets the scene once in awake, then animates the sunlight and the cloud's scale for three
 * seconds. After that update returns at once and the last values stay in place; without a sun the
 * cloud still grows.
 */
#include "game/vehicles/NukeScript.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/render/Light.h"
#include "game/ui/GenericFunctionsScript.h"
#include "game/world/TextureScrollScript.h"

#include <algorithm>

void NukeScript::awake() {
    engine::Object& cloud = object();
    const std::pair<const char*, engine::Vec2> scrolls[] = {{"NukeFire", {0.05f, -0.5f}},
                                                            {"NukeSmoke", {0.0f, -0.5f}}};
    for (const auto& [name, vector] : scrolls) {
        if (engine::Object* part = cloud.findChild(name)) {
            part->add<TextureScrollScript>()->ScrollVector = vector;
        }
    }
    if (engine::Object* sun = runtime().find("Directional light")) {
        if (auto* light = sun->get<engine::Light>()) {
            light->useColorTemperature = true;
            light->colorTemperature = 3314;
            light->intensity = 10;
            pLightComponent = light;
        }
    }
    GenericFunctionsScript::Fade("FromWhiteNuclear");
}

void NukeScript::update() {
    if (tPassedTime >= 3) {
        return;
    }
    tPassedTime += runtime().deltaTime();
    const float t = tPassedTime;
    if (engine::Light* light = pLightComponent.get()) {
        // The first update drops the intensity from awake's 10 to about 4. At 1.5 s it is about 2,
        // and from roughly 2.25 s it rests at the floor of 1.
        light->intensity = std::max(4 - 1.333f * t, 1.0f);
    }
    // By 3 s the cloud is 1.3 times as wide and 2.2 times as tall.
    transform().setLocalScale(engine::Vec3(1 + 0.1f * t, 1 + 0.4f * t, 1 + 0.1f * t));
}
