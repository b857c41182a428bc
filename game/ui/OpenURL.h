// OpenURL: a link button. Its label's text is the address; a click opens it
// in the system's web browser through the platform layer (http and https
// addresses only, never through a shell). With links disabled
// (Data.clickLinks false) its touch area is removed.
#pragma once

#include "engine/core/Component.h"
#include "game/ui/UiElements.h"

#include <string>

class OpenURL : public engine::Behaviour {
    ENGINE_COMPONENT(OpenURL)
public:
    std::string myURL;
    ui::Element label;

    void start() override;
    void OnClick();
    // What the last click asked the platform to open ("" when it refused).
    std::string lastOpened;
};
