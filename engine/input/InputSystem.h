// Keyboard, touch, pointer and gamepad state for one frame. Sources feed it
// events (the window's event pump, tests, the autopilot); beginFrame applies
// them at the input step of the frame, so everything reads one frame's state.
// Not a rebinding system: keys are read by their names ("w", "space",
// "right shift", "return", "`", "up", "f11", "mouse 0").
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Subsystem.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Who holds a key: a key held on the keyboard and on the pad counts once.
enum class InputDevice { Keyboard, Mouse, Gamepad, Injected };

struct InputEvent {
    enum class Type { KeyDown, KeyUp, Text, TouchDown, TouchMove, TouchUp, FocusLost };
    Type type = Type::KeyDown;
    InputDevice device = InputDevice::Injected;
    std::string key;  // KeyDown, KeyUp: lower-case key name
    std::string text; // Text: UTF-8
    int touchId = 0;  // Touch*
    Vec2 position{0}; // Touch*: pixels, origin at the top left
};

struct Touch {
    enum class Phase { Began, Moved, Stationary, Ended };
    int id = 0;
    Vec2 position{0}; // pixels, origin at the top left
    Vec2 delta{0};    // since last frame
    Phase phase = Phase::Began;
};

// Something that produces input events once a frame.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual void poll(std::vector<InputEvent>& out) = 0;
};

class InputSystem : public Subsystem {
public:
    // The mouse's left button acts as this touch (desktop).
    static constexpr int kMouseTouchId = 1000;

    void beginFrame() override;
    int order() const override { return -100; }

    // Held now; went down this frame; went up this frame.
    bool key(const std::string& name) const;
    bool keyDown(const std::string& name) const;
    bool keyUp(const std::string& name) const;
    // Any key or mouse button held.
    bool anyKey() const;
    // Any key went down this frame.
    bool anyKeyDown() const { return !pDown.empty(); }
    // Keys that went down this frame, in the order they went down.
    const std::vector<std::string>& keysDown() const { return pDownOrder; }
    // A key or button is held that did not go down this frame (a key that
    // just went down is alone when this is false).
    bool anyOtherKeyHeld() const;
    // Characters typed this frame; Enter is "\n", backspace "\b", delete "\x7f".
    const std::string& inputString() const { return pText; }
    // Touches of this frame, ended ones included for the frame they ended in.
    const std::vector<Touch>& touches() const { return pTouches; }
    const Touch* touch(int id) const;
    Vec2 pointerPosition() const { return pPointer; }
    // The window lost focus or the app went to the background this frame.
    bool focusLost() const { return pFocusLost; }

    // Queued for the next beginFrame.
    void inject(InputEvent event);
    void pressKey(const std::string& name);
    void releaseKey(const std::string& name);
    void typeText(const std::string& text);
    void touchDown(int id, Vec2 position);
    void touchMove(int id, Vec2 position);
    void touchUp(int id, Vec2 position);

    void addSource(std::shared_ptr<InputSource> source);
    // A recording's hook: every frame's events, as they are applied.
    void setEventTap(std::function<void(const std::vector<InputEvent>&)> tap) {
        pTap = std::move(tap);
    }
    // A recording played back: while set, each frame's events come from it alone.
    // The live sources are still polled (the window keeps answering) and their
    // events dropped, as are injected ones.
    void setPlayback(std::shared_ptr<InputSource> playback) { pPlayback = std::move(playback); }
    void removeSource(const std::shared_ptr<InputSource>& source);

    // "Right Shift" -> "right shift".
    static std::string normalizeKeyName(const std::string& name);

private:
    void pApply(const InputEvent& e);

    std::vector<std::shared_ptr<InputSource>> pSources;
    std::function<void(const std::vector<InputEvent>&)> pTap;
    std::shared_ptr<InputSource> pPlayback;
    std::vector<InputEvent> pQueue;
    std::set<std::pair<std::string, InputDevice>> pHeld;
    std::set<std::string> pDown;
    std::vector<std::string> pDownOrder;
    std::set<std::string> pUp;
    std::string pText;
    std::vector<Touch> pTouches;
    Vec2 pPointer{0};
    bool pFocusLost = false;
};

} // namespace engine
