// NukeScript: the nuke's mushroom cloud, put on the run manager's copy of the
// "Nuke" resource. Its fire and smoke pictures scroll upwards, the sun turns a
// hot orange and dims back over three seconds while the cloud grows, tall
// faster than wide, and the screen fades in from white.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Light;
}

class NukeScript : public engine::Behaviour {
    ENGINE_COMPONENT(NukeScript)
public:
    float tPassedTime = 0.0f; // s since the nuke appeared
    engine::Handle<engine::Light> pLightComponent;

    void awake() override;
    void update() override;
};
