// A recording keeps the controls its keys meant, so a replay drives the same
// whatever the player has bound since.
#include "game/race/RunRecorder.h"

#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "game/core/GameSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using Keys = engine::InputBindings::Keys;
constexpr auto kKeyboard = engine::BindDevice::Keyboard;
constexpr auto kGamepad = engine::BindDevice::Gamepad;

// The order of the members matters: input is created in rt and bindings refers into input, and
// members are initialised in the order they are declared. Moving rt below either of them would use
// it before it exists.
struct RecorderFixture : ::testing::Test {
    engine::Runtime rt;
    engine::InputSystem* input = rt.addSubsystem<engine::InputSystem>();
    engine::InputBindings& bindings = input->bindings();

    void SetUp() override {
        GameSettings::OpenInMemory();
        GameSettings::DefineActions(bindings);
    }
    void TearDown() override { GameSettings::OpenInMemory(); }

    // Starts a recording and hands back its file without running a frame, so its controls are
    // those bound at the moment of the call. The file is returned by value and outlives the local
    // recorder.
    engine::ReplayFile Record() {
        RunRecorder recorder;
        recorder.StartRecording(rt, RunRecorder::Session(), 7, "{}");
        return recorder.recording();
    }
};

TEST_F(RecorderFixture, TheRecordedControlsComeBackWhateverIsBoundAtReplayTime) {
    // Slot 0 is the first key of an action and slot 1 the second. Accelerate therefore becomes "i"
    // beside its default "up", and drift becomes "pad ls" beside its default "pad x".
    ASSERT_TRUE(bindings.bind(kKeyboard, "accelerate", 0, "i").ok);
    ASSERT_TRUE(bindings.bind(kGamepad, "drift", 1, "pad ls").ok);
    GameSettings::values().leftHanded = true;
    const engine::ReplayFile file = Record();
    ASSERT_NE(file.find("controls"), nullptr);

    // The player binds otherwise before watching it.
    bindings.resetToDefaults(kKeyboard);
    bindings.resetToDefaults(kGamepad);
    // The recorded accelerate key now steers left. Applying the file has to take "i" away from
    // left again, or one key would mean two actions.
    ASSERT_TRUE(bindings.bind(kKeyboard, "left", 0, "i").ok);
    GameSettings::values().leftHanded = false;

    std::string why;
    ASSERT_TRUE(RunRecorder::ApplyControls(rt, file, &why)) << why;
    EXPECT_EQ(bindings.keys("accelerate", kKeyboard), (Keys{"i", "up"}));
    EXPECT_EQ(bindings.keys("left", kKeyboard), (Keys{"a", "left"}));
    EXPECT_EQ(bindings.keys("drift", kGamepad), (Keys{"pad x", "pad ls"}));
    EXPECT_TRUE(GameSettings::values().leftHanded);

    // A file from before recordings kept their controls: its keys meant the defaults.
    engine::ReplayFile old = file;
    // At this point the recorded bindings and the left-handed layout are still in force from the
    // first ApplyControls. The checks below hold only if a missing entry resets them instead of
    // leaving them alone.
    std::erase_if(old.setup, [](const auto& e) { return e.first == "controls"; });
    ASSERT_TRUE(RunRecorder::ApplyControls(rt, old, &why));
    EXPECT_TRUE(bindings.isDefault(kKeyboard));
    EXPECT_TRUE(bindings.isDefault(kGamepad));
    EXPECT_FALSE(GameSettings::values().leftHanded);
}

TEST_F(RecorderFixture, AFileWhoseControlsCannotBeReadIsRefused) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("pileup-recorder-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::ReplayFile file = Record();
    // Kept to be put back at the end: the same file must then load, which shows that the refusals
    // came from the controls text and nothing else.
    const std::string good = *file.find("controls");
    const std::string cases[] = {
        "keyboard=\ngamepad=\n",                              // no touch layout
        "keyboard=\ngamepad=\ntouchLayout=up\n",              // not a layout
        "keyboard=\ngamepad=\ntouchLayout=left\nmouse=x\n",   // an unknown line
        "keyboard=\nkeyboard=\ngamepad=\ntouchLayout=left\n", // a line twice
        "keyboard=nothing of use\ngamepad=\ntouchLayout=left\n",
    };
    const std::string path = (dir / "run.rpl").string();
    for (const std::string& controls : cases) {
        // The entry is changed in place and the rest of the setup stays as recorded, so each case
        // differs from a good file in this text alone.
        for (auto& [name, text] : file.setup) {
            if (name == "controls") {
                text = controls;
            }
        }
        ASSERT_TRUE(file.save(path, nullptr));
        std::string why;
        EXPECT_FALSE(RunRecorder::Load(path, &why)) << controls;
        // The reason must name the controls, so a file refused on other grounds does not pass for
        // a success.
        EXPECT_NE(why.find("its controls"), std::string::npos) << why;
    }
    for (auto& [name, text] : file.setup) {
        if (name == "controls") {
            text = good;
        }
    }
    ASSERT_TRUE(file.save(path, nullptr));
    std::string why;
    EXPECT_TRUE(RunRecorder::Load(path, &why)) << why;
    std::filesystem::remove_all(dir);
}

} // namespace
