// FloatingText: a label that hovers over a world object for a second (the
// world camera's view of the target turned into the interface's place), then
// removes itself. FloatingTextDriver spawns one ("+$" cash text) from a button.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

#include <string>

namespace engine {
class Camera;
class UiLabel;
} // namespace engine

class FloatingText : public engine::Behaviour {
    ENGINE_COMPONENT(FloatingText)
public:
    void awake() override;
    void start() override;
    void lateUpdate() override { Following(); }

    void Init(const std::string& txt, engine::Color clr, engine::Object* go);
    void SpawnAt(engine::Object* target, float size, engine::Object* parent);
    void Following();

    engine::Color TextColor() const;
    void SetTextColor(engine::Color c);
    std::string Text() const;
    void SetText(const std::string& t);
    bool FollowTarget = true;
    engine::Object* Target() const { return pTarget.get(); }
    void SetTarget(engine::Object* go);
    float Size() const;
    void SetSize(float s);

private:
    engine::UiLabel* pLabel() const;
    engine::Handle<engine::Object> pTarget;
    engine::Handle<engine::Camera> pWorldCamera;
    float pSize = 32;
};

class FloatingTextDriver : public engine::Behaviour {
    ENGINE_COMPONENT(FloatingTextDriver)
public:
    std::string cashPrefab = "FloatingText"; // the layout copied
    engine::Handle<engine::Object> parent;
    void OnClick();
};
