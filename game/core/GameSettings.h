// GameSettings: the player's display, sound and control settings, kept in a
// file of their own ("settings.json" beside the saved game). A new game
// version clears the preference store with the save in it; this file is not
// part of that store, so the settings and key bindings outlive an update. It
// is written like the store (atomically, size-limited; a broken file is moved
// aside and the defaults are used). The options the preference store holds
// itself (music, effects, post-processing, quality, language) are copied here
// too and put back into a store that lost them.
#pragma once

#include "engine/core/Prefs.h"

#include <string>

namespace engine {
class App;
class InputBindings;
class Runtime;
} // namespace engine

class GameSettings {
public:
    // The frame-rate caps the options offer; 0 is no cap.
    static constexpr int kFrameCaps[] = {30, 60, 90, 120, 144, 0};
    // The render scales the options step through (% of the screen's size the
    // 3D is drawn at); the file and the command line take any whole % between.
    static constexpr int kRenderScales[] = {50, 60, 70, 75, 80, 90, 100};
    static constexpr int kMinRenderScale = 25;

    struct Values {
        std::string windowMode = "windowed"; // windowed, borderless, fullscreen
        int width = 1280;
        int height = 720;
        bool vsync = false;
        int frameCap = 90;     // 0: none
        int renderScale = 100; // %, of the quality level's own
        int musicVolume = 100; // %
        int effectsVolume = 100;
        bool rumble = true;
        bool leftHanded = false; // on-screen controls: throttle under the left thumb
    };

    // Reads the file (defaults for what it lacks or gets wrong).
    static void Open(const std::string& aPath);
    // In memory only (tests, tools).
    static void OpenInMemory();
    // Keeps what was read but writes nowhere from now on (a replay changes
    // nothing in the player's settings).
    static void KeepInMemory();
    static engine::Prefs& Store();
    // Writes the file when something changed; false (logged) when it failed.
    static bool Save();

    static Values& values() { return pValues; }
    // Stores the values (and the bindings of the input system, if there is one).
    static void Commit();

    // The display, sound and controls as stored, applied to what is running.
    // The App is the window's; none in tests.
    static engine::App* app;
    // --fps caps the pictures for this run, over the stored cap.
    static bool commandLineCap;
    static void ApplyDisplay();
    static void ApplySound();
    static void ApplyControls();
    static void ApplyAll();

    // The driving actions and their default keys and pad controls.
    static void DefineActions(engine::InputBindings& aBindings);
    // Bindings from the file into the input system, and back.
    static void LoadBindings();
    static void StoreBindings();

    // The preference store's own options: copied into the settings, and back
    // into a store that no longer has them (a new version cleared it).
    static void KeepStoreOptions();
    static void RestoreStoreOptions();

private:
    static void pRead();
    static engine::Prefs pStore;
    static Values pValues;
};
