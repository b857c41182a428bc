/*
 * Leads the player from the score screen to the next run. Each continue method picks the next step
 * from what Data holds: the level screen, the unlock screen or the restart. pShowUnlockScreens
 * swaps the two follow-up screens, pNextOutroShot moves the camera on behind them, and pRestart
 * ends the panel.
 */
#include "game/ui/ResultsPanel.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Localization.h"
#include "game/audio/GlobalAudio.h"
#include "game/camera/CameraScript.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/progression/Reward.h"
#include "game/race/TrackManager.h"
#include "game/race/TrackScript.h"
#include "game/ui/GenericFunctionsScript.h"

namespace {

void playSfx(const char* aName) {
    if (GlobalAudio* a = Scripts::audioManager) {
        a->PlaySFX(aName);
    }
}

} // namespace

void ResultsPanel::Wire(engine::Object* r) {
    auto f = [&](const char* aName) { return ui::Element(ui::Find(r, aName)); };
    resultsPanel = f("resultsPanel");
    newUnlockPanel = f("newUnlockPanel");
    levelsScreen = f("Levels");
    itemUnlockedScreen = f("ItemUnlocked");
}

void ResultsPanel::awake() {
    // Without a Localization object the handle stays empty.
    if (engine::Object* o = runtime().find("Localization")) {
        localization = o->get<engine::Localization>();
    }
}

void ResultsPanel::start() {
    engine::log::info("Results current level: " + std::to_string(Data::playerLevel));
    ui::Show(resultsPanel, true);
}

void ResultsPanel::OnResultsPanel() {
    ui::Show(resultsPanel, true);
}

// Reads Data afresh on each call, so the answer changes as soon as the reward lists or the crate's
// reward do.
bool ResultsPanel::AnyReward() {
    return !Data::levelUpRewards.empty() || !Data::missionRewards.empty() ||
           Data::newRewardFromCrate != nullptr;
}

void ResultsPanel::ResultsContinue() {
    ui::Show(resultsPanel, false);
    const size_t unlocks = Data::levelUpRewards.size() + Data::missionRewards.size();
    engine::log::info("Completed Missions: " + std::to_string(Data::completedMissions.size()));
    engine::log::info("Player level: " + std::to_string(Data::playerLevel));
    engine::log::info("Total unlocks: " + std::to_string(unlocks));
    engine::log::info("Secret crate reward: " +
                      (Data::newRewardFromCrate ? Data::newRewardFromCrate->item : "None"));
    // Completed missions win over rewards: with both, the level screen comes first and
    // LevelsContinue goes on to the rewards. Above player level 9 the level screen is left out,
    // and missions alone lead to the restart.
    if (!Data::completedMissions.empty() && Data::playerLevel <= 9) {
        pNextOutroShot();
        pShowUnlockScreens(true);
    } else if (AnyReward()) {
        pShowUnlockScreens(false);
        pNextOutroShot();
    } else {
        pRestart();
    }
    playSfx("Select_SFX");
}

void ResultsPanel::LevelsContinue() {
    // The same test as in ResultsContinue, made again here because the level screen was chosen
    // without looking at the rewards.
    if (AnyReward()) {
        pNextOutroShot();
        pShowUnlockScreens(false);
    } else {
        pRestart();
    }
    playSfx("Select_SFX");
}

void ResultsPanel::ItemUnlockedContinue() {
    pRestart();
}

// Shows one of the two screens and hides the other, so they are not seen together.
void ResultsPanel::pShowUnlockScreens(bool aLevels) {
    // The level screen first when missions were cleared; the rewards after it.
    ui::Show(levelsScreen, aLevels);
    ui::Show(itemUnlockedScreen, !aLevels);
    ui::Show(newUnlockPanel, true);
}

// Hides the whole panel and not just one screen, then starts the sound fade and the fade to black
// that goes with the restart.
void ResultsPanel::pRestart() {
    ui::Show(ui::Element(&object()), false);
    if (GlobalAudio* a = Scripts::audioManager) {
        a->FadeAllSounds(false, 0.4f);
    }
    GenericFunctionsScript::Fade("ToBlackAndRestart");
}

void ResultsPanel::pNextOutroShot() {
    TrackScript* flow = Scripts::trackScript;
    // Each link may be missing; then the camera stays where it is and the screens go on without
    // it.
    if (flow && flow->trackManager && flow->trackManager->cameraScript) {
        flow->trackManager->cameraScript->DoNextOutroCamera();
    }
}
