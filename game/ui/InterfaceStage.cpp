/*
 * Brings the interface to the screen named by stage, by sending taps to its buttons as a player
 * would. pStep counts the taps that got through, and each frame's update tries the next one until
 * it succeeds.
 */
#include "game/ui/InterfaceStage.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/core/Data.h"
#include "game/ui/InterfacePanel.h"

namespace {
// Press and release must carry the same id to count as one touch.
const int kTouch = 901;
}

// Returns false without pressing anything if the button has no tap point yet; callers then keep
// their step and try again next frame.
bool InterfaceStage::pTap(const std::string& aButton) {
    auto* ui = engine::UiSystem::current();
    auto* input = runtime().subsystem<engine::InputSystem>();
    engine::Object* o = runtime().find(aButton);
    auto p = o && ui ? ui->tapPoint(o) : std::nullopt;
    if (!p || !input) {
        return false;
    }
    pPoint = *p;
    input->touchDown(kTouch, pPoint);
    pLift = 1;
    return true;
}

void InterfaceStage::update() {
    // pTap sets pLift to 1, so the release comes on the following update, and no new tap starts in
    // that frame.
    if (pLift > 0 && --pLift == 0) {
        runtime().subsystem<engine::InputSystem>()->touchUp(kTouch, pPoint);
        return;
    }
    if (stage.rfind("replay", 0) == 0) {
        // The results screen's replay, then the angle the stage names.
        if (pStep == 0 && runtime().find("ReplayButton") && pTap("ReplayButton")) {
            pStep = 1;
        } else if (pStep == 1 && runtime().find("ReplaySkipButton")) {
            const char* angle = stage == "replay-side"    ? "ReplaySideButton"
                                : stage == "replay-above" ? "ReplayOverheadButton"
                                                          : nullptr;
            // A stage without a known angle has nothing more to tap and is done at once.
            if (angle == nullptr || pTap(angle)) {
                pStep = 2;
            }
        }
        return;
    }
    if (!Data::raceInProgress) {
        pGoTime = -1;
        return;
    }
    const double now = runtime().time().realTime;
    if (pGoTime < 0) {
        pGoTime = now;
    }
    // Waits one second of real time after the race begins; leaving the race resets the wait.
    if (now - pGoTime < 1.0) {
        return;
    }
    const bool inOptions = stage == "options" || stage == "display" || stage == "controls";
    // For "display" the steps are PauseButton (0 to 1), SettingsButton (1 to 2) and DisplayButton
    // (2 to 3), after which no branch matches.
    if ((stage == "pause" || inOptions || stage == "photo") && pStep == 0 && pTap("PauseButton")) {
        pStep = 1;
    } else if (inOptions && pStep == 1 && pTap("SettingsButton")) {
        pStep = 2;
    } else if (stage == "photo" && pStep == 1 && pTap("PhotoButton")) {
        pStep = 2;
    } else if (stage == "display" && pStep == 2 && pTap("DisplayButton")) {
        pStep = 3;
    } else if (stage == "controls" && pStep == 2 && pTap("ControlsButton")) {
        pStep = 3;
    } else if (stage == "banners" && pStep == 0) {
        if (InterfacePanel* d = InterfacePanel::Current()) {
            d->PickUp("CashBonusBig");
            d->ObtainedExtra("BonusJumpDistance");
            Data::currentChainReaction = 12;
            d->StartChainReaction();
            d->UpdateChainReaction();
            pStep = 1;
        }
    }
}
