// Which keys drive which action, per device: the keyboard and the gamepad
// each keep their own list. An action has a main and an alternative key per
// device ("w" and "up"); a key belongs to at most one action of a device, so
// binding a key another action holds is refused and names that action. The
// lists turn into one line of text for the settings file and back.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class InputSystem;

enum class BindDevice { Keyboard = 0, Gamepad = 1 };

class InputBindings {
public:
    static constexpr int kSlots = 2; // main and alternative key
    using Keys = std::array<std::string, kSlots>;

    struct BindResult {
        bool ok = false;
        std::string conflict; // the action that holds the key when refused
        std::string reason;   // why a key cannot be bound at all
    };

    // Adds an action with its default keys (an empty string leaves a slot free).
    void define(const std::string& anAction, Keys aKeyboard, Keys aGamepad);
    const std::vector<std::string>& actions() const { return pOrder; }
    bool has(const std::string& anAction) const;

    const Keys& keys(const std::string& anAction, BindDevice aDevice) const;
    // Puts aKey in a slot of the action. Refused when the key is not one of the
    // device's (a pad button for the keyboard), is kept for the game (Escape,
    // the pad's start button), or another action holds it; binding the key an
    // action already holds in another slot moves it.
    BindResult bind(BindDevice aDevice, const std::string& anAction, int aSlot,
                    const std::string& aKey);
    // Frees a slot.
    void clear(BindDevice aDevice, const std::string& anAction, int aSlot);
    // The action other than anAction that holds aKey on the device, or "".
    std::string holder(BindDevice aDevice, const std::string& aKey,
                       const std::string& anAction = "") const;
    void resetToDefaults(BindDevice aDevice);
    bool isDefault(BindDevice aDevice) const;

    // Any key of the action held / went down this frame, on either device.
    bool held(const InputSystem& anInput, const std::string& anAction) const;
    bool pressed(const InputSystem& anInput, const std::string& anAction) const;
    bool released(const InputSystem& anInput, const std::string& anAction) const;

    // "accelerate=w,up;brake=s,down"; a free slot is an empty name.
    std::string text(BindDevice aDevice) const;
    // Reads text(); unknown actions and keys that cannot be bound are left out
    // (their action keeps its defaults), so an edited file cannot break the
    // controls. False when nothing of it could be used.
    bool readText(BindDevice aDevice, std::string_view aText);

    // The device a key name comes from: gamepad names begin with "pad ".
    static BindDevice deviceOf(const std::string& aKey);
    // Empty when the key can be bound on the device, else why not.
    static std::string whyNotBindable(BindDevice aDevice, const std::string& aKey);
    // "right shift" -> "Right Shift", "pad lt" -> "LT", "pad dpad left" -> "D-pad Left".
    static std::string displayName(const std::string& aKey);

private:
    struct Entry {
        std::string action;
        Keys bound[2];
        Keys defaults[2];
    };
    Entry* pFind(const std::string& anAction);
    const Entry* pFind(const std::string& anAction) const;

    std::vector<Entry> pEntries;
    std::vector<std::string> pOrder;
};

} // namespace engine
