// Rebinding the driving keys: one key per action and device, the game's own
// keys kept, and the text the settings file keeps.
#include "engine/input/InputBindings.h"
#include "engine/input/InputSystem.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

InputBindings driving() {
    InputBindings b;
    b.define("accelerate", {"w", "up"}, {"pad rt", "pad a"});
    b.define("brake", {"s", "down"}, {"pad lt", "pad b"});
    b.define("drift", {"space", ""}, {"pad x", ""});
    return b;
}

} // namespace

TEST(InputBindingsTest, AKeyAnotherActionHoldsIsRefusedAndNamesThatAction) {
    InputBindings b = driving();
    struct Case {
        BindDevice device;
        std::string action;
        int slot;
        std::string key;
        bool ok;
        std::string conflict;
    };
    const Case cases[] = {
        {BindDevice::Keyboard, "drift", 0, "w", false, "accelerate"},
        {BindDevice::Keyboard, "drift", 1, "down", false, "brake"},
        {BindDevice::Gamepad, "drift", 0, "pad a", false, "accelerate"},
        {BindDevice::Keyboard, "drift", 0, "escape", false, ""},   // kept for the pause
        {BindDevice::Gamepad, "drift", 0, "pad start", false, ""}, // likewise
        {BindDevice::Keyboard, "drift", 0, "pad y", false, ""},    // not a keyboard key
        {BindDevice::Gamepad, "drift", 0, "q", false, ""},         // not a pad control
        {BindDevice::Keyboard, "drift", 0, "mouse 0", false, ""},
        {BindDevice::Keyboard, "drift", 0, "a;b", false, ""}, // would break the file
        {BindDevice::Keyboard, "drift", 0, "left ctrl", true, ""},
        {BindDevice::Keyboard, "accelerate", 0, "up", true, ""}, // its own key moves slot
    };
    for (const Case& c : cases) {
        const InputBindings::BindResult r = b.bind(c.device, c.action, c.slot, c.key);
        EXPECT_EQ(r.ok, c.ok) << c.key;
        EXPECT_EQ(r.conflict, c.conflict) << c.key;
        EXPECT_EQ(r.ok || !r.conflict.empty() || !r.reason.empty(), true) << c.key;
    }
    // Refusals changed nothing; the moved key left its old slot.
    EXPECT_EQ(b.keys("drift", BindDevice::Keyboard), (InputBindings::Keys{"left ctrl", ""}));
    EXPECT_EQ(b.keys("accelerate", BindDevice::Keyboard), (InputBindings::Keys{"up", ""}));
    EXPECT_EQ(b.keys("drift", BindDevice::Gamepad), (InputBindings::Keys{"pad x", ""}));
    // Each device resets on its own.
    b.bind(BindDevice::Gamepad, "drift", 1, "pad y");
    b.resetToDefaults(BindDevice::Keyboard);
    EXPECT_TRUE(b.isDefault(BindDevice::Keyboard));
    EXPECT_EQ(b.keys("drift", BindDevice::Gamepad), (InputBindings::Keys{"pad x", "pad y"}));
}

TEST(InputBindingsTest, TheBoundKeysDriveAndTheTextComesBackPerDevice) {
    InputBindings b = driving();
    ASSERT_TRUE(b.bind(BindDevice::Keyboard, "drift", 0, "left ctrl").ok);
    ASSERT_TRUE(b.bind(BindDevice::Gamepad, "brake", 1, "pad y").ok);
    InputSystem in;
    in.pressKey("left ctrl");
    in.pressKey("pad y");
    in.beginFrame();
    EXPECT_TRUE(b.held(in, "drift"));
    EXPECT_TRUE(b.held(in, "brake"));
    EXPECT_FALSE(b.held(in, "accelerate"));
    in.releaseKey("left ctrl");
    in.beginFrame();
    EXPECT_TRUE(b.released(in, "drift"));
    EXPECT_FALSE(b.held(in, "drift"));

    InputBindings back = driving();
    EXPECT_TRUE(back.readText(BindDevice::Keyboard, b.text(BindDevice::Keyboard)));
    EXPECT_TRUE(back.readText(BindDevice::Gamepad, b.text(BindDevice::Gamepad)));
    for (const std::string& a : b.actions()) {
        EXPECT_EQ(back.keys(a, BindDevice::Keyboard), b.keys(a, BindDevice::Keyboard)) << a;
        EXPECT_EQ(back.keys(a, BindDevice::Gamepad), b.keys(a, BindDevice::Gamepad)) << a;
    }
}

TEST(InputBindingsTest, AnEditedFileCannotBreakTheControls) {
    struct Case {
        std::string text;
        bool usable;
        InputBindings::Keys drift, accelerate;
    };
    const Case cases[] = {
        // A key claimed twice keeps its first action; the second keeps its defaults.
        {"drift=w,;accelerate=w,up", true, {"w", ""}, {"", "up"}},
        // Unknown actions and kept keys are left out.
        {"nitro=n;drift=escape,", false, {"space", ""}, {"w", "up"}},
        {"", false, {"space", ""}, {"w", "up"}},
        {"drift=q,e,r,t", true, {"q", "e"}, {"w", "up"}},
    };
    for (const Case& c : cases) {
        InputBindings b = driving();
        EXPECT_EQ(b.readText(BindDevice::Keyboard, c.text), c.usable) << c.text;
        EXPECT_EQ(b.keys("drift", BindDevice::Keyboard), c.drift) << c.text;
        EXPECT_EQ(b.keys("accelerate", BindDevice::Keyboard), c.accelerate) << c.text;
    }
}
