/*
 * Translates SDL game-controller events into named key events. handle opens and closes pads as
 * they come and go, looks up button names, and lets pAxis turn stick and trigger positions into
 * held or not held. Buttons and axes both end in pKey, which counts the holders of each name and
 * emits an event when the count leaves zero or returns to it. Open pads are stored by joystick
 * instance id, which removal and axis events also carry.
 */
#include "engine/input/SdlGamepads.h"

#include "engine/core/Log.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <filesystem>

namespace engine {

int SdlGamepads::addMappingsFromFile(const std::string& aPath) {
    std::error_code ec;
    // The error_code overload reports failure without throwing, so a missing file quietly counts
    // as no mappings.
    if (aPath.empty() || !std::filesystem::is_regular_file(aPath, ec)) {
        return 0;
    }
    const int n = SDL_GameControllerAddMappingsFromFile(aPath.c_str());
    if (n < 0) {
        log::warning("gamepads: cannot read the mappings in " + aPath + ": " + SDL_GetError());
        return 0;
    }
    log::info("gamepads: " + std::to_string(n) + " mappings added from " + aPath);
    return n;
}

// Null means the button has no key name, and handle then emits nothing for it.
const char* SdlGamepads::buttonKey(int aButton) {
    switch (aButton) {
    case SDL_CONTROLLER_BUTTON_A:
        return "pad a";
    case SDL_CONTROLLER_BUTTON_B:
        return "pad b";
    case SDL_CONTROLLER_BUTTON_X:
        return "pad x";
    case SDL_CONTROLLER_BUTTON_Y:
        return "pad y";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return "pad lb";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return "pad rb";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return "pad ls";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return "pad rs";
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return "pad dpad up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return "pad dpad down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return "pad dpad left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return "pad dpad right";
    case SDL_CONTROLLER_BUTTON_START:
        return "pad start";
    case SDL_CONTROLLER_BUTTON_BACK:
        return "pad back";
    default:
        return nullptr;
    }
}

void SdlGamepads::pKey(std::vector<InputEvent>& out, const std::string& aName, bool aDown) {
    // Two pads holding one control count as one key, released when both let go.
    int& n = pHeld[aName];
    const int before = n;
    // Stopping at zero keeps a stray release from driving the count negative, which would swallow
    // the next press.
    n = std::max(0, n + (aDown ? 1 : -1));
    // Two pads on "pad a": 0 to 1 emits the down, 1 to 2 and 2 to 1 emit nothing, 1 to 0 emits the
    // up.
    if ((before == 0) == (n == 0)) {
        return;
    }
    InputEvent e;
    e.type = aDown ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
    e.device = InputDevice::Gamepad;
    e.key = aName;
    out.push_back(e);
}

// Motion events keep arriving while a stick is held over. Remembering the state per pad and name
// lets just the threshold crossings through; otherwise each event would raise the count in pKey.
void SdlGamepads::pAxis(std::vector<InputEvent>& out, int aPad, const char* aName, bool aHeld) {
    const auto key = std::make_pair(aPad, std::string(aName));
    const bool was = pAxisHeld.count(key) > 0;
    if (aHeld == was) {
        return;
    }
    if (aHeld) {
        pAxisHeld.insert(key);
    } else {
        pAxisHeld.erase(key);
    }
    pKey(out, aName, aHeld);
}

bool SdlGamepads::handle(const SDL_Event& ev, std::vector<InputEvent>& out) {
    switch (ev.type) {
    case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* pad = SDL_GameControllerOpen(ev.cdevice.which)) {
            // In an added event, which is a device index rather than an instance id, so the id has
            // to be read from the opened pad.
            const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            if (pPads.count(id)) {
                // SDL counts opens of the same pad, so this close balances the extra open and the
                // stored pointer stays valid.
                SDL_GameControllerClose(pad); // already open: SDL reports some pads twice
            } else {
                pPads[id] = pad;
                const char* name = SDL_GameControllerName(pad);
                log::info(std::string("gamepad connected: ") + (name ? name : "unnamed") +
                          (SDL_GameControllerHasRumble(pad) ? " (rumble)" : ""));
            }
        }
        return true;
    case SDL_CONTROLLERDEVICEREMOVED: {
        const int id = ev.cdevice.which;
        auto it = pPads.find(id);
        if (it != pPads.end()) {
            SDL_GameControllerClose(it->second);
            pPads.erase(it);
        }
        // Whatever it held is let go; the other pads keep theirs.
        for (auto a = pAxisHeld.begin(); a != pAxisHeld.end();) {
            if (a->first == id) {
                // Called before the erase because pKey gets a reference to the name stored in this
                // element.
                pKey(out, a->second, false);
                a = pAxisHeld.erase(a);
            } else {
                ++a;
            }
        }
        if (pPads.empty()) {
            for (auto& [k, n] : pHeld) {
                if (n > 0) {
                    // With no pad left nothing can hold a key. Setting the count to 1 lets a
                    // single release reach zero, so a count of 2 also gives exactly one up.
                    n = 1;
                    pKey(out, k, false);
                }
            }
        }
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (const char* k = buttonKey(ev.cbutton.button)) {
            pKey(out, k, ev.type == SDL_CONTROLLERBUTTONDOWN);
        }
        return true;
    case SDL_CONTROLLERAXISMOTION: {
        const int threshold = 11000; // of 32767: a third of the travel
        const int v = ev.caxis.value;
        const int pad = ev.caxis.which;
        switch (ev.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            // Both directions are updated on each event, so a jump from -20000 to 20000 releases
            // left before it presses right, and a value within the threshold releases both.
            pAxis(out, pad, "pad left stick left", v < -threshold);
            pAxis(out, pad, "pad left stick right", v > threshold);
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            // SDL's Y axis grows downwards, so negative values are up.
            pAxis(out, pad, "pad left stick up", v < -threshold);
            pAxis(out, pad, "pad left stick down", v > threshold);
            break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            pAxis(out, pad, "pad right stick left", v < -threshold);
            pAxis(out, pad, "pad right stick right", v > threshold);
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            pAxis(out, pad, "pad right stick up", v < -threshold);
            pAxis(out, pad, "pad right stick down", v > threshold);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            // Triggers run from 0 to 32767, so one side is enough.
            pAxis(out, pad, "pad lt", v > threshold);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            pAxis(out, pad, "pad rt", v > threshold);
            break;
        default:
            break;
        }
        return true;
    }
    default:
        return false;
    }
}

// True when at least one pad accepted the rumble. Strength is clamped to 0..1 and the time to 5
// seconds; 0.5 for 2 seconds gives level 32767 on the low-frequency motor, 24575 on the
// high-frequency one, and 2000 ms.
bool SdlGamepads::rumble(float aStrength, float aSeconds) {
    bool any = false;
    const auto level = static_cast<Uint16>(std::clamp(aStrength, 0.0f, 1.0f) * 0xFFFF);
    const auto ms = static_cast<Uint32>(std::clamp(aSeconds, 0.0f, 5.0f) * 1000);
    for (auto& [id, pad] : pPads) {
        if (SDL_GameControllerHasRumble(pad) &&
            SDL_GameControllerRumble(pad, level, static_cast<Uint16>(level * 3 / 4), ms) == 0) {
            any = true;
        }
    }
    return any;
}

// Ordered by instance id, the key of the map.
std::vector<std::string> SdlGamepads::names() const {
    std::vector<std::string> out;
    for (const auto& [id, pad] : pPads) {
        const char* n = SDL_GameControllerName(pad);
        out.push_back(n ? n : "Gamepad");
    }
    return out;
}

// Emits no key ups, as it has no event list to write to. Calling it again is harmless because the
// maps are empty by then, and the destructor relies on that after an explicit close.
void SdlGamepads::close() {
    for (auto& [id, pad] : pPads) {
        SDL_GameControllerClose(pad);
    }
    pPads.clear();
    pHeld.clear();
    pAxisHeld.clear();
}

} // namespace engine
