// FlashScript: a full-screen overlay placed in the scene. On an object named
// "White" it is a white flash that fades out over `fadeTime` seconds (the
// object goes after 3 s); on one named "Black" a fade to black over
// `blackTime` seconds (the object goes after 1 s). Any other name draws nothing.
#pragma once

#include "engine/core/Component.h"

#include <memory>
#include <string>

namespace engine {
class Texture;
}

class FlashScript : public engine::Behaviour {
    ENGINE_COMPONENT(FlashScript)
public:
    float fadeTime = 2;       // s, white flash
    float blackTime = 1;      // s, fade to black
    float alphaFadeValue = 1; // opacity of the white flash, 0..1
    float blackFadeValue = 0; // opacity of the black fade, 0..1
    std::string myName;
    std::shared_ptr<engine::Texture> filterTexture; // drawn over the screen

    void start() override;
    void gui() override;
};
