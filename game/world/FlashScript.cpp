/*
 * Covers the screen with one tinted texture whose opacity moves with game time. start stores the
 * object's name and schedules the destroy; gui picks its mode from the stored name.
 */
#include "game/world/FlashScript.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/render/ImmediateGui.h"

#include <algorithm>

void FlashScript::start() {
    myName = object().name();
    if (myName == "White") {
        runtime().destroy(&object(), 3);
    } else if (myName == "Black") {
        runtime().destroy(&object(), 1);
    }
}

void FlashScript::gui() {
    // gui can be called for several events in a frame; advancing on each would speed up the fade.
    if (engine::gui::currentEvent().type != engine::gui::EventType::Repaint) {
        return;
    }
    const float dt = runtime().deltaTime();
    const engine::Vec2 screen = engine::gui::screenSize();
    const engine::Rect all{0, 0, screen.x, screen.y};
    if (myName == "White") {
        // A 0.02 s step with fadeTime 2 takes off 0.01.
        alphaFadeValue = std::clamp(alphaFadeValue - dt / fadeTime, 0.0f, 1.0f);
        engine::gui::drawTexture(all, filterTexture, engine::Color(1, 1, 1, alphaFadeValue));
    } else if (myName == "Black") {
        blackFadeValue = std::clamp(blackFadeValue + dt / blackTime, 0.0f, 1.0f);
        engine::gui::drawTexture(all, filterTexture, engine::Color(0, 0, 0, blackFadeValue));
    }
}
