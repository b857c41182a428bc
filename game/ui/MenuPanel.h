// MenuPanel: the title menu's intro: background and title music, then the
// explosion and the car, the logo, the bars, and at last the buttons, half a
// second apart. LogoPanel sparkles star flares over the logo; Logo sets the
// logo's highlight area.
#pragma once

#include "engine/core/Component.h"
#include "game/ui/UiElements.h"

#include <vector>

class MenuPanel : public engine::Behaviour {
    ENGINE_COMPONENT(MenuPanel)
public:
    ui::Element barBottom, barTop, menuBackground, buttons, car, explosion, languageSelector,
        smallPrint, logoPanel, optionsPanel, menuPanel;

    void Wire(engine::Object* aRoot);
    void OnMenuPanel();
    void start() override { OnMenuPanel(); }
    // The intro's current step (0 before it starts, 5 when the buttons show).
    int step() const { return pStep; }

private:
    int pStep = 0;
};

class LogoPanel : public engine::Behaviour {
    ENGINE_COMPONENT(LogoPanel)
public:
    std::vector<engine::Vec3> positions;
    std::vector<float> sizes;
    engine::Vec3 _pos{0};
    float _scale = 1;
    void OnLogoPanel();
};

class Logo : public engine::Behaviour {
    ENGINE_COMPONENT(Logo)
public:
    ui::Element logoHighlightPanel;
    engine::Vec4 range{0, 0, 100, 100}; // x, y, width, height in reference px
    void start() override;
};
