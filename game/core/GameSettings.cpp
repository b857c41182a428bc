/*
 * Keeps the player's settings in two forms, a key-value store backed by a file and a plain struct
 * of checked values, and pushes the struct to the running engine. Opening fills the store and then
 * the struct; after the struct is edited, Commit copies it back to the store and Save writes the
 * store out. The Apply methods read the struct and skip engine parts that are not there. Key
 * bindings go directly between the store and the input system, and a few options are mirrored to
 * and from the engine's preference store.
 */
#include "game/core/GameSettings.h"

#include "engine/app/App.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Localization.h"

#include <algorithm>

namespace {

// The preference store's own keys that the settings keep a copy of.
const char* const kStoreIntKeys[] = {"Data.music", "Data.sfx", "Data.highDetails",
                                     "QualitySettings"};
// RestoreStoreOptions hands the value of each key in this list to the localization table as a
// language, so a string key of another meaning needs its own handling there.
const char* const kStoreStringKeys[] = {"Language"};

// Tests membership rather than returning the match, because 0 is itself a valid frame cap.
template <size_t N> bool oneOf(int aValue, const int (&aList)[N]) {
    return std::find(std::begin(aList), std::end(aList), aValue) != std::end(aList);
}

engine::Runtime* runtimeIfAny() {
    return engine::Runtime::exists() ? &engine::Runtime::current() : nullptr;
}

} // namespace

engine::App* GameSettings::app = nullptr;
bool GameSettings::commandLineCap = false;
engine::Prefs GameSettings::pStore;
// Holds the defaults until one of the open methods runs pRead.
GameSettings::Values GameSettings::pValues;

void GameSettings::Open(const std::string& aPath) {
    pStore.open(aPath);
    pRead();
}

void GameSettings::OpenInMemory() {
    pStore.openInMemory();
    pRead();
}

void GameSettings::KeepInMemory() {
    // The text is taken out before the store is reopened, then read back into it. pValues is left
    // as it is, so uncommitted edits survive.
    const std::string text = pStore.text();
    pStore.openInMemory();
    pStore.readText(text);
}

engine::Prefs& GameSettings::Store() {
    return pStore;
}

void GameSettings::pRead() {
    const engine::Prefs& s = pStore;
    // Starts from the defaults and lets a stored value replace one only if it passes its check.
    // pValues is replaced as a whole at the end, which drops edits not yet committed.
    Values v;
    const std::string mode = s.getString("Display.WindowMode", v.windowMode);
    if (engine::App::parseWindowMode(mode)) {
        v.windowMode = mode;
    }
    const int w = s.getInt("Display.Width", v.width);
    const int h = s.getInt("Display.Height", v.height);
    // Width and height stand or fall together: a stored 1920 by 100 fails on the height, so both
    // stay at 1280 by 720.
    if (w >= 320 && w <= 16384 && h >= 200 && h <= 16384) {
        v.width = w;
        v.height = h;
    }
    v.vsync = s.getInt("Display.VSync", v.vsync ? 1 : 0) == 1;
    // A cap outside the list is ignored, not rounded: 75 leaves the default of 90.
    if (int cap = s.getInt("Display.FrameCap", v.frameCap); oneOf(cap, kFrameCaps)) {
        v.frameCap = cap;
    }
    if (int scale = s.getInt("Display.RenderScale", v.renderScale);
        scale >= kMinRenderScale && scale <= 100) {
        v.renderScale = scale;
    }
    // Volumes are clamped instead of falling back to the default, so 150 becomes 100 and -5
    // becomes 0.
    v.musicVolume = std::clamp(s.getInt("Sound.MusicVolume", v.musicVolume), 0, 100);
    v.effectsVolume = std::clamp(s.getInt("Sound.EffectsVolume", v.effectsVolume), 0, 100);
    v.rumble = s.getInt("Controls.Rumble", v.rumble ? 1 : 0) == 1;
    v.leftHanded = s.getString("Controls.TouchLayout", "right") == "left";
    pValues = v;
}

// Does not call Commit, so edits made through values() reach the file only if Commit ran before.
bool GameSettings::Save() {
    KeepStoreOptions();
    return pStore.save();
}

void GameSettings::Commit() {
    const Values& v = pValues;
    engine::Prefs& s = pStore;
    s.setString("Display.WindowMode", v.windowMode);
    s.setInt("Display.Width", v.width);
    s.setInt("Display.Height", v.height);
    s.setInt("Display.VSync", v.vsync ? 1 : 0);
    s.setInt("Display.FrameCap", v.frameCap);
    s.setInt("Display.RenderScale", v.renderScale);
    s.setInt("Sound.MusicVolume", v.musicVolume);
    s.setInt("Sound.EffectsVolume", v.effectsVolume);
    s.setInt("Controls.Rumble", v.rumble ? 1 : 0);
    s.setString("Controls.TouchLayout", v.leftHanded ? "left" : "right");
    StoreBindings();
}

void GameSettings::ApplyDisplay() {
    const Values& v = pValues;
    if (app != nullptr) {
        // values() hands out a writable reference, so the mode may be text that pRead never
        // checked; unknown text means a window.
        app->setWindowMode(
            engine::App::parseWindowMode(v.windowMode).value_or(engine::WindowMode::Windowed));
        if (app->resolution() != std::make_pair(v.width, v.height)) {
            app->setResolution(v.width, v.height);
        }
        app->setVsync(v.vsync);
        // With a cap from the command line the stored one is not applied, though it stays in the
        // values and is still committed.
        if (!commandLineCap) {
            // Pictures a second only: the game's logic keeps its 90 steps.
            app->setFrameRateCap(v.frameCap);
        }
    }
    engine::Runtime* rt = runtimeIfAny();
    if (auto* render = rt ? rt->subsystem<engine::RenderSystem>() : nullptr) {
        render->setRenderScale(static_cast<float>(v.renderScale) / 100.0f);
        // A player who never chose a quality keeps the engine's default.
        if (const engine::Prefs& prefs = engine::Prefs::instance();
            prefs.hasKey("QualitySettings")) {
            // Quality is read from the preference store, not from pValues, so a restored choice
            // takes effect here only if RestoreStoreOptions ran earlier.
            render->setQualityLevel(prefs.getInt("QualitySettings", 0));
        }
    }
}

void GameSettings::ApplySound() {
    engine::Runtime* rt = runtimeIfAny();
    if (auto* audio = rt ? rt->subsystem<engine::AudioSystem>() : nullptr) {
        // The float divisor matters: 50 gives 0.5, where whole-number division would turn every
        // volume below 100 into 0.
        audio->setBusVolume(engine::AudioBus::Music, pValues.musicVolume / 100.0f);
        audio->setBusVolume(engine::AudioBus::Effects, pValues.effectsVolume / 100.0f);
    }
}

void GameSettings::ApplyControls() {
    engine::Runtime* rt = runtimeIfAny();
    if (auto* input = rt ? rt->subsystem<engine::InputSystem>() : nullptr) {
        input->rumbleEnabled = pValues.rumble;
    }
}

void GameSettings::ApplyAll() {
    ApplyDisplay();
    ApplySound();
    ApplyControls();
}

void GameSettings::DefineActions(engine::InputBindings& b) {
    b.define("accelerate", {"w", "up"}, {"pad rt", "pad a"});
    b.define("brake", {"s", "down"}, {"pad lt", "pad b"});
    b.define("left", {"a", "left"}, {"pad left stick left", "pad dpad left"});
    b.define("right", {"d", "right"}, {"pad left stick right", "pad dpad right"});
    b.define("drift", {"space", ""}, {"pad x", ""});
    b.define("action", {"x", ""}, {"pad y", ""});
    b.define("detonate", {"right shift", ""}, {"pad rb", ""});
    b.define("lookback", {"c", ""}, {"pad lb", ""});
}

void GameSettings::LoadBindings() {
    engine::Runtime* rt = runtimeIfAny();
    auto* input = rt ? rt->subsystem<engine::InputSystem>() : nullptr;
    if (input == nullptr) {
        return;
    }
    engine::InputBindings& b = input->bindings();
    // Actions must exist before defaults can be reset or stored text read, and ones already
    // defined are kept.
    if (b.actions().empty()) {
        DefineActions(b);
    }
    for (auto [device, key] : {std::pair{engine::BindDevice::Keyboard, "Controls.Keyboard"},
                               std::pair{engine::BindDevice::Gamepad, "Controls.Gamepad"}}) {
        // Resetting first gives a device without stored text its defaults, and discards bindings
        // changed since the last StoreBindings. Each device is handled alone, so unusable keyboard
        // text does not affect the gamepad.
        b.resetToDefaults(device);
        if (pStore.hasKey(key) && !b.readText(device, pStore.getString(key))) {
            engine::log::warning(std::string("settings: the stored ") + key +
                                 " bindings cannot be used; the defaults drive");
        }
    }
}

void GameSettings::StoreBindings() {
    engine::Runtime* rt = runtimeIfAny();
    auto* input = rt ? rt->subsystem<engine::InputSystem>() : nullptr;
    // Without defined actions there is nothing to write, and the stored bindings stay untouched.
    // Once actions exist, whatever they hold overwrites the stored text, so LoadBindings has to
    // come before the first Commit.
    if (input == nullptr || input->bindings().actions().empty()) {
        return;
    }
    const engine::InputBindings& b = input->bindings();
    pStore.setString("Controls.Keyboard", b.text(engine::BindDevice::Keyboard));
    pStore.setString("Controls.Gamepad", b.text(engine::BindDevice::Gamepad));
}

void GameSettings::KeepStoreOptions() {
    const engine::Prefs& prefs = engine::Prefs::instance();
    for (const char* key : kStoreIntKeys) {
        // A key the preference store lacks is skipped, so a cleared store does not wipe the copy
        // kept here. Equal values are not set again.
        if (prefs.hasKey(key) && (!pStore.hasKey(key) || pStore.getInt(key) != prefs.getInt(key))) {
            pStore.setInt(key, prefs.getInt(key));
        }
    }
    for (const char* key : kStoreStringKeys) {
        if (prefs.hasKey(key) &&
            (!pStore.hasKey(key) || pStore.getString(key) != prefs.getString(key))) {
            pStore.setString(key, prefs.getString(key));
        }
    }
}

void GameSettings::RestoreStoreOptions() {
    engine::Prefs& prefs = engine::Prefs::instance();
    for (const char* key : kStoreIntKeys) {
        // A value already in the preference store wins over the copy. This has to run before
        // anything writes defaults for these keys, or the copy is passed over and the next
        // KeepStoreOptions replaces it.
        if (!prefs.hasKey(key) && pStore.hasKey(key)) {
            prefs.setInt(key, pStore.getInt(key));
        }
    }
    for (const char* key : kStoreStringKeys) {
        if (!prefs.hasKey(key) && pStore.hasKey(key)) {
            const std::string language = pStore.getString(key);
            prefs.setString(key, language);
            // Start-up chose the language before the store had it back.
            if (engine::Object* o = engine::Object::find("Localization")) {
                if (auto* table = o->get<engine::Localization>()) {
                    table->setLanguageQuiet(language);
                }
            }
        }
    }
}
