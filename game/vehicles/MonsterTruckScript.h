// MonsterTruckScript: the monster truck. Its action is a jump straight up off
// the ground; landing upright afterwards pounds the street: a blast of radius
// 7.5 round the truck (no scorch, no shock-wave ring of its own), dust and a
// camera shake. A landing on its side or roof pounds nothing.
#pragma once

#include "game/vehicles/CarScript.h"

class MonsterTruckScript : public CarScript {
    ENGINE_COMPONENT(MonsterTruckScript)
public:
    MonsterTruckScript() = default;
    MonsterTruckScript(const MonsterTruckScript&) = default;

    float jumpCooldown() const { return pJumpCooldown; }
    bool poundPending() const { return pPound; }

    void onContactBegin(const engine::Contact& aContact) override;
    void onContactPersist(const engine::Contact& aContact) override;

protected:
    void UpdateSpecific() override;
    void ActionSpecific() override;
    void FixedUpdateSpecific() override;

    float pJumpCooldown = -1.0f; // s until the next jump
    bool pPound = false;         // a jump is in progress: pound on landing
    bool pTouched = false;       // the body touched something since the last step
};
