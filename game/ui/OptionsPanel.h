// OptionsPanel: sound effects, music and post-processing on / off with the
// effects and music volumes beside them, the graphics quality, and (through
// its LanguageSelector) the language; two pages open from it: the display
// (window, resolution, vertical sync, frame-rate cap, render scale) and the controls
// (ControlsPanel). Each setting lights its indicator in the selected colour,
// takes effect at once and is stored at once: the Part's options in the
// preferences, the rest in the settings file. OptionsPanelV2 is the newer
// panel's placeholder and does nothing.
#pragma once

#include "engine/core/Component.h"
#include "game/ui/UiElements.h"

#include <string>
#include <utility>
#include <vector>

namespace engine {
class UiButton;
}

class OptionsPanel : public engine::Behaviour {
    ENGINE_COMPONENT(OptionsPanel)
public:
    engine::Color selectedColor{1.0f, 0.65f, 0.1f, 1.0f};
    // Index 0 lights when the setting is on, 1 when it is off.
    std::vector<ui::Element> sfxIndicators, musicIndicators, PostProcessingIndicators;
    // One per quality level.
    std::vector<ui::Element> graphicsIndicators;
    ui::Element PostFXVolume;
    // The volume bars (their fill and their "80 %" label).
    ui::Element sfxVolumeBar, sfxVolumeFill, sfxVolumeValue;
    ui::Element musicVolumeBar, musicVolumeFill, musicVolumeValue;
    // The pages: the display and the controls.
    ui::Element displayPage, controlsPage;
    static constexpr int kVolumeStep = 5; // % per press of - or +

    void Wire(engine::Object* aRoot);
    // Takes the panel's own buttons beyond the Part's (volumes, pages, display);
    // true when the button was one of them.
    bool WireButton(engine::Object& anObject, engine::UiButton& aButton);
    void updateSettings();
    void changeGraphics(int index);
    void changeSound(engine::Object* go);
    void changePostProcessing(engine::Object* go);
    // Effects or music volume, 0..100 (stored, heard at once).
    void changeVolume(bool aMusic, int aPercent);
    void changeWindowMode(const std::string& aMode);
    // Steps through the display's resolutions (+1 larger, -1 smaller).
    void stepResolution(int aDirection);
    // The sizes the resolution row steps through, smallest first: the display's
    // modes, and for a window also the usual sizes that fit on the display (a
    // display with one mode still lets a window go back to a smaller size).
    static std::vector<std::pair<int, int>>
    ResolutionSteps(std::vector<std::pair<int, int>> aDisplayModes, bool aFullscreen);
    void changeVsync(bool anOn);
    // Steps through the frame-rate caps (30 ... 144, then none).
    void stepFrameCap(int aDirection);
    // Steps through the render scales (50 % ... 100 %).
    void stepRenderScale(int aDirection);
    // "main", "display" or "controls".
    void ShowPage(const std::string& aPage);
    const std::string& page() const { return pPage; }
    // Closes a page back to the main one, or the panel itself.
    void exitSettings();
    void start() override { updateSettings(); }
    void onEnable() override;
    void update() override;

private:
    void pRefreshDisplayPage();
    void pStore();
    std::string pPage = "main";
    ui::Element pDraggedBar;
    std::vector<ui::Element> pMainElements; // shown on the main page only
    bool pLanguagesWereShown = false;
};

class OptionsPanelV2 : public engine::Behaviour {
    ENGINE_COMPONENT(OptionsPanelV2)
};
