// One frame's view of the keys, text and touches, whoever feeds the events.
#include "engine/input/InputSystem.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
InputEvent key(bool down, const std::string& name, InputDevice d) {
    InputEvent e;
    e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
    e.key = name;
    e.device = d;
    return e;
}

// Plays back one inner list per poll, so frames[0] feeds the first beginFrame, frames[1] the
// second. Events are appended, leaving whatever is already in out.
struct ScriptedSource : InputSource {
    std::vector<std::vector<InputEvent>> frames;
    size_t next = 0;
    void poll(std::vector<InputEvent>& out) override {
        if (next < frames.size()) {
            out.insert(out.end(), frames[next].begin(), frames[next].end());
        }
        // Counts on past the end of the script; the bound check then makes those polls add
        // nothing.
        ++next;
    }
};
} // namespace

TEST(InputSystemTest, HeldPressedAndReleasedByFrame) {
    InputSystem in;
    // Pressed in mixed case and asked for in lower case: both spellings must reach the same key.
    in.pressKey("Right Shift");
    in.beginFrame();
    EXPECT_TRUE(in.key("right shift"));
    EXPECT_TRUE(in.keyDown("right shift"));
    EXPECT_TRUE(in.anyKey());
    in.beginFrame();
    EXPECT_TRUE(in.key("right shift"));
    // The press edge lasts one frame, while key() stays true until the release.
    EXPECT_FALSE(in.keyDown("right shift"));
    in.releaseKey("right shift");
    in.beginFrame();
    EXPECT_FALSE(in.key("right shift"));
    EXPECT_TRUE(in.keyUp("right shift"));
    in.beginFrame();
    EXPECT_FALSE(in.keyUp("right shift"));
    EXPECT_FALSE(in.anyKey());

    // A tap inside one frame still reads as pressed and released in it.
    in.pressKey("m");
    in.releaseKey("m");
    in.beginFrame();
    EXPECT_TRUE(in.keyDown("m"));
    EXPECT_TRUE(in.keyUp("m"));
    EXPECT_FALSE(in.key("m"));
}

TEST(InputSystemTest, KeyboardAndPadHoldingTheSameKeyCountOnce) {
    InputSystem in;
    auto src = std::make_shared<ScriptedSource>();
    // Two holders give one keyDown in frame one. Frame two drops the keyboard's hold and the pad's
    // remains, so there is no keyUp; it comes in frame three with the last release. A single held
    // flag per key would let go a frame early.
    src->frames = {{key(true, "w", InputDevice::Keyboard), key(true, "w", InputDevice::Gamepad)},
                   {key(false, "w", InputDevice::Keyboard)},
                   {key(false, "w", InputDevice::Gamepad)}};
    in.addSource(src);
    in.beginFrame();
    EXPECT_TRUE(in.keyDown("w"));
    in.beginFrame();
    EXPECT_TRUE(in.key("w")); // the pad still holds it
    EXPECT_FALSE(in.keyUp("w"));
    in.beginFrame();
    EXPECT_FALSE(in.key("w"));
    EXPECT_TRUE(in.keyUp("w"));
}

TEST(InputSystemTest, TextAndFocusLoss) {
    InputSystem in;
    in.typeText("qel");
    // Appended to the text already typed for this frame; the next beginFrame starts with an empty
    // string.
    in.typeText("\n");
    in.pressKey("a");
    in.beginFrame();
    EXPECT_EQ(in.inputString(), "qel\n");
    in.beginFrame();
    EXPECT_EQ(in.inputString(), "");
    // No KeyUp is sent for "a", so losing the focus must itself release the key and report keyUp,
    // or it would stay held.
    InputEvent lost;
    lost.type = InputEvent::Type::FocusLost;
    in.inject(lost);
    in.beginFrame();
    EXPECT_FALSE(in.key("a"));
    EXPECT_TRUE(in.keyUp("a"));
}

TEST(InputSystemTest, TouchesGoThroughTheirPhases) {
    InputSystem in;
    in.touchDown(0, {10, 20});
    in.touchDown(1, {300, 40});
    in.beginFrame();
    ASSERT_EQ(in.touches().size(), 2u);
    EXPECT_EQ(in.touch(0)->phase, Touch::Phase::Began);
    in.touchMove(1, {310, 45});
    in.beginFrame();
    EXPECT_EQ(in.touch(0)->phase, Touch::Phase::Stationary);
    EXPECT_EQ(in.touch(1)->phase, Touch::Phase::Moved);
    // Movement since the previous frame: (310, 45) less (300, 40) gives (10, 5).
    EXPECT_EQ(in.touch(1)->delta, Vec2(10, 5));
    in.touchUp(0, {12, 20});
    in.beginFrame();
    EXPECT_EQ(in.touch(0)->phase, Touch::Phase::Ended);
    // An ended touch stays readable for one frame, at the point where it was lifted, and is gone
    // on the next.
    EXPECT_EQ(in.touch(0)->position, Vec2(12, 20));
    in.beginFrame();
    EXPECT_EQ(in.touch(0), nullptr);
    EXPECT_NE(in.touch(1), nullptr);
    // A tap quicker than a frame still begins, then ends on the next frame.
    in.touchDown(2, {50, 50});
    // Both events arrive before one beginFrame. A touch shows a single phase per frame, so the end
    // has to wait, unlike a tapped key, which reports both edges at once.
    in.touchUp(2, {50, 50});
    in.beginFrame();
    // Stops the test here if the touch is absent, since the next line dereferences the pointer.
    ASSERT_NE(in.touch(2), nullptr);
    EXPECT_EQ(in.touch(2)->phase, Touch::Phase::Began);
    in.beginFrame();
    ASSERT_NE(in.touch(2), nullptr);
    EXPECT_EQ(in.touch(2)->phase, Touch::Phase::Ended);
    in.beginFrame();
    EXPECT_EQ(in.touch(2), nullptr);
}
