/*
 * Runs a settings page on which the player rebinds driving keys and switches rumble and the touch
 * layout. Wire finds the page's widgets and WireButton turns button names into calls on the panel.
 * BeginBinding starts a wait, and update, run every frame, ends it by cancelling, clearing the
 * slot or handing a key to Bind. A non-empty pAction is what marks the wait, and the keyboard
 * capture flag is raised and dropped along with it. Changes are saved through pCommit, and Refresh
 * redraws the page from the bindings and settings.
 */
#include "game/ui/ControlsPanel.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/GameSettings.h"
#include "game/core/Scripts.h"

#include <cctype>

namespace {

// Gives null when there is no runtime, so callers test the result instead of assuming a running
// engine.
engine::InputSystem* inputSystem() {
    return engine::Runtime::exists() ? engine::Runtime::current().subsystem<engine::InputSystem>()
                                     : nullptr;
}

engine::InputBindings* bindings() {
    engine::InputSystem* input = inputSystem();
    if (input == nullptr) {
        return nullptr;
    }
    // An empty action list means nothing has defined the driving actions yet, so they are defined
    // on first use. Without this the page would have no actions to list or bind.
    if (input->bindings().actions().empty()) {
        GameSettings::DefineActions(input->bindings());
    }
    return &input->bindings();
}

void playSfx(const char* aName) {
    if (GlobalAudio* a = Scripts::audioManager) {
        a->PlaySFX(aName);
    }
}

// While the flag is set the interface leaves key presses to the panel. Each path that ends a wait
// has to drop it again.
void captureKeys(bool anOn) {
    if (auto* ui = engine::UiSystem::current()) {
        ui->captureKeys = anOn;
    }
}

// The order matters to ApplyTouchLayout: entry 0 decides which side the layout is on, and entries
// 2 and 3 are the steering pair that trades places.
const char* const kDrivingButtons[] = {"Acceleration", "Brake",   "Left",
                                       "Right",        "PowerUP", "Detonate"};

} // namespace

std::string ControlsPanel::ActionKey(const std::string& anAction) {
    // Handled apart because raising only the first letter would give "UI_ActLookback", while the
    // key has a capital B as well.
    if (anAction == "lookback") {
        return "UI_ActLookBack";
    }
    std::string key = "UI_Act" + anAction;
    // "UI_Act" takes indices 0 to 5, so index 6 is the action's first letter: "brake" becomes
    // "UI_ActBrake". The cast to unsigned char is needed because toupper is undefined for negative
    // char values.
    key[6] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[6])));
    return key;
}

// Must run before Refresh can draw anything, since Refresh returns while pRoot is null. It does
// not draw the page itself.
void ControlsPanel::Wire(engine::Object* aRoot) {
    pRoot = aRoot;
    auto f = [&](const char* aName) { return ui::Element(ui::Find(aRoot, aName)); };
    message = f("controlsMessage");
    gamepadName = f("gamepadName");
    keyboardTab = f("KeyboardTab");
    gamepadTab = f("GamepadTab");
    rumbleOn = f("RUMBLE ON");
    rumbleOff = f("RUMBLE OFF");
    touchLeft = f("TOUCH LEFT");
    touchRight = f("TOUCH RIGHT");
}

// Returns true when the name belongs to this page and the click has been hooked up, and false so
// that the caller can deal with the button otherwise.
bool ControlsPanel::WireButton(engine::Object& o, engine::UiButton& b) {
    const std::string& n = o.name();
    // The click holds a handle rather than this, so a button that outlives the panel does nothing
    // when pressed.
    engine::Handle<ControlsPanel> h(this);
    auto on = [&](auto aFn) {
        b.onClick = [h, aFn](engine::Object*) {
            if (ControlsPanel* p = h.get()) {
                aFn(*p);
            }
        };
        return true;
    };
    if (n == "KeyboardTab") {
        return on([](ControlsPanel& p) { p.SelectDevice(engine::BindDevice::Keyboard); });
    }
    if (n == "GamepadTab") {
        return on([](ControlsPanel& p) { p.SelectDevice(engine::BindDevice::Gamepad); });
    }
    if (n == "ResetControlsButton") {
        return on([](ControlsPanel& p) { p.ResetToDefaults(); });
    }
    if (n == "RUMBLE ON" || n == "RUMBLE OFF") {
        const bool value = n == "RUMBLE ON";
        return on([value](ControlsPanel& p) { p.SetRumble(value); });
    }
    if (n == "TOUCH LEFT" || n == "TOUCH RIGHT") {
        const bool left = n == "TOUCH LEFT";
        return on([left](ControlsPanel& p) { p.SetLeftHanded(left); });
    }
    // "Bind_<action>_<slot>"
    if (n.rfind("Bind_", 0) == 0 && n.size() > 7 && n[n.size() - 2] == '_') {
        // Cuts off the 5 characters of "Bind_" and the 2 of the slot suffix. "Bind_accelerate_1"
        // has 17 characters, so 10 are taken from index 5, giving "accelerate" and slot 1. Refresh
        // builds the same names, so the two must change together.
        const std::string action = n.substr(5, n.size() - 7);
        const int slot = n.back() == '1' ? 1 : 0;
        return on([action, slot](ControlsPanel& p) { p.BeginBinding(action, slot); });
    }
    return false;
}

std::string ControlsPanel::pText(const std::string& aKey) const {
    if (engine::Object* o = engine::Object::find("Localization")) {
        if (auto* table = o->get<engine::Localization>()) {
            return table->Get(aKey);
        }
    }
    // Without a localisation table the key itself is shown, so the page still has text.
    return aKey;
}

// The text is also kept in pMessage, which messageText() hands out.
void ControlsPanel::pSay(const std::string& aText) {
    pMessage = aText;
    ui::SetText(message, aText);
}

void ControlsPanel::pCommit() {
    GameSettings::Commit();
    GameSettings::Save();
}

void ControlsPanel::SelectDevice(engine::BindDevice aDevice) {
    // A wait belongs to the device it began on, so it ends before the device changes. Otherwise
    // the next key would be bound for the other tab.
    CancelBinding();
    device = aDevice;
    pSay("");
    playSfx("Select_SFX");
    Refresh();
}

void ControlsPanel::BeginBinding(const std::string& anAction, int aSlot) {
    engine::InputBindings* b = bindings();
    // Unknown actions are turned away here, so a wait only starts for an action the bindings know.
    if (b == nullptr || !b->has(anAction)) {
        return;
    }
    // Starting on another slot during a wait simply replaces the target. The Refresh below then
    // moves the "..." to the new button.
    pAction = anAction;
    pSlot = aSlot;
    // The key or tap that chose the slot is not the one to bind.
    pBeganFrame = runtime().time().frameCount;
    captureKeys(true);
    pSay(pText(device == engine::BindDevice::Gamepad ? "UI_PressPad" : "UI_PressKey") + " " +
         pText(ActionKey(anAction)) + " " + pText("UI_PressCancel"));
    playSfx("Select_SFX");
    Refresh();
}

void ControlsPanel::CancelBinding() {
    if (!pAction.empty()) {
        // Cleared before Refresh, which would otherwise still draw the slot as waiting.
        pAction.clear();
        pSay("");
        Refresh();
    }
    // Released even when nothing was waited for, so calling this at any time is harmless to the
    // wait state.
    captureKeys(false);
}

bool ControlsPanel::Bind(const std::string& aKey) {
    engine::InputBindings* b = bindings();
    if (b == nullptr || pAction.empty()) {
        return false;
    }
    const engine::InputBindings::BindResult r = b->bind(device, pAction, pSlot, aKey);
    const std::string shown = "\"" + engine::InputBindings::displayName(aKey) + "\"";
    if (!r.ok) {
        // Refused: the slot keeps its key and the panel keeps waiting for another.
        pSay(r.conflict.empty()
                 ? shown + " " + pText("UI_BindRefused")
                 : shown + " " + pText("UI_BindConflict") + " " + pText(ActionKey(r.conflict)));
        playSfx("Back_SFX");
        Refresh();
        return false;
    }
    // The wait ends only on success. A refused key returned above with pAction intact, so update
    // goes on listening.
    pAction.clear();
    captureKeys(false);
    pCommit();
    pSay(pText("UI_BindDone"));
    playSfx("Select_SFX");
    Refresh();
    return true;
}

void ControlsPanel::ResetToDefaults() {
    CancelBinding();
    if (engine::InputBindings* b = bindings()) {
        // Only the device of the open tab is reset; the other one keeps its keys.
        b->resetToDefaults(device);
    }
    pCommit();
    pSay(pText("UI_ControlsReset"));
    playSfx("Select_SFX");
    Refresh();
}

void ControlsPanel::SetRumble(bool anOn) {
    GameSettings::values().rumble = anOn;
    // Applied before the sample rumble below, so the new setting is already in force when it
    // plays.
    GameSettings::ApplyControls();
    pCommit();
    if (anOn) {
        if (engine::InputSystem* input = inputSystem()) {
            input->rumble(0.5f, 0.25f); // what it feels like
        }
    }
    playSfx("Select_SFX");
    Refresh();
}

void ControlsPanel::SetLeftHanded(bool aLeft) {
    GameSettings::values().leftHanded = aLeft;
    pCommit();
    // The race's on-screen controls move at once.
    if (engine::Object* iface = engine::Object::find("Interface")) {
        ApplyTouchLayout(iface, aLeft);
    }
    playSfx("Select_SFX");
    Refresh();
}

void ControlsPanel::Refresh() {
    if (pRoot == nullptr) {
        return;
    }
    const engine::Color white(1, 1, 1, 1);
    engine::InputBindings* b = bindings();
    if (b != nullptr) {
        for (const std::string& action : b->actions()) {
            const engine::InputBindings::Keys& keys = b->keys(action, device);
            for (int slot = 0; slot < engine::InputBindings::kSlots; ++slot) {
                const std::string name = "Bind_" + action + "_" + std::to_string(slot);
                engine::Object* button = pRoot->findInDescendants(name);
                if (button == nullptr) {
                    continue;
                }
                // Exactly the slot being waited for shows "..." and the highlight; the others show
                // their key.
                const bool waitingHere = pAction == action && pSlot == slot;
                const std::string& key = keys[static_cast<size_t>(slot)];
                if (engine::Object* label = button->findInDescendants(name + "Label")) {
                    ui::SetText(label,
                                waitingHere ? "..." : engine::InputBindings::displayName(key));
                }
                ui::SetImageColor(button, waitingHere ? selectedColor : white);
            }
        }
    }
    const bool pad = device == engine::BindDevice::Gamepad;
    ui::SetImageColor(keyboardTab, pad ? white : selectedColor);
    ui::SetImageColor(gamepadTab, pad ? selectedColor : white);
    std::string pads;
    if (engine::InputSystem* input = inputSystem()) {
        for (const std::string& n : input->gamepads()) {
            pads += (pads.empty() ? "" : ", ") + n;
        }
    }
    ui::SetText(gamepadName, pads.empty() ? pText("UI_NoGamepad") : pads);
    const GameSettings::Values& v = GameSettings::values();
    ui::SetImageColor(rumbleOn, v.rumble ? selectedColor : white);
    ui::SetImageColor(rumbleOff, v.rumble ? white : selectedColor);
    ui::SetImageColor(touchLeft, v.leftHanded ? selectedColor : white);
    ui::SetImageColor(touchRight, v.leftHanded ? white : selectedColor);
}

void ControlsPanel::update() {
    if (pAction.empty()) {
        return;
    }
    engine::InputSystem* input = inputSystem();
    // Waits for a later frame than the one that began the wait: begun in frame 100, keys are read
    // from frame 101 on.
    if (input == nullptr || runtime().time().frameCount <= pBeganFrame) {
        return;
    }
    captureKeys(true);
    for (const std::string& key : input->keysDown()) {
        // Tested before any binding, so Escape ends the wait on either tab and the pad's start
        // button ends it on the gamepad tab.
        if (key == "escape" || (key == "pad start" && device == engine::BindDevice::Gamepad)) {
            CancelBinding();
            playSfx("Back_SFX");
            return;
        }
        if ((key == "delete" || key == "backspace") && device == engine::BindDevice::Keyboard) {
            if (engine::InputBindings* b = bindings()) {
                // Must come before pAction is cleared, as it names the slot to free. The wait ends
                // here, so these two keys never reach Bind from this loop.
                b->clear(device, pAction, pSlot);
            }
            pAction.clear();
            captureKeys(false);
            pCommit();
            pSay("");
            Refresh();
            return;
        }
        // Keys of the other device, and the mouse, wait on.
        if (engine::InputBindings::deviceOf(key) != device || key.rfind("mouse ", 0) == 0) {
            continue;
        }
        // One key is tried per frame. If it is refused the wait stays open and a later frame tries
        // again.
        Bind(key);
        return;
    }
}

void ControlsPanel::onDisable() {
    // Closing the page during a wait would otherwise leave the keys captured.
    CancelBinding();
}

void ControlsPanel::ApplyTouchLayout(engine::Object* aRoot, bool aLeftHanded) {
    if (aRoot == nullptr) {
        return;
    }
    engine::UiRect* rects[6] = {};
    for (int i = 0; i < 6; ++i) {
        engine::Object* o = aRoot->findInDescendants(kDrivingButtons[i]);
        rects[i] = o ? o->get<engine::UiRect>() : nullptr;
        // All six controls are looked up before one is moved, so a root lacking any of them is
        // left wholly unchanged.
        if (rects[i] == nullptr) {
            return; // not the race's controls
        }
    }
    // The throttle hangs on the right in the right-handed layout.
    const bool leftNow = rects[0]->anchorMin.x < 0.5f;
    // The mirror is a toggle, so running it on a layout already on the right side would flip it
    // back.
    if (leftNow == aLeftHanded) {
        return;
    }
    for (engine::UiRect* r : rects) {
        // Saved because the next line overwrites it. Anchors 0.8 to 1 become 0 to 0.2, a pivot of
        // 1 becomes 0 and an offset of -20 becomes 20.
        const float minX = r->anchorMin.x;
        r->anchorMin.x = 1 - r->anchorMax.x;
        r->anchorMax.x = 1 - minX;
        r->pivot.x = 1 - r->pivot.x;
        r->position.x = -r->position.x;
    }
    // Steering keeps left on the left: the pair trades places after the mirror.
    std::swap(rects[2]->position.x, rects[3]->position.x);
}
