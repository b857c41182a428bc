/*
 * Turns button presses into changes of the settings. The change methods share one path: put the
 * new value into Data, the preferences or GameSettings::values(), apply it, store it, and let
 * updateSettings() redraw the indicators from the current values. Wire() has to run before
 * WireButton(), since it loads the controls page that gets the first say on a button. pPage names
 * the visible page and steers focus and the exit button, while pDraggedBar links the press, the
 * per-frame following and the release of a volume bar.
 */
#include "game/ui/OptionsPanel.h"

#include "engine/app/App.h"
#include "engine/core/Object.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/Data.h"
#include "game/core/GameSettings.h"
#include "game/core/Scripts.h"
#include "game/ui/ControlsPanel.h"
#include "game/ui/InterfaceScript.h"

#include <algorithm>
#include <iterator>

namespace {

void playSfx(const char* aName) {
    if (GlobalAudio* a = Scripts::audioManager) {
        a->PlaySFX(aName);
    }
}

// A missing panel, button or UI system leaves the focus where it is.
void focus(engine::Object* aPanel, const char* aButton) {
    auto* uiSystem = engine::UiSystem::current();
    engine::Object* b = aPanel ? aPanel->findInDescendants(aButton) : nullptr;
    if (uiSystem != nullptr && b != nullptr) {
        uiSystem->setFocus(b->get<engine::UiButton>());
    }
}

} // namespace

void OptionsPanel::Wire(engine::Object* r) {
    auto f = [&](const char* aName) { return ui::Element(ui::Find(r, aName)); };
    sfxIndicators = {f("SFX ON"), f("SFX OFF")};
    musicIndicators = {f("MUSIC ON"), f("MUSIC OFF")};
    PostProcessingIndicators = {f("FX ON"), f("FX OFF")};
    graphicsIndicators.clear();
    // Looks up one button per quality level the renderer offers, named "Graphics0", "Graphics1"
    // and so on, so that an index in the list equals the level.
    for (size_t i = 0; i < engine::RenderSystem::qualityLevels().size(); ++i) {
        graphicsIndicators.push_back(f(("Graphics" + std::to_string(i)).c_str()));
    }
    // Searched through the runtime, not below the panel's root like the other elements.
    if (engine::Object* volume = runtime().find("PostFXVolume")) {
        PostFXVolume = volume;
    }
    sfxVolumeBar = f("SfxVolumeBar");
    sfxVolumeFill = f("SfxVolumeFill");
    sfxVolumeValue = f("SfxVolumeValue");
    musicVolumeBar = f("MusicVolumeBar");
    musicVolumeFill = f("MusicVolumeFill");
    musicVolumeValue = f("MusicVolumeValue");
    // What the main page shows; the pages go over the same blocker.
    pMainElements.clear();
    for (size_t i = 0; i < r->childCount(); ++i) {
        engine::Object* c = r->child(i);
        // The blocker stays up behind every page, and the language list is left out because
        // ShowPage() has its own rule for it.
        if (c->name() != "Blocker" && c->name() != "languages") {
            pMainElements.emplace_back(c);
        }
    }
    // The pages are loaded under the same root only after its children were collected. Loaded
    // earlier, they would land in pMainElements and be shown and hidden with the main page.
    displayPage = engine::loadUiLayout(runtime(), "DisplayPanel", r);
    controlsPage = engine::loadUiLayout(runtime(), "ControlsPanel", r);
    if (engine::Object* c = controlsPage.get()) {
        c->add<ControlsPanel>()->Wire(c);
    }
    ShowPage("main");
}

bool OptionsPanel::WireButton(engine::Object& o, engine::UiButton& b) {
    // Buttons on the controls page are offered to ControlsPanel first; those it does not take,
    // such as its back button, fall through to the names below.
    if (engine::Object* c = controlsPage.get(); c && o.isChildOf(c)) {
        if (auto* controls = c->get<ControlsPanel>(); controls && controls->WireButton(o, b)) {
            return true;
        }
    }
    const std::string& n = o.name();
    engine::Handle<OptionsPanel> h(this);
    // Installs a click handler that reaches the panel through a handle, so a click after the panel
    // is gone does nothing. It returns true so that each case below can end with it.
    auto on = [&](auto aFn) {
        b.onClick = [h, aFn](engine::Object*) {
            if (OptionsPanel* p = h.get()) {
                aFn(*p);
            }
        };
        return true;
    };
    for (bool music : {false, true}) {
        const std::string prefix = music ? "MusicVolume" : "SfxVolume";
        if (n == prefix + "Down" || n == prefix + "Up") {
            const int step = n == prefix + "Up" ? kVolumeStep : -kVolumeStep;
            // The current volume is read at the click, not when the button is wired, so repeated
            // presses add up: 80 goes to 85, then 90. changeVolume() limits the result.
            return on([music, step](OptionsPanel& p) {
                const GameSettings::Values& v = GameSettings::values();
                p.changeVolume(music, (music ? v.musicVolume : v.effectsVolume) + step);
            });
        }
        if (n == prefix + "Bar") {
            // Pressed and dragged: update() follows the pointer along the bar.
            b.onPress = [h](engine::Object* go) {
                if (OptionsPanel* p = h.get()) {
                    p->pDraggedBar = go;
                }
            };
            b.onRelease = [h](engine::Object*) {
                if (OptionsPanel* p = h.get()) {
                    // Let go of the bar and write the file once here, since changeVolume() does
                    // not save while a bar is held.
                    p->pDraggedBar = {};
                    GameSettings::Save();
                }
            };
            return true;
        }
    }
    if (n == "DisplayButton") {
        return on([](OptionsPanel& p) { p.ShowPage("display"); });
    }
    if (n == "ControlsButton") {
        return on([](OptionsPanel& p) { p.ShowPage("controls"); });
    }
    if (n == "DisplayBackButton" || n == "ControlsBackButton") {
        return on([](OptionsPanel& p) { p.exitSettings(); });
    }
    // The mode is what follows the ten letters of the prefix, with its first letter lowered:
    // "WindowModeFullscreen" gives "fullscreen". The size test makes sure that there is a letter
    // to lower.
    if (n.rfind("WindowMode", 0) == 0 && n.size() > 10) {
        std::string mode = n.substr(10);
        mode[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(mode[0])));
        return on([mode](OptionsPanel& p) { p.changeWindowMode(mode); });
    }
    if (n == "ResolutionDown" || n == "ResolutionUp") {
        const int dir = n == "ResolutionUp" ? 1 : -1;
        return on([dir](OptionsPanel& p) { p.stepResolution(dir); });
    }
    if (n == "VSYNC ON" || n == "VSYNC OFF") {
        const bool value = n == "VSYNC ON";
        return on([value](OptionsPanel& p) { p.changeVsync(value); });
    }
    if (n == "FrameCapDown" || n == "FrameCapUp") {
        const int dir = n == "FrameCapUp" ? 1 : -1;
        return on([dir](OptionsPanel& p) { p.stepFrameCap(dir); });
    }
    if (n == "RenderScaleDown" || n == "RenderScaleUp") {
        const int dir = n == "RenderScaleUp" ? 1 : -1;
        return on([dir](OptionsPanel& p) { p.stepRenderScale(dir); });
    }
    return false;
}

void OptionsPanel::onEnable() {
    // Before start() there is nothing to refresh, as start() calls updateSettings() itself. On
    // later openings the panel returns to its main page.
    if (started()) {
        ShowPage("main");
        updateSettings();
    }
}

void OptionsPanel::update() {
    // Keys and the pad move within the open page, from its main button.
    if (auto* uiSystem = engine::UiSystem::current(); uiSystem && uiSystem->focusNavigation) {
        // The main page gives a null page here, so focus is only held inside the two pages that
        // open from it.
        engine::Object* page = pPage == "display"    ? displayPage.get()
                               : pPage == "controls" ? controlsPage.get()
                                                     : nullptr;
        engine::UiButton* f = uiSystem->focusedButton();
        // When nothing is focused, or the focus has left the open page, it is brought back to that
        // page's own button.
        if (page != nullptr && (f == nullptr || !f->object().isChildOf(page))) {
            focus(page, pPage == "display" ? "DisplayBackButton" : "Bind_accelerate_0");
        }
    }
    engine::Object* bar = pDraggedBar.get();
    if (bar == nullptr) {
        return;
    }
    auto* input = runtime().subsystem<engine::InputSystem>();
    auto* rect = bar->get<engine::UiRect>();
    // A bar without width would make the division below meaningless.
    if (input == nullptr || rect == nullptr || rect->rect.width <= 0) {
        return;
    }
    // The pointer's place along the bar becomes a whole percentage: with the bar at x 200 and 400
    // wide, a pointer at 300 gives 0.25, so 25 %. Beyond either end the clamp holds it at 0 or
    // 100.
    const float t = (input->pointerPosition().x - rect->rect.x) / rect->rect.width;
    const int percent = static_cast<int>(std::lround(std::clamp(t, 0.0f, 1.0f) * 100));
    const bool music = bar == musicVolumeBar.get();
    const GameSettings::Values& v = GameSettings::values();
    // A pointer that rests on the same percentage causes no change, which spares applying the
    // sound and redrawing the panel each frame.
    if (percent != (music ? v.musicVolume : v.effectsVolume)) {
        changeVolume(music, percent);
    }
}

void OptionsPanel::updateSettings() {
    const engine::Color white(1, 1, 1, 1);
    // Lights exactly one of the two indicators; a list with fewer than two is skipped.
    auto pair = [&](std::vector<ui::Element>& aPair, bool anOn) {
        if (aPair.size() >= 2) {
            ui::SetImageColor(aPair[0], anOn ? selectedColor : white);
            ui::SetImageColor(aPair[1], anOn ? white : selectedColor);
        }
    };
    pair(sfxIndicators, Data::sfx);
    pair(musicIndicators, Data::music);
    pair(PostProcessingIndicators, Data::highDetails);
    // Without a renderer, level 0 is shown as the chosen one.
    int quality = 0;
    if (auto* render = runtime().subsystem<engine::RenderSystem>()) {
        quality = render->qualityLevel();
    }
    for (size_t i = 0; i < graphicsIndicators.size(); ++i) {
        ui::SetImageColor(graphicsIndicators[i],
                          static_cast<int>(i) == quality ? selectedColor : white);
    }
    if (GlobalAudio* audio = Scripts::audioManager) {
        // The audio is muted from here too, so a change of the sound switches is heard through
        // this refresh and not through changeSound() itself.
        audio->MuteMusic(!InterfaceScript::SettingFromPrefs("Data.music", Data::music));
        audio->MuteSFX(!InterfaceScript::SettingFromPrefs("Data.sfx", Data::sfx));
    }
    // The post-processing object is switched together with its indicator, from the same setting.
    ui::Show(PostFXVolume,
             InterfaceScript::SettingFromPrefs("Data.highDetails", Data::highDetails));
    const GameSettings::Values& v = GameSettings::values();
    ui::SetFill(sfxVolumeFill, v.effectsVolume / 100.0f);
    ui::SetText(sfxVolumeValue, std::to_string(v.effectsVolume) + " %");
    ui::SetFill(musicVolumeFill, v.musicVolume / 100.0f);
    ui::SetText(musicVolumeValue, std::to_string(v.musicVolume) + " %");
    pRefreshDisplayPage();
}

// Redraws the display page from GameSettings::values(). The page's parts are looked up by name at
// each call, and a part that is absent is skipped.
void OptionsPanel::pRefreshDisplayPage() {
    engine::Object* page = displayPage.get();
    if (page == nullptr) {
        return;
    }
    const engine::Color white(1, 1, 1, 1);
    const GameSettings::Values& v = GameSettings::values();
    for (const char* mode : {"Windowed", "Borderless", "Fullscreen"}) {
        std::string name = mode;
        // The stored mode is in lower case while the button names are capitalised, so "Borderless"
        // is compared as "borderless".
        name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        if (engine::Object* b = page->findInDescendants(std::string("WindowMode") + mode)) {
            ui::SetImageColor(b, name == v.windowMode ? selectedColor : white);
        }
    }
    if (engine::Object* label = page->findInDescendants("ResolutionValueLabel")) {
        ui::SetText(label, std::to_string(v.width) + " \u00d7 " + std::to_string(v.height));
    }
    if (engine::Object* on = page->findInDescendants("VSYNC ON")) {
        ui::SetImageColor(on, v.vsync ? selectedColor : white);
    }
    if (engine::Object* off = page->findInDescendants("VSYNC OFF")) {
        ui::SetImageColor(off, v.vsync ? white : selectedColor);
    }
    if (engine::Object* label = page->findInDescendants("FrameCapValueLabel")) {
        // Stays as the bare key when there is no localization table.
        std::string text = "UI_Unlimited";
        if (engine::Object* o = engine::Object::find("Localization")) {
            if (auto* table = o->get<engine::Localization>()) {
                text = table->Get(text);
            }
        }
        // A cap of 0 means no limit and shows the translated word; 60 shows "60 FPS".
        ui::SetText(label, v.frameCap > 0 ? std::to_string(v.frameCap) + " FPS" : text);
    }
    if (engine::Object* label = page->findInDescendants("RenderScaleValueLabel")) {
        ui::SetText(label, std::to_string(v.renderScale) + " %");
    }
}

// The shared last step of the display settings, run after the new value has been applied.
void OptionsPanel::pStore() {
    GameSettings::Commit();
    GameSettings::Save();
}

// The clicked object's name picks the switch and its new state. A null object or another name
// changes neither flag, yet the current values are still stored and redrawn.
void OptionsPanel::changeSound(engine::Object* go) {
    const std::string name = go ? go->name() : std::string();
    if (name == "SFX ON") {
        Data::sfx = true;
    } else if (name == "SFX OFF") {
        Data::sfx = false;
    } else if (name == "MUSIC ON") {
        Data::music = true;
    } else if (name == "MUSIC OFF") {
        Data::music = false;
    }
    engine::Prefs& prefs = engine::Prefs::instance();
    // Written before updateSettings(), which passes the same keys to SettingFromPrefs() when it
    // sets the muting.
    prefs.setInt("Data.music", Data::music ? 1 : 0);
    prefs.setInt("Data.sfx", Data::sfx ? 1 : 0);
    updateSettings();
    GameSettings::Save();
}

void OptionsPanel::changePostProcessing(engine::Object* go) {
    const std::string name = go ? go->name() : std::string();
    if (name == "FX ON") {
        Data::highDetails = true;
    } else if (name == "FX OFF") {
        Data::highDetails = false;
    }
    // The preference comes before updateSettings() for the same reason as in changeSound(): the
    // refresh looks this key up to show or hide PostFXVolume.
    engine::Prefs::instance().setInt("Data.highDetails", Data::highDetails ? 1 : 0);
    if (auto* render = runtime().subsystem<engine::RenderSystem>()) {
        render->setHighDetails(Data::highDetails);
    }
    updateSettings();
    GameSettings::Save();
}

void OptionsPanel::changeGraphics(int index) {
    engine::Prefs& prefs = engine::Prefs::instance();
    // The level is stored even when there is no renderer to apply it to.
    prefs.setInt("QualitySettings", index);
    if (auto* render = runtime().subsystem<engine::RenderSystem>()) {
        render->setQualityLevel(prefs.getInt("QualitySettings", 0));
    }
    updateSettings();
    GameSettings::Save();
}

// Serves both the step buttons and the drag. The percentage is clamped, so 98 plus a step of 5
// ends at 100, and the sound is applied before the labels are redrawn.
void OptionsPanel::changeVolume(bool aMusic, int aPercent) {
    GameSettings::Values& v = GameSettings::values();
    (aMusic ? v.musicVolume : v.effectsVolume) = std::clamp(aPercent, 0, 100);
    GameSettings::ApplySound();
    GameSettings::Commit();
    if (!pDraggedBar) {
        GameSettings::Save(); // a drag is saved when it lets go
    }
    updateSettings();
}

void OptionsPanel::changeWindowMode(const std::string& aMode) {
    // An unknown mode is turned away before anything is changed or stored.
    if (!engine::App::parseWindowMode(aMode)) {
        return;
    }
    GameSettings::values().windowMode = aMode;
    GameSettings::ApplyDisplay();
    pStore();
    playSfx("Select_SFX");
    updateSettings();
}

// For a window, the usual sizes that fit are added to the display's modes. A display with the
// single mode 1920 by 1080 gives 1024x768, 1280x720, 1366x768, 1600x900 and 1920x1080: 2560x1440
// is too large, and the doubled 1920x1080 is removed.
std::vector<std::pair<int, int>>
OptionsPanel::ResolutionSteps(std::vector<std::pair<int, int>> aDisplayModes, bool aFullscreen) {
    static const std::pair<int, int> kWindowSizes[] = {{1024, 768}, {1280, 720},  {1366, 768},
                                                       {1600, 900}, {1920, 1080}, {2560, 1440}};
    std::vector<std::pair<int, int>> sizes = std::move(aDisplayModes);
    // An empty list of modes gives no limits to fit a window into, so it stays empty.
    if (!aFullscreen && !sizes.empty()) {
        int widest = 0, tallest = 0;
        for (const auto& [w, h] : sizes) {
            widest = std::max(widest, w);
            tallest = std::max(tallest, h);
        }
        for (const auto& size : kWindowSizes) {
            if (size.first <= widest && size.second <= tallest) {
                sizes.push_back(size);
            }
        }
    }
    // Pairs sort by width, then by height. The order is also needed by std::unique, which drops
    // only neighbouring duplicates, and by the binary search in stepResolution().
    std::sort(sizes.begin(), sizes.end()); // smallest first
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

void OptionsPanel::stepResolution(int aDirection) {
    GameSettings::Values& v = GameSettings::values();
    std::vector<std::pair<int, int>> modes;
    if (GameSettings::app != nullptr) {
        modes = GameSettings::app->resolutions();
    } else {
        // Without an app to ask, a fixed list stands in for the display's modes.
        modes = {{1920, 1080}, {1600, 900}, {1366, 768}, {1280, 720}};
    }
    const std::vector<std::pair<int, int>> sizes =
        ResolutionSteps(std::move(modes), v.windowMode == "fullscreen");
    const std::pair<int, int> now{v.width, v.height};
    // Finds the first size not below the current one, which need not be in the list. With
    // 1280x720, 1366x768 and 1600x900, a current 1400x800 finds index 2: up takes 1600x900 itself,
    // down takes 1366x768. A current 1366x768 finds index 1, so up has to move on to 2 and down
    // goes to 0.
    auto it = std::lower_bound(sizes.begin(), sizes.end(), now);
    size_t i = static_cast<size_t>(std::distance(sizes.begin(), it));
    if (aDirection > 0) {
        i = (it != sizes.end() && *it == now) ? i + 1 : i;
    } else {
        i = i == 0 ? 0 : i - 1;
    }
    // Covers a step up from the largest size as well as an empty list; nothing is changed then.
    if (i >= sizes.size()) {
        return;
    }
    v.width = sizes[i].first;
    v.height = sizes[i].second;
    GameSettings::ApplyDisplay();
    pStore();
    playSfx("Select_SFX");
    updateSettings();
}

void OptionsPanel::changeVsync(bool anOn) {
    GameSettings::values().vsync = anOn;
    GameSettings::ApplyDisplay();
    pStore();
    playSfx("Select_SFX");
    updateSettings();
}

void OptionsPanel::stepFrameCap(int aDirection) {
    GameSettings::Values& v = GameSettings::values();
    const int* first = std::begin(GameSettings::kFrameCaps);
    const int* last = std::end(GameSettings::kFrameCaps);
    const int* it = std::find(first, last, v.frameCap);
    if (it == last) {
        // A cap that is not in the table starts from this entry, and the press still moves one
        // step from there.
        it = first + 2; // 90
    }
    // At either end the pointer stays put, and the same cap is applied and stored again.
    if (aDirection > 0 && it + 1 != last) {
        ++it;
    } else if (aDirection < 0 && it != first) {
        --it;
    }
    v.frameCap = *it;
    GameSettings::commandLineCap = false; // the player's choice from now on
    GameSettings::ApplyDisplay();
    pStore();
    playSfx("Select_SFX");
    updateSettings();
}

void OptionsPanel::stepRenderScale(int aDirection) {
    GameSettings::Values& v = GameSettings::values();
    const int* first = std::begin(GameSettings::kRenderScales);
    const int* last = std::end(GameSettings::kRenderScales);
    // From a scale between the steps (an edited file) to the next step that way.
    const int* it = std::lower_bound(first, last, v.renderScale);
    // The search gave the first step not below the current scale. If the steps were 70 and 80, a
    // scale of 75 would find 80: up takes it as it is, down goes back to 70. Only an exact match
    // has to move on when going up.
    if (aDirection > 0) {
        it = (it != last && *it == v.renderScale) ? it + 1 : it;
    } else {
        it = it == first ? first : it - 1;
    }
    // There is no step above the current scale, so it is left alone.
    if (it == last) {
        return;
    }
    v.renderScale = *it;
    GameSettings::ApplyDisplay();
    pStore();
    playSfx("Select_SFX");
    updateSettings();
}

void OptionsPanel::ShowPage(const std::string& aPage) {
    engine::Object* languages = object().findInDescendants("languages");
    // Remembered only on leaving the main page. Between the two other pages the list is already
    // hidden, and reading it then would lose its real state.
    if (pPage == "main" && aPage != "main" && languages) {
        pLanguagesWereShown = languages->activeSelf();
    }
    pPage = aPage;
    for (ui::Element& e : pMainElements) {
        ui::Show(e, aPage == "main");
    }
    if (languages) {
        // The flag starts as false, so the list is closed until it has been open when a page was
        // opened.
        languages->setActive(aPage == "main" && pLanguagesWereShown);
    }
    ui::Show(displayPage, aPage == "display");
    ui::Show(controlsPage, aPage == "controls");
    if (aPage == "controls") {
        if (auto* c = controlsPage ? controlsPage->get<ControlsPanel>() : nullptr) {
            // The bindings are refreshed at each opening of the page, before one of its buttons
            // takes the focus.
            c->Refresh();
        }
        focus(controlsPage.get(), "Bind_accelerate_0");
    } else if (aPage == "display") {
        pRefreshDisplayPage();
        focus(displayPage.get(), "DisplayBackButton");
    } else if (started()) {
        // Only after start(): the earlier call from Wire() sets up the main page without taking
        // the focus.
        focus(&object(), "ExitSettingsButton");
    }
}

void OptionsPanel::exitSettings() {
    if (GlobalAudio* audio = Scripts::audioManager) {
        audio->PlaySFX("Back_SFX");
    }
    // One method serves the back buttons and the panel's own exit: from a page it leads to the
    // main page, and only from there does it save and close the panel.
    if (pPage != "main") {
        ShowPage("main");
        return;
    }
    GameSettings::Save();
    object().setActive(false);
}
