/*
 * Decides which screens of a track scene are shown and passes the player's choices on to
 * TrackScript. awake hides the panels and applies the stored settings, start opens the first
 * screen, and update keeps the keyboard focus on whatever screen is up. Button presses arrive in
 * OnButton, which swaps panels, plays sounds and asks for fades, while methods such as Retry and
 * Continue call the track flow directly. Data::skipStart carries the choice between the start
 * panel and an immediate run to the next start call.
 */
#include "game/ui/InterfaceScript.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiSystem.h"
#include "game/audio/GlobalAudio.h"
#include "game/camera/CameraScript.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/core/UserData.h"
#include "game/race/CrashReplay.h"
#include "game/race/TrackManager.h"
#include "game/race/TrackScript.h"
#include "game/ui/GenericFunctionsScript.h"
#include "game/ui/InterfacePanel.h"
#include "game/ui/ItemUnlocked.h"
#include "game/ui/MedalsOverviewPanel.h"
#include "game/ui/MedalsScript.h"
#include "game/ui/ResultsPanel.h"
#include "game/ui/ShopPanel.h"
#include "game/ui/StartPanel.h"
#include "game/vehicles/CarScript.h"

namespace {

// Read afresh at each call and possibly null, so callers test the result; without audio the
// interface works on silently.
GlobalAudio* audio() {
    return Scripts::audioManager;
}

void playSfx(const char* aName) {
    if (GlobalAudio* a = audio()) {
        a->PlaySFX(aName);
    }
}

void fadeAllSoundOut() {
    if (GlobalAudio* a = audio()) {
        a->FadeAllSounds(false, 0.4f);
    }
}

void playerToStart() {
    if (CarScript* car = Data::playerCarScript.get()) {
        car->setOnStartPos();
    }
}

} // namespace

// Settings are read before they are applied: the mute calls and the render calls below use the
// Data values just loaded.
void InterfaceScript::awake() {
    for (const ui::Element& p : {interfacePanel, medalsOverviewPanel, howToPlayPanel, pausePanel,
                                 resultsPanel, shopPanel, startPanel, optionsPanel}) {
        ui::Show(p, false);
    }
    const engine::Prefs& prefs = engine::Prefs::instance();
    // A player who never touched the options has the settings' defaults (sound
    // on), not silence: a missing key reads as the setting as it stands.
    Data::music = SettingFromPrefs("Data.music", Data::music);
    Data::sfx = SettingFromPrefs("Data.sfx", Data::sfx);
    Data::highDetails = SettingFromPrefs("Data.highDetails", Data::highDetails);
    if (GlobalAudio* a = audio()) {
        // Data::music and Data::sfx mean "on" while the mute calls expect "off", hence the
        // negation.
        a->MuteMusic(!Data::music);
        a->MuteSFX(!Data::sfx);
    }
    // Likewise a player who never chose a quality keeps the engine's default.
    if (auto* render = runtime().subsystem<engine::RenderSystem>()) {
        if (prefs.hasKey("QualitySettings")) {
            render->setQualityLevel(prefs.getInt("QualitySettings", 0));
        }
        // Set whether or not a quality level was stored, since Data::highDetails holds a usable
        // value either way.
        render->setHighDetails(Data::highDetails);
    }
}

// Only a stored 1 reads as true; a stored 0 or 2 is false. hasKey is what tells a stored 0 from a
// missing key: with aCurrent true, the first gives false and the second true.
bool InterfaceScript::SettingFromPrefs(const std::string& aKey, bool aCurrent) {
    const engine::Prefs& prefs = engine::Prefs::instance();
    return prefs.hasKey(aKey) ? prefs.getInt(aKey, 0) == 1 : aCurrent;
}

void InterfaceScript::start() {
    // After every awake of the scene, so the track flow is there to start.
    if (!pFirstEnable) {
        return;
    }
    pFirstEnable = false;
    // A retry goes straight into the run without the start panel. The flag is not cleared here;
    // Restart and the results screen's ContinueButton do that, so until then each new start skips
    // the panel again.
    if (Data::skipStart) {
        ui::Show(startPanel, false);
        ui::Show(interfacePanel, true);
        if (TrackScript* flow = Scripts::trackScript) {
            flow->StartRun();
        }
    } else {
        ui::Show(startPanel, true);
        pRefreshStartPanel();
    }
}

void InterfaceScript::update() {
    // The scene's table (found again only when it went away).
    if (!localization) {
        if (engine::Object* o = runtime().find("Localization")) {
            localization = o->get<engine::Localization>();
        }
    }
    // Worked out every frame, so code that shows or hides a panel doesn't have to set the focus
    // itself.
    pUpdateFocus();
}

void InterfaceScript::pUpdateFocus() {
    auto* uiSystem = engine::UiSystem::current();
    if (uiSystem == nullptr) {
        return;
    }
    // Arrow keys steer while the race display is up; elsewhere they move
    // between buttons, starting on each screen's main button.
    struct Screen {
        const ui::Element& panel;
        const char* button;
    };
    // The first shown button of a screen's list gets the focus (the results
    // screens change their main button as they go on).
    const Screen screens[] = {{optionsPanel, "ExitSettingsButton"},
                              {pausePanel, "ResumeButton"},
                              {howToPlayPanel, "BackButton"},
                              {medalsOverviewPanel, "BackButton"},
                              {shopPanel, "ActionButton"},
                              {resultsPanel, "ResultsNextButton"},
                              {resultsPanel, "LevelsContinueButton"},
                              {resultsPanel, "ItemUnlockedNextButton"},
                              {resultsPanel, "ItemUnlockedContinueButton"},
                              {resultsPanel, "ContinueButton"},
                              {startPanel, "StartButton"}};
    // Holds the first shown panel found, and later rows count only if they name that same panel.
    // With options open over the pause screen, the options row wins and the pause row is skipped,
    // so focus can't slip to the screen beneath. The table's order is therefore the priority of
    // the screens.
    const engine::Object* shownPanel = nullptr;
    for (const Screen& s : screens) {
        if (!ui::Shown(s.panel) || (shownPanel != nullptr && shownPanel != s.panel.get())) {
            continue;
        }
        shownPanel = s.panel.get();
        uiSystem->focusNavigation = true;
        engine::UiButton* focus = uiSystem->focusedButton();
        // A focus already on a visible button of this panel is left alone; otherwise each frame
        // would undo the player's arrow-key moves. A focused button that has since been hidden
        // fails the test and gets replaced.
        if (focus != nullptr && focus->object().isChildOf(s.panel.get()) &&
            focus->object().activeInHierarchy()) {
            return;
        }
        // A button that is absent or hidden is normal here, and the loop goes on to the panel's
        // next row. On the results screen, a hidden "ResultsNextButton" leads to trying
        // "LevelsContinueButton", and so on.
        engine::Object* b = ui::FindQuiet(s.panel.get(), s.button);
        if (b != nullptr && b->activeInHierarchy()) {
            uiSystem->setFocus(b->get<engine::UiButton>());
            return;
        }
    }
    // A screen is up but none of its listed buttons can be used yet: navigation stays on and the
    // focus is left as it is.
    if (shownPanel != nullptr) {
        return;
    }
    uiSystem->focusNavigation = false;
}

StartPanel* InterfaceScript::pStartPanel() const {
    engine::Object* o = startPanel.get();
    return o ? o->get<StartPanel>() : nullptr;
}

void InterfaceScript::pRefreshStartPanel() {
    if (StartPanel* p = pStartPanel()) {
        p->updatePanelInfo();
    }
}

// The name picks the branch, so the strings must match the layout objects exactly. The track flow
// may be null, and branches that use it check first; the panels still change without it.
void InterfaceScript::OnButton(engine::Object* go) {
    if (go == nullptr) {
        return;
    }
    const std::string name = go->name();
    engine::log::info(name + " received");
    TrackScript* flow = Scripts::trackScript;
    if (name == "StartButton") {
        if (GlobalAudio* a = audio()) {
            a->FadeSound("Title_MSC", 0.4f);
        }
        playSfx("Select_SFX");
        GenericFunctionsScript::Fade("ToBlackAndStartGame");
        // The car goes back to the start position before StartRun is called, so that the run
        // begins from there.
        playerToStart();
        ui::Show(startPanel, false);
        ui::Show(optionsPanel, false);
        ui::Show(interfacePanel, true);
        if (flow) {
            flow->StartRun();
        }
        GenericFunctionsScript::Fade("FromWhite");
        playSfx("Select_SFX");
    } else if (name == "ShopButton") {
        GenericFunctionsScript::Fade("FromWhite");
        ui::Show(startPanel, false);
        ui::Show(optionsPanel, false);
        ui::Show(shopPanel, true);
        if (ShopPanel* shop = pComponent<ShopPanel>(shopPanel)) {
            shop->OnShopPanel();
        }
        playSfx("Select_SFX");
        if (flow) {
            flow->ToMenuOrShop();
        }
    } else if (name == "DoneButton") {
        GenericFunctionsScript::Fade("FromBlackQuick");
        if (ShopPanel* shop = pComponent<ShopPanel>(shopPanel)) {
            // The shop's new marks are cleared as the player leaves, not on entry, so they stay up
            // during the visit.
            shop->ClearNew();
        }
        ui::Show(shopPanel, false);
        ui::Show(optionsPanel, false);
        ui::Show(startPanel, true);
        pRefreshStartPanel();
        if (flow) {
            flow->StartGame();
        }
        playSfx("Back_SFX");
        // Leaving the shop is the one button here that saves the user data, so dropping this would
        // leave shop changes unsaved at this point.
        UserData::Save();
    } else if (name == "SettingsButton") {
        playSfx("Select_SFX");
        // The options lie over the current screen, which stays shown. That is why the branches
        // that move to another screen hide optionsPanel as well.
        ui::Show(optionsPanel, true);
    } else if (name == "HowToPlayButton") {
        GenericFunctionsScript::Fade("FromWhite");
        ui::Show(howToPlayPanel, true);
        ui::Show(optionsPanel, false);
        playSfx("Select_SFX");
    } else if (name == "MedalsButton") {
        GenericFunctionsScript::Fade("FromWhite");
        ui::Show(medalsOverviewPanel, true);
        if (auto* overview = pComponent<MedalsOverviewPanel>(medalsOverviewPanel)) {
            overview->OnMedalsPanel();
        }
        // The list shows the medals as they stand when it opens.
        if (engine::Object* o = medalsOverviewPanel.get()) {
            for (auto* list : o->getInSelfAndDescendants<MedalsScript>(true)) {
                list->UpdateMedals();
            }
        }
        ui::Show(optionsPanel, false);
        playSfx("Select_SFX");
    } else if (name == "BackButton") {
        GenericFunctionsScript::Fade("FromBlackQuick");
        // How-to-play and medals share this button name, so both panels are hidden whichever one
        // was open.
        ui::Show(startPanel, true);
        ui::Show(medalsOverviewPanel, false);
        ui::Show(howToPlayPanel, false);
        ui::Show(optionsPanel, false);
        playSfx("Back_SFX");
    } else if (name == "PauseButton") {
        if (InterfacePanel* p = interfacePanelScript.get()) {
            p->InterfaceActive(false);
        }
        ui::Show(pausePanel, true);
        if (flow) {
            flow->PauseGame();
        }
        playSfx("Pause_SFX");
    } else if (name == "ResumeButton") {
        // This branch leaves the pause panel up; unPauseGame is the method that hides it and
        // brings the race display back.
        if (flow) {
            flow->UnPauseGame();
        }
        GenericFunctionsScript::Fade("FromWhite");
        playSfx("Select_SFX");
    } else if (name == "RetryButton") {
        playerToStart();
        ui::Show(pausePanel, false);
        // Makes the next start skip the start panel and go straight into the run.
        Data::skipStart = true;
        Data::retried = true;
        fadeAllSoundOut();
        GenericFunctionsScript::Fade("ToBlackAndRetry");
    } else if (name == "HomeButton") {
        playerToStart();
        ui::Show(pausePanel, false);
        fadeAllSoundOut();
        GenericFunctionsScript::Fade("ToBlackAndRestart");
        playSfx("Back_SFX");
    } else if (name == "MenuButton") {
        playerToStart();
        GenericFunctionsScript::Fade("ToBlackAndMenu");
        playSfx("Back_SFX");
    } else if (name == "ContinueButton") {
        ui::Show(resultsPanel, false);
        // Undoes what a retry may have set, so that the next start opens on the start panel.
        Data::skipStart = false;
        Data::retried = false;
        playSfx("Select_SFX");
        fadeAllSoundOut();
        GenericFunctionsScript::Fade("ToBlackAndRestart");
    } else if (name == "ReplayButton") {
        // Checked again at the click, because Results only decided whether the button shows when
        // the panel opened.
        if (CrashReplay* replay = CrashReplay::Current(); replay && replay->CanWatch()) {
            playSfx("Select_SFX");
            replay->Watch(resultsPanel.get());
        }
    } else if (name == "ItemUnlockedNextButton") {
        // ItemUnlocked sits on a child of the results panel, so pComponent, which looks only at
        // the panel's own object, wouldn't find it.
        if (engine::Object* o =
                resultsPanel ? ui::Find(resultsPanel.get(), "ItemUnlocked") : nullptr) {
            if (auto* unlocked = o->get<ItemUnlocked>()) {
                unlocked->NextItem();
            }
        }
        playSfx("Select_SFX");
    } else if (name == "ItemUnlockedContinueButton") {
        if (ResultsPanel* results = pComponent<ResultsPanel>(resultsPanel)) {
            results->ItemUnlockedContinue();
        }
        playSfx("Select_SFX");
    } else if (name == "QuitButton") {
        runtime().requestQuit();
    } else {
        engine::log::warning("Button named " + name + " is not handled in InterfaceScript");
    }
}

void InterfaceScript::Results() {
    ui::Show(interfacePanel, false);
    ui::Show(resultsPanel, true);
    // The button is searched for among hidden objects too, as an earlier call may have hidden it.
    // It is shown only when there is a crash replay that can be watched.
    if (engine::Object* replay =
            resultsPanel ? resultsPanel->findInDescendants("ReplayButton", true) : nullptr) {
        CrashReplay* crash = CrashReplay::Current();
        ui::Show(replay, crash != nullptr && crash->CanWatch());
    }
    if (ResultsPanel* results = pComponent<ResultsPanel>(resultsPanel)) {
        results->OnResultsPanel();
    }
}

// Hides the notices but leaves crashTimeActive and airTimeActive untouched; unPauseGame relies on
// them to know what to bring back.
void InterfaceScript::pauseGame() {
    if (InterfacePanel* p = interfacePanelScript.get()) {
        p->InterfaceActive(false);
        ui::Show(p->crashTime, false);
        ui::Show(p->airTime, false);
    }
    ui::Show(pausePanel, true);
    ui::Show(optionsPanel, false);
}

void InterfaceScript::unPauseGame() {
    ui::Show(optionsPanel, false);
    if (InterfacePanel* p = interfacePanelScript.get()) {
        // The race display returns only when neither notice is active. With crashTimeActive true
        // and airTimeActive false, the display stays off and only the crash notice comes back.
        if (!p->crashTimeActive && !p->airTimeActive) {
            p->InterfaceActive(true);
        }
        if (p->crashTimeActive) {
            ui::Show(p->crashTime, true);
        }
        if (p->airTimeActive) {
            ui::Show(p->airTime, true);
        }
    }
    ui::Show(pausePanel, false);
    playSfx("UnPause_SFX");
}

// The flow's StartGame runs before the start panel is refreshed, so the panel shows the state
// after it. Without a flow only the options are hidden.
void InterfaceScript::StartGame() {
    ui::Show(optionsPanel, false);
    if (TrackScript* flow = Scripts::trackScript) {
        flow->StartGame();
        GenericFunctionsScript::Fade("FromBlack");
        ui::Show(startPanel, true);
        pRefreshStartPanel();
        if (flow->trackManager && flow->trackManager->cameraScript) {
            auto* fade = flow->trackManager->cameraScript->object().add<FadeAudioScript>();
            fade->setFade(true, 1.0f);
        }
    }
}

void InterfaceScript::QuitToMenu() {
    ui::Show(startPanel, false);
    ui::Show(optionsPanel, false);
    if (TrackScript* flow = Scripts::trackScript) {
        flow->ToMenuOrShop();
        // The menu scene is real here: quitting goes back to it.
        flow->QuitTrack();
    }
}

// Restart and Retry both end in RetryGame; the flags set beforehand are the whole difference. Here
// the next start shows the start panel, after Retry it goes straight to the run.
void InterfaceScript::Restart() {
    Data::skipStart = false;
    Data::retried = false;
    if (TrackScript* flow = Scripts::trackScript) {
        flow->RetryGame();
    }
}

void InterfaceScript::Retry() {
    Data::skipStart = true;
    Data::retried = true;
    if (TrackScript* flow = Scripts::trackScript) {
        flow->RetryGame();
    }
}

// Neither Continue nor Complete touches the skip and retry flags; they differ only in whether the
// flow goes by way of the unlock screen.
void InterfaceScript::Continue() {
    if (TrackScript* flow = Scripts::trackScript) {
        flow->ContinueTrackNoUnlockScreen();
    }
}

void InterfaceScript::Complete() {
    if (TrackScript* flow = Scripts::trackScript) {
        flow->ContinueTrackWithUnlockScreen();
    }
}
