// BulletScript: a tank shell in flight. It trails smoke, and on its first
// contact (or after its life runs out) it bursts: a radius-10 blast with no
// scorch or shock-wave ring, and, on a hit, a spray of concrete debris, dust
// and a flash at the point of impact. Made by TankScript; not the cannon.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

class CarScript;

class BulletScript : public engine::Behaviour {
    ENGINE_COMPONENT(BulletScript)
public:
    float pLifeTime = 5.0f; // s until the shell bursts on its own
    engine::Handle<engine::Object> pTrail;
    // The vehicle that fired it: its blast counts as that vehicle's action.
    engine::Handle<CarScript> firedBy;

    // Bursts where the shell is: the blast, the shell gone, the trail fading out.
    void Remove();

    void awake() override;
    void update() override;
    void onContactBegin(const engine::Contact& aContact) override;

private:
    bool pRemoved = false;
};
