// ControlsPanel: the options' controls page. Every driving action shows its
// main and alternative key for the keyboard or the gamepad (a tab each);
// pressing one waits for the next key or pad control of that device, which
// is refused, with the reason shown, when another action holds it or the
// game keeps it (Escape, the pad's start button). Escape cancels the wait,
// Delete frees the slot. Also the reset to the defaults, the rumble switch
// and the on-screen controls' left- or right-handed layout. Every change is
// stored in the settings file at once.
#pragma once

#include "engine/core/Component.h"
#include "engine/input/InputBindings.h"
#include "game/ui/UiElements.h"

#include <string>

namespace engine {
class UiButton;
}

class ControlsPanel : public engine::Behaviour {
    ENGINE_COMPONENT(ControlsPanel)
public:
    engine::Color selectedColor{1.0f, 0.65f, 0.1f, 1.0f};
    engine::BindDevice device = engine::BindDevice::Keyboard;
    ui::Element message, gamepadName, keyboardTab, gamepadTab, rumbleOn, rumbleOff, touchLeft,
        touchRight;

    void Wire(engine::Object* aRoot);
    bool WireButton(engine::Object& anObject, engine::UiButton& aButton);
    void SelectDevice(engine::BindDevice aDevice);
    // Waits for the key of this action's slot (0 main, 1 alternative).
    void BeginBinding(const std::string& anAction, int aSlot);
    void CancelBinding();
    bool waiting() const { return !pAction.empty(); }
    // Binds aKey to the slot waited for; false when refused (the message says why).
    bool Bind(const std::string& aKey);
    void ResetToDefaults();
    void SetRumble(bool anOn);
    void SetLeftHanded(bool aLeft);
    void Refresh();
    const std::string& messageText() const { return pMessage; }

    // The localisation key of an action's name ("accelerate" -> "UI_ActAccelerate").
    static std::string ActionKey(const std::string& anAction);
    // Puts the on-screen driving controls under aRoot on the side the player
    // asked for: the pedals and actions under the stronger thumb.
    static void ApplyTouchLayout(engine::Object* aRoot, bool aLeftHanded);

    void update() override;
    void onDisable() override;

private:
    std::string pText(const std::string& aKey) const;
    void pSay(const std::string& aText);
    void pCommit();
    std::string pAction;
    int pSlot = 0;
    uint64_t pBeganFrame = 0;
    std::string pMessage;
    engine::Object* pRoot = nullptr;
};
