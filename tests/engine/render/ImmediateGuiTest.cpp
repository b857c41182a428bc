// The immediate-mode pass: text-field editing and the pass's event without a
// display, and what the pass draws over the frame offscreen.
#include "engine/render/ImmediateGui.h"
#include "engine/app/App.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace engine;

namespace {

// Runs a function in every gui pass.
class GuiProbe : public Behaviour {
    ENGINE_COMPONENT(GuiProbe)
public:
    // An empty function is skipped, since calling an empty std::function throws; frames can thus
    // run before a test has set it.
    std::function<void()> draw;
    void gui() override {
        if (draw) {
            draw();
        }
    }
};

// A test feeds keys and touches to the input system and runs a frame; the probe then draws one
// field and leaves the results in text and event to be checked.
struct GuiHeadless : ::testing::Test {
    Runtime rt;
    InputSystem* input = nullptr;
    GuiProbe* probe = nullptr;
    std::string text;
    bool drawField = true;
    gui::Event event;
    // Spans x 10 to 210 and y 10 to 40, so a click at (20, 20) lands in it and one at (500, 500)
    // misses.
    const Rect fieldRect{10, 10, 200, 30};

    void SetUp() override {
        input = rt.addSubsystem<InputSystem>();
        rt.addSubsystem<ImmediateGui>();
        probe = rt.createObject("Probe")->add<GuiProbe>();
        probe->draw = [this] {
            if (drawField) {
                // text is both what goes in and what comes out, so an edit lasts into the next
                // frame and a test can preset the content by assigning it.
                text = gui::textField(fieldRect, text, "Field");
            }
            // Read after the field has run, so that a key the field took shows up as Used.
            event = gui::currentEvent();
        };
        rt.runFrames(1);
    }
    void frame() { rt.runFrames(1); }
    void click(Vec2 at) {
        input->touchDown(InputSystem::kMouseTouchId, at);
        frame();
        input->touchUp(InputSystem::kMouseTouchId, at);
        frame();
    }
    // The key press and the text it types are separate inputs that arrive in the same frame; keys
    // such as the arrows type nothing. The release frame runs last, so event no longer holds the
    // key-down afterwards: a test of that event has to press the key itself.
    void key(const std::string& name, const std::string& typed = "") {
        input->pressKey(name);
        if (!typed.empty()) {
            input->typeText(typed);
        }
        frame();
        input->releaseKey(name);
        frame();
    }
};

TEST_F(GuiHeadless, AFieldTypesOnlyWhileItHasTheKeyboard) {
    key("a", "a");
    EXPECT_EQ(text, "");
    click({20, 20});
    EXPECT_EQ(gui::focusedControl(), "Field");
    for (const char* c : {"h", "i"}) {
        key(c, c);
    }
    EXPECT_EQ(text, "hi");
    click({500, 500}); // away from it
    EXPECT_EQ(gui::focusedControl(), "");
    key("x", "x");
    EXPECT_EQ(text, "hi");
}

TEST_F(GuiHeadless, CaretKeysAndDeletion) {
    text = "caf\xC3\xA9"; // "café": the last letter is two bytes
    // Focus by name needs no click. The caret starts at the end of the text, which the first
    // backspace below relies on.
    gui::focusControl("Field");
    frame();
    struct Step {
        const char* key;
        const char* typed;
        const char* expected;
    };
    // The steps build on each other, text and caret carrying over. From "caf", left puts the caret
    // before the f and x gives "caxf"; home and delete take off the c; after end the right key has
    // nowhere to go, so y lands last: "axfy".
    const Step steps[] = {
        {"backspace", "\b", "caf"},  // a whole letter, not one byte
        {"left", "", "caf"},         // caret between a and f
        {"x", "x", "caxf"},          //
        {"home", "", "caxf"},        //
        {"delete", "\x7f", "axf"},   //
        {"end", "", "axf"},          //
        {"right", "", "axf"},        // already at the end
        {"y", "y\n", "axfy"},        // Enter goes nowhere in one line
        {"home", "", "axfy"},        //
        {"backspace", "\b", "axfy"}, // nothing before the caret
    };
    for (const Step& s : steps) {
        key(s.key, s.typed);
        EXPECT_EQ(text, s.expected) << "after " << s.key;
    }
}

TEST_F(GuiHeadless, KeyDownIsTheEventUnlessTheFieldTookIt) {
    input->pressKey("return");
    frame();
    EXPECT_EQ(event.type, gui::EventType::KeyDown);
    EXPECT_EQ(event.key, "return");
    input->releaseKey("return");
    frame();
    EXPECT_EQ(event.type, gui::EventType::Repaint);

    gui::focusControl("Field");
    frame();
    input->pressKey("q");
    input->typeText("q");
    frame();
    EXPECT_EQ(event.type, gui::EventType::Used);
    input->releaseKey("q");
    input->pressKey("left shift"); // modifiers are no key-down of their own
    frame();
    EXPECT_EQ(event.type, gui::EventType::Repaint);
    input->pressKey("return");
    input->typeText("\n");
    // The field still has the focus, but a one-line field has no use for Enter and leaves it as a
    // plain KeyDown.
    frame();
    EXPECT_EQ(event.type, gui::EventType::KeyDown);
}

TEST_F(GuiHeadless, TheKeyboardLeavesAFieldNoLongerDrawn) {
    gui::focusControl("Field");
    frame();
    drawField = false;
    // One frame without the field is enough to drop the focus, and drawing the field again does
    // not bring it back.
    frame();
    drawField = true;
    key("z", "z");
    EXPECT_EQ(text, "");
    EXPECT_EQ(gui::focusedControl(), "");
}

constexpr int kW = 160, kH = 120;

struct GuiOffscreen : ::testing::Test {
    Runtime rt;
    std::unique_ptr<App> app;
    RenderSystem* render = nullptr;
    GuiProbe* probe = nullptr;

    void SetUp() override {
        app = testsupport::StartOffscreen(rt, kW, kH);
        render = rt.subsystem<RenderSystem>();
        ASSERT_TRUE(render->hasContext());
        probe = rt.createObject("Probe")->add<GuiProbe>();
    }
    void TearDown() override {
        if (app) {
            app->stop(rt);
        }
    }
    // Four bytes a pixel, rows top to bottom: (80, 30) starts at byte (30 * 160 + 80) * 4 = 19520.
    // The pointer is into px, so it is valid only while px is neither resized nor destroyed.
    const uint8_t* pixel(const std::vector<uint8_t>& px, int x, int y) const {
        return &px[(static_cast<size_t>(y) * kW + x) * 4];
    }
};

TEST_F(GuiOffscreen, FlashesBlendOverTheFrameTopLeftFirst) {
    // Left half red, right half blue: the picture is not turned or mirrored.
    auto tex = Texture::fromPixels(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
    // With blending between the two texels, the exact colour checks below could fail.
    tex->linearFilter = false;
    Vec2 size;
    probe->draw = [&] {
        size = gui::screenSize();
        gui::drawTexture({0, 0, kW, kH / 2.0f}, nullptr, Color(1, 1, 1, 0.5f));
        gui::drawTexture({0, kH / 2.0f, kW, kH / 2.0f}, tex, Color(1, 1, 1, 1));
    };
    rt.runFrames(2);
    EXPECT_EQ(size, Vec2(kW, kH));
    std::vector<uint8_t> px = render->readPixels();
    // Half-white over the black of a frame without cameras.
    const uint8_t* top = pixel(px, kW / 2, kH / 4);
    EXPECT_NEAR(top[0], 128, 3);
    EXPECT_NEAR(top[2], 128, 3);
    const uint8_t* bottomLeft = pixel(px, kW / 4, kH * 3 / 4);
    const uint8_t* bottomRight = pixel(px, kW * 3 / 4, kH * 3 / 4);
    EXPECT_EQ(bottomLeft[0], 255);
    EXPECT_EQ(bottomLeft[2], 0);
    EXPECT_EQ(bottomRight[0], 0);
    EXPECT_EQ(bottomRight[2], 255);
    EXPECT_GE(render->stats().drawCalls, 2);
}

TEST_F(GuiOffscreen, TextStaysInsideItsArea) {
    const Rect area{20, 20, 100, 60};
    probe->draw = [&] {
        gui::textArea(area, "Console: \nA line long enough to wrap twice inside the box");
    };
    rt.runFrames(2);
    std::vector<uint8_t> px = render->readPixels();
    std::filesystem::create_directories(std::string(PILEUP_BUILD_DIR) + "/tests");
    writePng(std::string(PILEUP_BUILD_DIR) + "/tests/gui_text.png", kW, kH, px);
    int bright = 0, outside = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const uint8_t* p = pixel(px, x, y);
            bool lit = p[0] > 40 || p[1] > 40 || p[2] > 40;
            // Tests the pixel's centre, which keeps the edges clear-cut: column 19 (19.5) is
            // outside, column 20 (20.5) inside.
            bool in = area.contains(Vec2(x + 0.5f, y + 0.5f));
            if (lit && in) {
                bright += p[0] > 200;
            } else if (lit) {
                ++outside;
            }
        }
    }
    EXPECT_GT(bright, 80); // glyphs, not only the box
    EXPECT_EQ(outside, 0);
    // Wrapped: there is text on the box's lower lines too.
    int lowRow = 0;
    // Rows 62 to 77 and columns 22 to 117 stay two pixels clear of the area's edges at 20, 80 and
    // 120, so that a bright edge can't count as text.
    for (int y = 62; y < 78; ++y) {
        for (int x = 22; x < 118; ++x) {
            lowRow += pixel(px, x, y)[0] > 200;
        }
    }
    EXPECT_GT(lowRow, 10);
}

} // namespace
