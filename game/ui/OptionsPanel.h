// OptionsPanel: sound effects, music and post-processing on / off, the
// graphics quality, and (through its LanguageSelector) the language. Each
// setting lights its indicator in the selected colour and is stored in the
// preferences at once. OptionsPanelV2 is the newer panel's placeholder and
// does nothing.
#pragma once

#include "engine/core/Component.h"
#include "game/ui/UiElements.h"

#include <vector>

class OptionsPanel : public engine::Behaviour {
    ENGINE_COMPONENT(OptionsPanel)
public:
    engine::Color selectedColor{1.0f, 0.65f, 0.1f, 1.0f};
    // Index 0 lights when the setting is on, 1 when it is off.
    std::vector<ui::Element> sfxIndicators, musicIndicators, PostProcessingIndicators;
    // One per quality level.
    std::vector<ui::Element> graphicsIndicators;
    ui::Element PostFXVolume;

    void Wire(engine::Object* aRoot);
    void updateSettings();
    void changeGraphics(int index);
    void changeSound(engine::Object* go);
    void changePostProcessing(engine::Object* go);
    void exitSettings();
    void start() override { updateSettings(); }
    void onEnable() override;
};

class OptionsPanelV2 : public engine::Behaviour {
    ENGINE_COMPONENT(OptionsPanelV2)
};
