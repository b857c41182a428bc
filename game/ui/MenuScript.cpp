/*
 * Runs the menu from its first frame to the loading of the track scene. Wire() looks up the named
 * objects under the root, and start() relies on them to hide the loading bar and to open the name
 * panel when NeedsName() says so. The chosen track goes to Data, the name and icon go to the
 * preferences, and pLoad marks that StartGame() has begun a load.
 */
#include "game/ui/MenuScript.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/core/Sequence.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTextInput.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/ui/GameSprites.h"

#include <algorithm>

void MenuScript::Wire(engine::Object* r) {
    auto f = [&](const char* aName) { return ui::Element(ui::Find(r, aName)); };
    loadingBarFill = f("loadingBarFill");
    // The frame is not looked up by name but taken as the fill's parent, so it stays unset when
    // the fill is not found.
    if (engine::Object* fill = loadingBarFill.get()) {
        pLoadingBar = fill->parent();
    }
    loadingText = f("loadingText");
    NewPanel = f("NewPanel");
    playerNameInput = f("playerNameInput");
    playerSelectedIcon = f("playerSelectedIcon");
}

bool MenuScript::NeedsName() {
    const engine::Prefs& prefs = engine::Prefs::instance();
    return !prefs.hasKey("PlayerName") || prefs.getString("PlayerName") == "Null";
}

void MenuScript::start() {
    Scripts::menuScript = this;
    ui::Show(loadingBarFill, false);
    ui::Show(pLoadingBar, false);
    ui::Show(loadingText, false);
    if (GlobalAudio* audio = Scripts::audioManager) {
        audio->PlayMusic("Title_MSC", 1.0f, -1);
    }
    if (Data::Shared.contains("Misc") && Data::Shared.at("Misc")->d().contains("BuildingCamFoV")) {
        engine::log::info("BuildingCamFoV " +
                          std::to_string(Data::Shared.at("Misc")->d().at("BuildingCamFoV")->f()));
    }
    SetTrack(Data::track);
    Data::playerCarModel = Data::playerCar;
    Data::scene = "Menu";
    ui::Show(NewPanel, NeedsName());
    if (NeedsName()) {
        // The name field has the keyboard at once.
        engine::Object* field = playerNameInput.get();
        if (auto* ui = engine::UiSystem::current(); ui && field) {
            ui->beginEditing(field->get<engine::UiTextInput>());
        }
    }
    const int icon = engine::Prefs::instance().getInt("PlayerIcon", 0);
    // A stored number that has no picture leaves the icon as it was.
    if (GameSprites::Has("PlayerIcon" + std::to_string(icon))) {
        ui::SetSprite(playerSelectedIcon,
                      GameSprites::getUnlockSprite("PlayerIcon" + std::to_string(icon)));
    }
}

void MenuScript::onDestroy() {
    // Another menu may have registered itself in the meantime; its pointer must survive the end of
    // this one.
    if (Scripts::menuScript == this) {
        Scripts::menuScript = nullptr;
    }
}

void MenuScript::SetTrack(int aTrackNumber) {
    Data::track = aTrackNumber;
}

void MenuScript::StartGame() {
    // pLoad is not cleared once the load is done, so later presses do nothing for the life of this
    // object.
    if (pLoad) {
        return; // already loading
    }
    if (GlobalAudio* audio = Scripts::audioManager) {
        audio->PlaySFX("Select_SFX");
    }
    ui::Show(loadingBarFill, true);
    ui::Show(pLoadingBar, true);
    ui::Show(loadingText, true);
    pLoad = runtime().loadSceneAsync("Track");
    ui::SetFill(loadingBarFill, std::clamp(pLoad->progress, 0.0f, 1.0f));
    ui::SetText(loadingText, "LOADING DONE!");
    // The load and the bar are passed as parameters, not captured: a coroutine copies its
    // parameters into its own frame, while captures would die with this temporary lambda at the
    // end of the statement. The shared pointer keeps the load alive while the loop polls it.
    startSequence(
        [](std::shared_ptr<engine::SceneLoad> aLoad, ui::Element aBar) -> engine::Sequence {
            while (!aLoad->done) {
                ui::SetFill(aBar, std::clamp(aLoad->progress, 0.0f, 1.0f));
                co_await engine::NextFrame{};
            }
        }(pLoad, loadingBarFill));
}

void MenuScript::setPlayerIcon(int iconID) {
    if (GlobalAudio* audio = Scripts::audioManager) {
        audio->PlaySFX("Select_SFX");
    }
    engine::Prefs::instance().setInt("PlayerIcon", iconID);
    const std::string key =
        "PlayerIcon" + std::to_string(engine::Prefs::instance().getInt("PlayerIcon", 0));
    ui::SetSprite(playerSelectedIcon, GameSprites::getUnlockSprite(key));
}

void MenuScript::saveUser() {
    engine::Object* field = playerNameInput.get();
    auto* input = field ? field->get<engine::UiTextInput>() : nullptr;
    const std::string name = input ? input->text : std::string();
    engine::Prefs::instance().setString("PlayerName", name);
    ui::Show(NewPanel, false);
}
