/*
 * Fills three rows from the missions in Data and slides them in and out with a tween.
 * buttonMessage is the state that ties the methods together: ShowMissions() and HideMissions() set
 * it to the opposite operation and start the tween, and TweenDone() reads it at the end to decide
 * on folding and arrows. Wire() has to run before start(), which uses the tween it found.
 */
#include "game/ui/MissionsPanel.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiTween.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/progression/Mission.h"

namespace {

void playSfx(const char* aName) {
    if (GlobalAudio* a = Scripts::audioManager) {
        a->PlaySFX(aName);
    }
}

} // namespace

void MissionsPanel::Wire(engine::Object* r) {
    auto f = [&](const char* aName) { return ui::Element(ui::Find(r, aName)); };
    MissionAnimation = f("MissionAnimation");
    mission1Label = f("mission1Label");
    mission2Label = f("mission2Label");
    mission3Label = f("mission3Label");
    mission1Stars = f("mission1Stars");
    mission2Stars = f("mission2Stars");
    mission3Stars = f("mission3Stars");
    missionsDirLeft = f("missionsDirLeft");
    missionsDirRight = f("missionsDirRight");
    boxCollider = f("MissionsButton");
    if (engine::Object* slide = MissionAnimation.get()) {
        tweenPosition = slide->get<engine::UiTween>();
    }
    if (engine::UiTween* t = tweenPosition.get()) {
        // The callback holds a handle instead of a bare this, so a tween that finishes after the
        // panel is gone finds nothing to call.
        engine::Handle<MissionsPanel> self(this);
        t->onFinished = [self] {
            if (MissionsPanel* p = self.get()) {
                p->TweenDone();
            }
        };
    }
}

void MissionsPanel::start() {
    // The list starts folded away, its tab showing.
    if (engine::UiTween* t = tweenPosition.get()) {
        t->resetToBeginning();
    }
    if (engine::Object* o = runtime().find("Localization")) {
        localization = o->get<engine::Localization>();
    }
    UpdateMissions();
    // No slide has run yet, but buttonMessage starts as "ShowMissions", so this call folds the
    // list and sets the down arrows.
    TweenDone();
}

// The number is the mission's xp: with xp 2 the picture is "Star2Empty" while open and "Star2"
// once completed.
std::string MissionsPanel::StarsPicture(const Mission& aMission) {
    return "Star" + std::to_string(aMission.xp) + (aMission.completed ? "" : "Empty");
}

void MissionsPanel::UpdateMissions() {
    const engine::Localization* loc = localization.get();
    // Without a localization table the key itself is shown.
    auto text = [loc](const std::string& aKey) { return loc ? loc->Get(aKey) : aKey; };
    const Mission* missions[] = {Data::scoreMission.get(), Data::wreckMission.get(),
                                 Data::miscMission.get()};
    const ui::Element* labels[] = {&mission1Label, &mission2Label, &mission3Label};
    const ui::Element* stars[] = {&mission1Stars, &mission2Stars, &mission3Stars};
    for (int k = 0; k < 3; ++k) {
        // A row without a mission keeps its former label and stars.
        if (missions[k] == nullptr) {
            continue;
        }
        ui::SetText(*labels[k], text(missions[k]->missionName + "Text"));
        ui::SetSprite(*stars[k], StarsPicture(*missions[k]));
    }
}

void MissionsPanel::pTouchArea(bool anEnabled) {
    if (engine::Object* o = boxCollider.get()) {
        if (auto* b = o->get<engine::UiButton>()) {
            b->interactable = anEnabled;
        }
    }
}

void MissionsPanel::OnTab() {
    if (buttonMessage == "ShowMissions") {
        ShowMissions();
    } else {
        HideMissions();
    }
}

void MissionsPanel::ShowMissions() {
    UpdateMissions();
    // The rows must be visible before the slide starts, and the tab stays dead until TweenDone()
    // so that a click cannot turn the list around halfway.
    pFoldedAway(false);
    pTouchArea(false);
    buttonMessage = "HideMissions";
    if (engine::UiTween* t = tweenPosition.get()) {
        t->playForward();
    } else {
        TweenDone();
    }
    playSfx("Pause_SFX");
}

void MissionsPanel::HideMissions() {
    pTouchArea(false);
    // Set before the tween starts, because TweenDone() reads it. The rows are not folded here:
    // they stay visible while they slide up.
    buttonMessage = "ShowMissions";
    if (engine::UiTween* t = tweenPosition.get()) {
        t->playReverse();
    } else {
        // With no tween nothing would report the end, so the final state is set directly.
        TweenDone();
    }
    playSfx("UnPause_SFX");
}

// Folded up, the list would show through the top bar: only its tab stays.
void MissionsPanel::pFoldedAway(bool aFolded) {
    engine::Object* slide = MissionAnimation.get();
    if (slide == nullptr) {
        return;
    }
    for (size_t i = 0; i < slide->childCount(); ++i) {
        engine::Object* c = slide->child(i);
        if (c != boxCollider.get()) {
            c->setActive(!aFolded);
        }
    }
}

void MissionsPanel::TweenDone() {
    pTouchArea(true);
    pFoldedAway(buttonMessage == "ShowMissions");
    const std::string arrow = buttonMessage == "ShowMissions" ? "MissionsDown" : "MissionsUp";
    ui::SetSprite(missionsDirLeft, arrow);
    ui::SetSprite(missionsDirRight, arrow);
}
