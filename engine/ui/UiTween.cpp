/*
 * Runs a factor between 0 and 1 and writes the eased mix of `from` and `to` into the UiRect on the
 * same object. Coming live registers the tween with the interface system; the play methods only
 * set state, and step does the moving.
 */
#include "engine/ui/UiTween.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>

namespace engine {

void UiTween::onLiveChanged(bool live) {
    if (!live) {
        return;
    }
    if (Runtime::exists()) {
        UiSystem::of(Runtime::current()).addTween(this);
    }
    if (playOnEnable) {
        // Resetting also stops the tween, so it has to come before playForward. It shows `from` at
        // once, even while a delay runs.
        resetToBeginning();
        playForward();
    }
}

void UiTween::playForward() {
    pDirection = 1;
    pDelayLeft = delay;
    pPlaying = true;
}

void UiTween::playReverse() {
    pDirection = -1;
    pDelayLeft = 0;
    pPlaying = true;
}

void UiTween::resetToBeginning() {
    pFactor = 0;
    pPlaying = false;
    sample(0);
}

void UiTween::sample(float t) {
    auto* r = object().get<UiRect>();
    if (!r) {
        return;
    }
    const Vec2 v = from + (to - from) * t;
    switch (property) {
    case Property::Scale:
        r->scale = v;
        break;
    case Property::Position:
        r->position = v;
        break;
    case Property::Alpha:
        r->alpha = v.x;
        break;
    }
}

void UiTween::step(float dt) {
    if (!pPlaying) {
        return;
    }
    if (pDelayLeft > 0) {
        pDelayLeft -= dt;
        if (pDelayLeft > 0) {
            return;
        }
        // Time beyond the delay goes into the motion: 0.03 s left and a 0.1 s frame move it by
        // 0.07 s.
        dt = -pDelayLeft;
        pDelayLeft = 0;
    }
    const float d = std::max(1e-4f, duration);
    pFactor += pDirection * dt / d;
    bool finished = false;
    if (pFactor >= 1 || pFactor <= 0) {
        switch (style) {
        case Style::Once:
            pFactor = std::clamp(pFactor, 0.0f, 1.0f);
            pPlaying = false;
            finished = true;
            break;
        case Style::Loop:
            pFactor = pDirection > 0 ? pFactor - 1 : pFactor + 1;
            break;
        case Style::PingPong:
            // Overshoot is reflected: 1.1 becomes 0.9, now heading back.
            pFactor = pFactor >= 1 ? 2 - pFactor : -pFactor;
            pDirection = -pDirection;
            break;
        }
    }
    // Ease in and out.
    const float t = std::clamp(pFactor, 0.0f, 1.0f);
    sample(t * t * (3 - 2 * t));
    if (finished && onFinished) {
        // The copy keeps the function alive if the callback replaces onFinished. pPlaying is
        // already off, so the callback may start the tween again.
        auto cb = onFinished;
        cb();
    }
}

} // namespace engine
