// The player's settings and key bindings: kept in their own file, so a new
// version's clean start of the preference store leaves them alone.
#include "game/core/GameSettings.h"

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

namespace fs = std::filesystem;

namespace {

// Builds a runtime with input and rendering and a scratch folder for the settings file. The
// members depend on their order: rt must exist before the subsystems are added, and dir before
// file. The process id in the folder name keeps test processes running side by side apart.
struct SettingsFixture : ::testing::Test {
    engine::Runtime rt;
    engine::InputSystem* input = rt.addSubsystem<engine::InputSystem>();
    engine::RenderSystem* render = rt.addSubsystem<engine::RenderSystem>();
    fs::path dir = fs::temp_directory_path() / ("pileup-settings-" + std::to_string(::getpid()));
    fs::path file = dir / "settings.json";

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::Prefs::instance().openInMemory();
    }
    void TearDown() override {
        // GameSettings and Prefs are static and outlive the fixture, so both go back to memory
        // before the folder is deleted.
        GameSettings::OpenInMemory();
        engine::Prefs::instance().openInMemory();
        fs::remove_all(dir);
    }
    engine::InputBindings& Bindings() { return input->bindings(); }
};

} // namespace

TEST_F(SettingsFixture, SettingsAndBindingsPerDeviceSurviveARestartAndANewVersion) {
    GameSettings::Open(file.string());
    GameSettings::LoadBindings();
    GameSettings::Values& v = GameSettings::values();
    v.windowMode = "borderless";
    v.width = 1600;
    v.height = 900;
    v.vsync = true;
    v.renderScale = 75;
    v.musicVolume = 35;
    v.effectsVolume = 70;
    v.rumble = false;
    v.leftHanded = true;
    // The third argument is the key slot. Keyboard slot 0 is replaced here, and slot 1 of the
    // gamepad is filled in the next line.
    ASSERT_TRUE(Bindings().bind(engine::BindDevice::Keyboard, "drift", 0, "left ctrl").ok);
    ASSERT_TRUE(Bindings().bind(engine::BindDevice::Gamepad, "drift", 1, "pad ls").ok);
    // These two options live in the preference store, yet they must come back after it is emptied.
    // The later read of Data.music falls back to 1, so the 0 expected there has to be the stored
    // value.
    engine::Prefs::instance().setInt("Data.music", 0);
    engine::Prefs::instance().setString("Language", "Deutsch");
    GameSettings::Commit();
    ASSERT_TRUE(GameSettings::Save());

    // Next start, after an update: the store was started anew, the bindings are the defaults.
    engine::Prefs::instance().deleteAll();
    // Stands for the restart: settings and bindings leave the state set above, so that the reload
    // has something to bring back.
    GameSettings::OpenInMemory();
    Bindings().resetToDefaults(engine::BindDevice::Keyboard);
    Bindings().resetToDefaults(engine::BindDevice::Gamepad);
    GameSettings::Open(file.string());
    GameSettings::LoadBindings();
    // Has to follow Open, which reads the file, and the clearing of the store, which would wipe
    // the restored options again.
    GameSettings::RestoreStoreOptions();
    // Loading fills only the values; this step carries them to the input system, where
    // rumbleEnabled is checked below.
    GameSettings::ApplyControls();

    const GameSettings::Values& back = GameSettings::values();
    EXPECT_EQ(back.windowMode, "borderless");
    EXPECT_EQ(back.width, 1600);
    EXPECT_EQ(back.height, 900);
    EXPECT_TRUE(back.vsync);
    EXPECT_EQ(back.renderScale, 75);
    EXPECT_EQ(back.musicVolume, 35);
    EXPECT_EQ(back.effectsVolume, 70);
    EXPECT_FALSE(back.rumble);
    EXPECT_FALSE(input->rumbleEnabled);
    EXPECT_TRUE(back.leftHanded);
    using Keys = engine::InputBindings::Keys;
    // The new key took the first slot and the second is empty, while the gamepad keeps its default
    // "pad x" beside the added "pad ls". The accelerate action, never rebound, still has its
    // defaults.
    EXPECT_EQ(Bindings().keys("drift", engine::BindDevice::Keyboard), (Keys{"left ctrl", ""}));
    EXPECT_EQ(Bindings().keys("drift", engine::BindDevice::Gamepad), (Keys{"pad x", "pad ls"}));
    EXPECT_EQ(Bindings().keys("accelerate", engine::BindDevice::Keyboard), (Keys{"w", "up"}));
    // The store's own options come back into the cleared store.
    EXPECT_EQ(engine::Prefs::instance().getInt("Data.music", 1), 0);
    EXPECT_EQ(engine::Prefs::instance().getString("Language"), "Deutsch");
}

TEST_F(SettingsFixture, TheDisplaySettingsApplyAtOnceAndTheCapLeavesTheLogicAlone) {
    engine::AppOptions options;
    options.mode = engine::AppOptions::Mode::Headless;
    engine::App app(options);
    // Points the static GameSettings at a local App, so the pointer must be cleared before this
    // function ends.
    GameSettings::app = &app;
    GameSettings::Values& v = GameSettings::values();
    for (int cap : GameSettings::kFrameCaps) {
        v.frameCap = cap;
        // Window mode and vsync are tied to the cap so that one loop switches all three: cap 0
        // goes with fullscreen and cap 60 with vsync.
        v.windowMode = cap == 0 ? "fullscreen" : "windowed";
        v.vsync = cap == 60;
        GameSettings::ApplyDisplay();
        EXPECT_EQ(app.frameRateCap(), cap);
        EXPECT_EQ(app.vsync(), cap == 60);
        EXPECT_EQ(app.windowMode(),
                  cap == 0 ? engine::WindowMode::Fullscreen : engine::WindowMode::Windowed);
    }
    EXPECT_EQ(engine::App::kLogicRate, 90);
    // The render scale is the player's share of the quality level's own size.
    for (int scale : GameSettings::kRenderScales) {
        v.renderScale = scale;
        GameSettings::ApplyDisplay();
        // The setting is a percentage and the renderer takes a fraction, so 75 becomes 0.75.
        EXPECT_FLOAT_EQ(render->renderScale(), scale / 100.0f);
        for (int level = 0; level < 3; ++level) {
            render->setQualityLevel(level);
            // The two scales multiply: a quality level of 0.8 with a setting of 50 would draw the
            // scene at 0.4.
            EXPECT_FLOAT_EQ(render->sceneScale(), render->quality().renderScale * scale / 100.0f);
        }
    }
    // Too small a scale is raised to 0.25. NaN compares false with everything, so a range check
    // alone may not catch it; it has to end up as 1.
    render->setRenderScale(0.01f);
    EXPECT_FLOAT_EQ(render->renderScale(), 0.25f);
    render->setRenderScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(render->renderScale(), 1.0f);
    GameSettings::commandLineCap = true; // --fps for this run wins over the stored cap
    v.frameCap = 30;
    GameSettings::ApplyDisplay();
    EXPECT_EQ(app.frameRateCap(), 0);
    // Both statics are shared with the tests that run later in this process, so they are put back.
    GameSettings::commandLineCap = false;
    GameSettings::app = nullptr;
}

TEST_F(SettingsFixture, ABrokenOrWrongSettingsFileFallsBackToTheDefaults) {
    // The expected values come from a default-constructed Values, so the test follows if a default
    // is changed.
    const GameSettings::Values defaults;
    struct Case {
        std::string text;
        bool movedAside;
    };
    // The first two files cannot be used at all, one for its syntax and one for being 10 bytes
    // over the size limit, and are moved aside. The third parses and stays in place; only its
    // values are refused or limited.
    const Case cases[] = {
        {"{ this is not json", true},
        {std::string(engine::Prefs::kMaxFileBytes + 10, ' '), true},
        // Readable, but every value is out of its range: each keeps its default.
        {R"({"format": "pileup-prefs", "version": 1, "values": {
            "Display.WindowMode": {"s": "huge"}, "Display.Width": {"i": 5},
            "Display.Height": {"i": 99999}, "Display.FrameCap": {"i": 75},
            "Display.RenderScale": {"i": 10},
"Sound.MusicVolume": {"i": 500},
            "Sound.EffectsVolume": {"i": -4}, "Controls.Keyboard": {"s": "drift=escape,"}}})",
         false},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // Open reads it.
        std::ofstream(file) << c.text;
        // A new capture for each case, so the warning counted below was raised by this file.
        engine::log::Capture log;
        GameSettings::Open(file.string());
        GameSettings::LoadBindings();
        const GameSettings::Values& v = GameSettings::values();
        EXPECT_EQ(v.windowMode, defaults.windowMode);
        EXPECT_EQ(v.width, defaults.width);
        EXPECT_EQ(v.height, defaults.height);
        EXPECT_EQ(v.frameCap, defaults.frameCap);
        EXPECT_EQ(v.renderScale, defaults.renderScale);
        // 100 fits all three cases: it is the default for the unusable files, and the stored 500
        // ends up there too.
        EXPECT_EQ(v.musicVolume, 100);
        EXPECT_EQ(v.effectsVolume, c.movedAside ? 100 : 0); // -4 is held at 0
        EXPECT_TRUE(Bindings().isDefault(engine::BindDevice::Keyboard));
        EXPECT_EQ(fs::exists(file), !c.movedAside);
        EXPECT_GE(log.count(engine::log::Level::Warning), 1);
        bool aside = false;
        for (const auto& e : fs::directory_iterator(dir)) {
            aside = aside || e.path().filename().string().rfind("settings.bad-", 0) == 0;
        }
        EXPECT_EQ(aside, c.movedAside);
        // Empties the folder, or a file moved aside in this case would be found in the next one.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
}
