// FadeCarScript: a vehicle shell that fades out over a second and is then
// removed. It and its direct children are drawn with one shared copy of
// "TrafficFade_Material" whose alpha runs down. Content puts it on templates;
// a wreck's flung parts get it for their last second.
#pragma once

#include "engine/core/Component.h"

#include <memory>

namespace engine {
class Material;
}

class FadeCarScript : public engine::Behaviour {
    ENGINE_COMPONENT(FadeCarScript)
public:
    float pFade = 1.0f;     // opacity left
    float fadeDelay = 0.0f; // s the shell keeps its own look before the fade begins

    void start() override;
    void update() override;

private:
    void pTakeFadeMaterial();

    std::shared_ptr<engine::Material> pMaterial;
};
