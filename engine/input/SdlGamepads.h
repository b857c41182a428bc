// The gamepads, through SDL's game-controller layer: every pad that SDL has a
// mapping for (the community database built into SDL, SDL_GAMECONTROLLERCONFIG,
// SDL_GAMECONTROLLERCONFIG_FILE, and a gamecontrollerdb.txt of the player's
// beside the saved game) reports its buttons, triggers and sticks as the key
// names "pad a", "pad rt", "pad left stick left", ...; sticks and triggers
// count as held past a third of their travel. Rumble where the pad has it.
#pragma once

#include "engine/input/InputSystem.h"

#include <map>
#include <set>
#include <string>
#include <vector>

union SDL_Event;
struct _SDL_GameController;

namespace engine {

class SdlGamepads {
public:
    SdlGamepads() = default;
    ~SdlGamepads() { close(); }
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;

    // Adds the mappings of a gamecontrollerdb.txt file, if there is one; logs how many.
    static int addMappingsFromFile(const std::string& aPath);
    // Turns one SDL event into key events; false when it was not a pad's.
    bool handle(const SDL_Event& anEvent, std::vector<InputEvent>& out);
    bool rumble(float aStrength, float aSeconds);
    std::vector<std::string> names() const;
    void close();

    // The key name of an SDL game-controller button, or null.
    static const char* buttonKey(int aButton);

private:
    void pKey(std::vector<InputEvent>& out, const std::string& aName, bool aDown);
    void pAxis(std::vector<InputEvent>& out, int aPad, const char* aName, bool aHeld);

    std::map<int, _SDL_GameController*> pPads; // joystick instance id -> pad
    std::map<std::string, int> pHeld;          // key -> pads holding it
    std::set<std::pair<int, std::string>> pAxisHeld;
};

} // namespace engine
