// What a contact or trigger callback receives. The physics module fills these.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

#include <vector>

namespace engine {

class Object;
class Component;

struct ContactPoint {
    Vec3 point{0};
    Vec3 normal{0};
    Component* thisCollider = nullptr;
    Component* otherCollider = nullptr;
};

struct Contact {
    Component* collider = nullptr;      // this side's collider
    Component* otherCollider = nullptr; // the other side's collider
    Object* otherObject = nullptr;      // the other collider's object
    Object* otherBodyObject =
        nullptr; // the object of the other side's body (or its collider's object)
    // This body's velocity minus the other's, from before the step resolved the impact (m/s).
    Vec3 relativeVelocity{0};
    std::vector<ContactPoint> points;
};

struct TriggerContact {
    Component* collider = nullptr;
    Component* otherCollider = nullptr;
    Object* otherObject = nullptr;
};

} // namespace engine
