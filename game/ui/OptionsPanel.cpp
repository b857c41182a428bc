#include "game/ui/OptionsPanel.h"

#include "engine/core/Object.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/render/RenderSystem.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/ui/InterfaceScript.h"

void OptionsPanel::Wire(engine::Object* r) {
    auto f = [&](const char* aName) { return ui::Element(ui::Find(r, aName)); };
    sfxIndicators = {f("SFX ON"), f("SFX OFF")};
    musicIndicators = {f("MUSIC ON"), f("MUSIC OFF")};
    PostProcessingIndicators = {f("FX ON"), f("FX OFF")};
    graphicsIndicators.clear();
    for (size_t i = 0; i < engine::RenderSystem::qualityLevels().size(); ++i) {
        graphicsIndicators.push_back(f(("Graphics" + std::to_string(i)).c_str()));
    }
    if (engine::Object* volume = runtime().find("PostFXVolume")) {
        PostFXVolume = volume;
    }
}

void OptionsPanel::onEnable() {
    if (started()) {
        updateSettings();
    }
}

void OptionsPanel::updateSettings() {
    const engine::Color white(1, 1, 1, 1);
    auto pair = [&](std::vector<ui::Element>& aPair, bool anOn) {
        if (aPair.size() >= 2) {
            ui::SetImageColor(aPair[0], anOn ? selectedColor : white);
            ui::SetImageColor(aPair[1], anOn ? white : selectedColor);
        }
    };
    pair(sfxIndicators, Data::sfx);
    pair(musicIndicators, Data::music);
    pair(PostProcessingIndicators, Data::highDetails);
    int quality = 0;
    if (auto* render = runtime().subsystem<engine::RenderSystem>()) {
        quality = render->qualityLevel();
    }
    for (size_t i = 0; i < graphicsIndicators.size(); ++i) {
        ui::SetImageColor(graphicsIndicators[i],
                          static_cast<int>(i) == quality ? selectedColor : white);
    }
    if (GlobalAudio* audio = Scripts::audioManager) {
        audio->MuteMusic(!InterfaceScript::SettingFromPrefs("Data.music", Data::music));
        audio->MuteSFX(!InterfaceScript::SettingFromPrefs("Data.sfx", Data::sfx));
    }
    ui::Show(PostFXVolume,
             InterfaceScript::SettingFromPrefs("Data.highDetails", Data::highDetails));
}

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
    prefs.setInt("Data.music", Data::music ? 1 : 0);
    prefs.setInt("Data.sfx", Data::sfx ? 1 : 0);
    updateSettings();
}

void OptionsPanel::changePostProcessing(engine::Object* go) {
    const std::string name = go ? go->name() : std::string();
    if (name == "FX ON") {
        Data::highDetails = true;
    } else if (name == "FX OFF") {
        Data::highDetails = false;
    }
    engine::Prefs::instance().setInt("Data.highDetails", Data::highDetails ? 1 : 0);
    updateSettings();
}

void OptionsPanel::changeGraphics(int index) {
    engine::Prefs& prefs = engine::Prefs::instance();
    prefs.setInt("QualitySettings", index);
    if (auto* render = runtime().subsystem<engine::RenderSystem>()) {
        render->setQualityLevel(prefs.getInt("QualitySettings", 0));
    }
    updateSettings();
}

void OptionsPanel::exitSettings() {
    if (GlobalAudio* audio = Scripts::audioManager) {
        audio->PlaySFX("Back_SFX");
    }
    object().setActive(false);
}
