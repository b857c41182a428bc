/*
 * Drives the display over the race in two ways: update() copies speed, time, coins and upgrade
 * count from Data on each frame, while event methods show banners and switch groups of elements on
 * or off. Wire() must have filled the elements before either has something to draw on. Three flags
 * for trigger, air and crash time decide together when the regular display may come back, so those
 * methods depend on one another's order. Short-lived banners are shown at once and hidden by a
 * delayed callback, and the countdown blink runs as a sequence guarded by its own flag.
 */
#include "game/ui/InterfacePanel.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/core/Sequence.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiTween.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/Data.h"
#include "game/core/RunConfiguration.h"
#include "game/core/Scripts.h"
#include "game/race/TrackScript.h"
#include "game/ui/GenericFunctionsScript.h"
#include "game/ui/InterfaceScript.h"
#include "game/vehicles/CarScript.h"
#include "game/vehicles/InputMnager.h"

#include <algorithm>
#include <cmath>

namespace {

bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

// Without a run configuration the answer is false, so callers need no check of their own. The name
// must match an entry exactly.
bool hasGadget(const std::string& aGadget) {
    if (!Data::currRunConfig) {
        return false;
    }
    const auto& g = Data::currRunConfig->gadgets;
    return std::find(g.begin(), g.end(), aGadget) != g.end();
}

// Scales 0..255 channels to the engine's 0..1 and makes the colour opaque: (255, 0, 0) becomes (1,
// 0, 0, 1).
engine::Color rgb255(int r, int g, int b) {
    return engine::Color(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

// Does nothing when there is no audio manager, so the display also works without sound.
void playSfx(const std::string& aName) {
    if (GlobalAudio* audio = Scripts::audioManager) {
        audio->PlaySFX(aName);
    }
}

} // namespace

// Follows the chain from track flow to interface to panel and gives null at the first missing
// link, so callers have to test the result.
InterfacePanel* InterfacePanel::Current() {
    TrackScript* flow = Scripts::trackScript;
    if (flow == nullptr) {
        return nullptr;
    }
    InterfaceScript* iface = flow->interfaceScript.get();
    return iface ? iface->interfacePanelScript.get() : nullptr;
}

bool InterfacePanel::ShowControls() {
    return InputMnager::touchScreen;
}

void InterfacePanel::Wire(engine::Object* r) {
    // The strings are element names in the layout, looked up under the root r. Renaming one in the
    // layout means changing it here as well.
    auto f = [&](const char* aName) { return ui::Element(ui::Find(r, aName)); };
    airTime = f("airTime");
    coins = f("coins");
    coinsIcon = f("coinsIcon");
    coinsValue = f("coinsValue");
    pauseButton = f("pauseButton");
    crashTime = f("crashTime");
    detonator = f("detonator");
    detonatorTime = f("detonatorTime");
    detonatorFlare = f("detonatorFlare");
    detonatorUpgrades = f("detonatorUpgrades");
    extras = f("extras");
    bonus = f("bonus");
    BonusIcon = f("BonusIcon");
    BonusHeader = f("BonusHeader");
    BonusDescription = f("BonusDescription");
    chainReaction = f("chainReaction");
    ChainReactionIcon = f("ChainReactionIcon");
    ChainReactionHeader = f("ChainReactionHeader");
    ChainReactionDescription = f("ChainReactionDescription");
    multiplier = f("multiplier");
    MultiplierIcon = f("MultiplierIcon");
    MultiplierHeader = f("MultiplierHeader");
    MultiplierDescription = f("MultiplierDescription");
    item = f("item");
    pickUps = f("pickUps");
    pickUpsNameText = f("pickUpsNameText");
    pickUpsDescriptionText = f("pickUpsDescriptionText");
    spedometer = f("spedometer");
    spedometerValue = f("spedometerValue");
    spedometerBar = f("spedometerBar");
    status = f("status");
    statusIcon = f("statusIcon");
    _statusText = f("_statusText");
    gadgets = f("gadgets");
    NitroPanel = f("NitroPanel");
    MissionClearedPanel = f("MissionClearedPanel");
    misionClearedText = f("misionClearedText");
    misionClearedStars = f("misionClearedStars");
    controlsPanel = f("controlsPanel");
}

// Falls back to the key itself when the interface or its localization is missing, so a banner
// shows the key as its text.
std::string InterfacePanel::pLocalized(const std::string& aKey) const {
    if (InterfaceScript* iface = interfaceScript.get()) {
        if (engine::Localization* loc = iface->localization.get()) {
            return loc->Get(aKey);
        }
    }
    return aKey;
}

void InterfacePanel::start() {
    if (Data::currRunConfig) {
        for (const std::string& g : Data::currRunConfig->gadgets) {
            engine::Object* group = gadgets.get();
            // Gadget "TimerFreeze" switches on the child "GadgetTimerFreeze". Icons are only
            // turned on here, so those of gadgets not in the run keep the state the layout gave
            // them.
            engine::Object* icon = group ? group->findChild("Gadget" + g) : nullptr;
            if (icon != nullptr) {
                engine::log::info("Activating sprite for gadget: " + g);
                icon->setActive(true);
            } else {
                engine::log::info("Couldn't find object for gadget: " + g);
            }
        }
    }
    // For these two models the item element is left as the layout has it; any other model shows
    // it.
    if (Data::playerCarModel != "Mustang" && Data::playerCarModel != "ChevyNova") {
        ui::Show(item, true);
        engine::log::info("Item" + Data::playerCarModel);
    }
    detonatorTimeBlink = false;
    // Owning the gadget counts as the first upgrade; PickUp() adds to this number during the run.
    detonatorUpgradesAmount = hasGadget("DetonatorUpgrade") ? 1 : 0;
    ui::Show(pickUps, false);
    ui::Show(bonus, false);
    ui::Show(chainReaction, false);
    ui::Show(multiplier, false);
}

void InterfacePanel::update() {
    // With no car to read, the speedometer keeps its last value.
    if (CarScript* car = Data::playerCarScript.get()) {
        const float s = car->GetSpeed();
        // The reading is three times the car's speed, cut to a whole number and kept at 0 or
        // above: 12.5 shows as 37.
        ui::SetText(spedometerValue, std::to_string(std::max(0, static_cast<int>(3.0f * s))));
        const float top = car->GetMaxSpeed();
        // The test on the top speed avoids dividing by zero, and the clamp holds the bar at full
        // when the car exceeds its top speed.
        ui::SetFill(spedometerBar, top > 0 ? std::clamp(s / top, 0.0f, 1.0f) : 0.0f);
    }
    // While time is frozen the countdown is blue and no new blink is started. Otherwise it is red,
    // and below 10.4 a blink starts unless one is running; without that flag a new sequence would
    // start on each frame.
    if (hasGadget("TimerFreeze") && Data::freezeTime > 0.01f) {
        ui::SetTextColor(detonatorTime, rgb255(10, 130, 210));
        ui::Show(detonatorFlare, false);
    } else {
        ui::SetTextColor(detonatorTime, rgb255(255, 0, 0));
        if (Data::time < 10.4f && !detonatorTimeBlink) {
            pStartBlink();
        }
    }
    ui::SetText(detonatorTime, GenericFunctionsScript::convertTimeToStringMSS(Data::time));
    // The counter has three digits: 7 gives "007", 42 gives "042", a negative count gives "000",
    // and anything from 999 up stays at "999".
    const int n = Data::gainedCoins;
    std::string text = n <= 9    ? "00" + std::to_string(std::max(0, n))
                       : n <= 99 ? "0" + std::to_string(n)
                       : n < 999 ? std::to_string(n)
                                 : "999";
    ui::SetText(coinsValue, text);
    displayCoins = text;
    // The count appears from one upgrade on, so 2 reads "X2"; at zero the text is cleared.
    ui::SetText(detonatorUpgrades,
                detonatorUpgradesAmount >= 1 ? "X" + std::to_string(detonatorUpgradesAmount) : "");
}

void InterfacePanel::pStartBlink() {
    engine::log::info("DetonatorTimeBlink sequence started");
    detonatorTimeBlink = true;
    // The panel is passed as a parameter and not captured. A coroutine copies its parameters into
    // its own frame, while captures would live in this temporary lambda, which is gone when the
    // sequence resumes after a wait.
    startSequence([](InterfacePanel* self) -> engine::Sequence {
        // Ten rounds of 0.4 hidden and 0.6 shown cover the last ten seconds. Time gained during
        // the blink ends it at the next round. Since a round finishes with the element shown,
        // stopping between rounds does not leave the countdown hidden.
        for (int i = 0; i < 10; ++i) {
            if (!(Data::time < 10.4f)) {
                break;
            }
            ui::Show(self->detonatorTime, false);
            ui::Show(self->detonatorFlare, false);
            co_await engine::WaitGame(0.4);
            ui::Show(self->detonatorTime, true);
            ui::Show(self->detonatorFlare, true);
            co_await engine::WaitGame(0.6);
        }
        // Lets update() start another blink if the time is still, or once again, below 10.4.
        self->detonatorTimeBlink = false;
    }(this));
}

void InterfacePanel::pHideLater(const ui::Element& anElement, float aSeconds) {
    // The callback runs after this call has returned, so it holds its own copy of the element and
    // not the reference.
    ui::Element e = anElement;
    callAfter(aSeconds, [e] { ui::Show(e, false); });
}

// Understands "Ready", "Go" and "Clear" and ignores any other text. "Go" is also what turns the
// regular display on.
void InterfacePanel::StatusUpdate(const std::string& statusText) {
    if (statusText == "Ready") {
        ui::SetText(_statusText, "READY?");
        ui::Show(statusIcon, true);
        playSfx("GetReadyJingle_SFX");
    } else if (statusText == "Go") {
        ui::Show(statusIcon, false);
        ui::SetText(_statusText, "GO!?");
        InterfaceActive(true);
        playSfx("Go_SFX");
    } else if (statusText == "Clear") {
        ui::SetText(_statusText, "");
        ui::Show(statusIcon, false);
    }
}

void InterfacePanel::InterfaceActive(bool i) {
    // The driving controls need both the display on and a touch screen, unlike the other elements
    // here.
    ui::Show(controlsPanel, i && ShowControls());
    ui::Show(pauseButton, i);
    ui::Show(extras, i);
    ui::Show(detonator, i);
    ui::Show(spedometer, i);
    ui::Show(coins, i);
    ui::Show(gadgets, i);
    interfaceActive = i;
    // Hiding the display takes the status notice with it, but showing the display does not bring
    // the notice back.
    if (!i) {
        ui::Show(status, false);
    }
}

void InterfacePanel::TriggerTime(bool active) {
    if (active) {
        triggerTimeActive = true;
        InterfaceActive(false);
    } else {
        triggerTimeActive = false;
        // The display returns only when neither air time nor crash time still wants it hidden;
        // whichever of them ends later has its own say.
        if (!airTimeActive && !crashTimeActive) {
            InterfaceActive(true);
        }
        // The controls come back even if the rest of the display stays hidden for air or crash
        // time.
        ui::Show(controlsPanel, ShowControls());
    }
}

void InterfacePanel::AirTime(bool active) {
    if (!active) {
        ui::Show(airTime, false);
        airTimeActive = false;
        // The flag is cleared before this test, and the display stays hidden while trigger or
        // crash time is still on.
        if (!triggerTimeActive && !crashTimeActive) {
            InterfaceActive(true);
        }
    } else if (!triggerTimeActive) {
        airTimeActive = true;
        ui::Show(airTime, true);
        InterfaceActive(false);
    }
    // InterfaceActive(false) has just hidden the controls along with the rest, so they are put
    // back for a touch player during the jump.
    ui::Show(controlsPanel, ShowControls());
}

void InterfacePanel::CrashTime(bool active) {
    if (active) {
        // This flag must be set before the two calls below. Both bring the regular display back
        // when they see no other reason to hide it, and the flag is that reason.
        crashTimeActive = true;
        AirTime(false);
        TriggerTime(false);
        ui::Show(crashTime, true);
        InterfaceActive(false);
    } else {
        // Ending crash time removes the notice and the flag but does not show the regular display;
        // that takes a call of InterfaceActive(true), as StatusUpdate("Go") makes.
        ui::Show(crashTime, false);
        crashTimeActive = false;
    }
    ui::Show(controlsPanel, ShowControls());
}

void InterfacePanel::MissionCleared(const std::string& aMissionName, int anXp) {
    engine::log::info("InterfacePanelScript received MissionCleared: " + aMissionName);
    ui::Show(MissionClearedPanel, true);
    // The text key is the mission name plus "Text". The xp picks the picture for 1, 2 or 3 stars,
    // and another value leaves the previous picture in place.
    ui::SetText(misionClearedText, pLocalized(aMissionName + "Text"));
    if (anXp == 1) {
        ui::SetSprite(misionClearedStars, oneStarMission);
    } else if (anXp == 2) {
        ui::SetSprite(misionClearedStars, towStarMission);
    } else if (anXp == 3) {
        ui::SetSprite(misionClearedStars, threeStarMission);
    }
    playSfx("MissionCleared_SFX");
    pHideLater(MissionClearedPanel, 2.0f);
}

void InterfacePanel::CoinUp() {
    if (engine::Object* icon = coinsIcon.get()) {
        if (auto* pulse = icon->get<engine::UiTween>()) {
            // Rewinding first makes the icon pulse from the start again when coins follow one
            // another quickly.
            pulse->resetToBeginning();
            pulse->playForward();
        }
    }
}

void InterfacePanel::PickUp(const std::string& name) {
    // Names that contain "ExplosionTrigger" are reduced to that word, so variants share one sound,
    // "PickUpExplosionTrigger_SFX", and one row of the table below.
    const std::string k = contains(name, "ExplosionTrigger") ? "ExplosionTrigger" : name;
    if (GlobalAudio* audio = Scripts::audioManager) {
        if (engine::AudioSource* sound = audio->PlaySFX("PickUp" + k + "_SFX");
            sound && k == "Coin") {
            // A chain's shower of coins gives way first when every voice is busy,
            // so it never cuts a blast short.
            sound->setPriority(128);
        }
    }
    struct Row {
        const char* kind;
        const char* nameText;
        engine::Color nameColor;
        const char* description;
        engine::Color descriptionColor;
    };
    static const Row kRows[] = {
        {"CashBonus", "1,000 POINTS!", rgb255(93, 202, 94), "Sweet!", rgb255(255, 255, 255)},
        {"CashBonusBig", "10,000 POINTS!", rgb255(255, 210, 84), "Nice!", rgb255(255, 255, 255)},
        {"Shield", "SHIELD", rgb255(255, 210, 84), "You're indestructible!!",
         rgb255(255, 255, 255)},
        {"QuadDamage", "INVINCIBLE", rgb255(177, 35, 172), "Wreck on impact!",
         rgb255(255, 255, 255)},
        {"InstantNitro", "INSTANT NITRO!", rgb255(31, 139, 189), "Super Speed!",
         rgb255(255, 255, 255)},
        {"TimeBonus", "OVERTIME", rgb255(0, 0, 0), "More time to play.", rgb255(188, 28, 28)},
        {"InstantExplosion", "FLAME BURST", rgb255(255, 210, 84), "BOOM!!", rgb255(188, 28, 28)},
        {"ExplosionTrigger", "REMOTE TRIGGER", rgb255(239, 134, 18), "Stand Back.",
         rgb255(255, 210, 84)},
        {"DetonatorUpgrade", "DYNAMITE UPGRADE", rgb255(188, 28, 28), "More bang for your buck.",
         rgb255(0, 0, 0)},
        {"HiddenPackage", "GOLDEN WRENCH", rgb255(255, 210, 84), "Collect all 10!",
         rgb255(0, 0, 0)},
        {"SecretCrate", "SECRET CRATE FOUND", rgb255(255, 210, 84), "What's inside?",
         rgb255(0, 0, 0)},
        {"SmokeScreen", "", engine::Color(0.5f, 0.5f, 0.5f, 1), "", rgb255(0, 0, 0)},
        {"Repair", "", rgb255(93, 202, 94), "", rgb255(255, 255, 255)},
        {"CashBonusSmall", "", rgb255(93, 202, 94), "", rgb255(255, 255, 255)},
    };
    // Coins and score multipliers have their own display, so the pick-up banner is hidden for
    // them. The multiplier names change form on the way: "ScoreMultiplierx2" becomes
    // "ScoreMultiplier2X", the form that Multiplier() compares and builds its text keys from.
    if (k == "Coin") {
        ui::Show(pickUps, false);
        CoinUp();
    } else if (k == "ScoreMultiplierx2") {
        ui::Show(pickUps, false);
        Multiplier("ScoreMultiplier2X");
    } else if (k == "ScoreMultiplierx4") {
        ui::Show(pickUps, false);
        Multiplier("ScoreMultiplier4X");
    } else {
        // The pointer may outlive the loop because the table is static. A name without a row still
        // shows the banner, with blank texts in white.
        const Row* row = nullptr;
        for (const Row& r : kRows) {
            if (k == r.kind) {
                row = &r;
                break;
            }
        }
        ui::Show(pickUps, true);
        ui::SetText(pickUpsNameText, row ? row->nameText : "");
        ui::SetTextColor(pickUpsNameText, row ? row->nameColor : rgb255(255, 255, 255));
        ui::SetText(pickUpsDescriptionText, row ? row->description : "");
        ui::SetTextColor(pickUpsDescriptionText,
                         row ? row->descriptionColor : rgb255(255, 255, 255));
        if (k == "DetonatorUpgrade") {
            // Only the number changes here; update() writes it to the display.
            ++detonatorUpgradesAmount;
        }
    }
    pHideLater(pickUps, 3.0f);
}

void InterfacePanel::Multiplier(const std::string& type) {
    if (type == "ScoreMultiplier4X") {
        ui::SetSprite(MultiplierIcon, MultiplierX4);
    } else if (type == "ScoreMultiplier2X") {
        ui::SetSprite(MultiplierIcon, MultiplierX2);
    }
    ui::Show(multiplier, true);
    // For "ScoreMultiplier4X" the header key is "PickUpScoreMultiplier4XHeaderText". An unknown
    // type still gets its keys built this way but keeps the previous icon.
    ui::SetText(MultiplierHeader, pLocalized("PickUp" + type + "HeaderText"));
    ui::SetText(MultiplierDescription, pLocalized("PickUp" + type + "DescriptionText"));
    pHideLater(multiplier, 2.0f);
}

void InterfacePanel::ObtainedExtra(const std::string& anExtra) {
    // Extras with "Score" or "Chain" in the name get no bonus banner; multipliers and chain
    // reactions have banners of their own.
    if (contains(anExtra, "Score") || contains(anExtra, "Chain")) {
        return;
    }
    ui::Show(bonus, true);
    if (anExtra == "BonusSpeed") {
        ui::SetSprite(BonusIcon, BonusSpeed);
    } else if (anExtra == "BonusJumpHeight") {
        ui::SetSprite(BonusIcon, BonusJumpHeight);
    } else if (anExtra == "BonusJumpDistance") {
        ui::SetSprite(BonusIcon, BonusJumpDistance);
    }
    ui::SetText(BonusHeader, pLocalized(anExtra + "HeaderText"));
    ui::SetText(BonusDescription, pLocalized(anExtra + "DescriptionText"));
    pHideLater(bonus, 2.0f);
}

void InterfacePanel::StartChainReaction() {
    // The count is written before the banner appears, so the number of an earlier chain is not
    // seen. The icon is left to UpdateChainReaction().
    ui::SetText(ChainReactionDescription, std::to_string(Data::currentChainReaction));
    ui::Show(chainReaction, true);
}

void InterfacePanel::UpdateChainReaction() {
    const int n = Data::currentChainReaction;
    // Up to 9 the icon is small, from 10 to 24 medium, and from 25 on big.
    ui::SetSprite(ChainReactionIcon, n > 24  ? ChainReactionBig
                                     : n > 9 ? ChainReactionMedium
                                             : ChainReactionSmall);
    ui::SetText(ChainReactionDescription, std::to_string(n));
}

void InterfacePanel::EndChainReaction() {
    // Hidden at once and not by a timer, since the caller decides when the chain is over.
    ui::Show(chainReaction, false);
}
