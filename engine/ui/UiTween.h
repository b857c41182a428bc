// Drives one property of an interface element from `from` to `to`: scale,
// position or alpha, forwards or backwards, once, looping or ping-pong, in
// real time (so a paused game still animates its menus). A finished callback
// runs when a one-shot tween reaches its end in either direction.
#pragma once

#include "engine/core/Component.h"

#include <functional>

namespace engine {

class UiTween : public Component {
    ENGINE_COMPONENT(UiTween)
public:
    enum class Property { Scale, Position, Alpha };
    enum class Style { Once, Loop, PingPong };

    Property property = Property::Scale;
    Style style = Style::Once;
    Vec2 from{1}, to{1};   // alpha uses x
    float duration = 0.3f; // s
    float delay = 0;       // s before a forward play starts
    bool playOnEnable = false;
    bool ignoreTimeScale = true;
    std::function<void()> onFinished;

    void playForward();
    void playReverse();
    // Back to the start, stopped.
    void resetToBeginning();
    // Sets the property at a point of the curve (0 = from, 1 = to).
    void sample(float t);
    bool playing() const { return pPlaying; }
    float factor() const { return pFactor; }
    bool forward() const { return pDirection > 0; }

    // Advances by dt (seconds); the interface system calls it once a frame.
    void step(float dt);
    void onLiveChanged(bool live) override;

private:
    float pFactor = 0;
    float pDirection = 1;
    float pDelayLeft = 0;
    bool pPlaying = false;
};

} // namespace engine
