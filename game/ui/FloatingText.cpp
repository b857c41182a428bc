/*
 * Shows a short-lived label that can stay over an object in the world. SetTarget stores the object
 * and the camera that draws its layer, and after each update Following turns the object's position
 * into interface anchors. Text, colour and size go through to a label found by pLabel, and start
 * schedules the removal. The driver's click makes a copy at its own place instead, with no target.
 */
#include "game/ui/FloatingText.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

// Prefers a label on this object, then one among its children. Callers check for null, so the text
// can exist without a label.
engine::UiLabel* FloatingText::pLabel() const {
    auto* l = object().get<engine::UiLabel>();
    return l ? l : object().getInChildren<engine::UiLabel>(true);
}

void FloatingText::awake() {
    if (engine::UiLabel* l = pLabel()) {
        // Takes the layout's font size as the starting value; without a label the size stays 32.
        pSize = l->fontSize;
    } else {
        engine::log::error("Could not find the label for the floating text.");
    }
}

void FloatingText::start() {
    // The second runs from start, whether or not a target was set.
    runtime().destroy(&object(), 1.0f);
}

void FloatingText::Init(const std::string& txt, engine::Color clr, engine::Object* go) {
    SetTextColor(clr);
    SetText(txt);
    SetTarget(go);
}

void FloatingText::SpawnAt(engine::Object* target, float size, engine::Object* parent) {
    SetTarget(target);
    object().setParent(parent, false);
    SetSize(size);
}

void FloatingText::SetTarget(engine::Object* go) {
    pTarget = go;
    pWorldCamera = nullptr;
    if (go == nullptr) {
        return;
    }
    // The camera is picked once, from the layer the target has now. Call SetTarget again if that
    // layer changes.
    pWorldCamera = engine::Camera::forLayer(go->layer());
}

void FloatingText::Following() {
    engine::Object* target = pTarget.get();
    engine::Camera* cam = pWorldCamera.get();
    auto* rect = object().get<engine::UiRect>();
    if (!FollowTarget || target == nullptr || cam == nullptr || rect == nullptr) {
        return;
    }
    // A viewport point of (0.25, 0.8) becomes the anchor (0.25, 0.2), because the vertical axis is
    // turned over.
    const engine::Vec3 v = cam->worldToViewport(target->transform().position());
    // Viewport (0..1 from the bottom left) to the interface's anchors (from the top left).
    rect->anchorMin = rect->anchorMax = engine::Vec2(v.x, 1.0f - v.y);
    // A zero offset leaves the text exactly on the anchor.
    rect->position = engine::Vec2(0);
}

engine::Color FloatingText::TextColor() const {
    engine::UiLabel* l = pLabel();
    return l ? l->color : engine::Color();
}
void FloatingText::SetTextColor(engine::Color c) {
    if (engine::UiLabel* l = pLabel()) {
        l->color = c;
    }
}
std::string FloatingText::Text() const {
    engine::UiLabel* l = pLabel();
    return l ? l->text : std::string();
}
void FloatingText::SetText(const std::string& t) {
    if (engine::UiLabel* l = pLabel()) {
        l->text = t;
    }
}
float FloatingText::Size() const {
    return pSize;
}
void FloatingText::SetSize(float s) {
    pSize = s;
    if (engine::UiLabel* l = pLabel()) {
        l->fontSize = s;
    }
}

void FloatingTextDriver::OnClick() {
    engine::Object* copy = engine::loadUiLayout(runtime(), cashPrefab, parent.get());
    if (copy == nullptr) {
        return;
    }
    // Takes over the button's anchors and offset, so the copy appears where the button is.
    if (auto* mine = object().get<engine::UiRect>()) {
        if (auto* r = copy->get<engine::UiRect>()) {
            r->anchorMin = mine->anchorMin;
            r->anchorMax = mine->anchorMax;
            r->position = mine->position;
        }
    }
    auto* text = copy->get<FloatingText>();
    // A layout without the component gets one here, which also brings the timed removal.
    if (text == nullptr) {
        text = copy->add<FloatingText>();
    }
    text->SetSize(32);
}
