// Private to the physics module: helpers shared by its source files that need
// no solver types.
#pragma once

#include "engine/core/Math.h"

namespace engine {
class Object;
class RigidBody;
} // namespace engine

namespace engine::physics {

// A pose with the scale split off: rotation and translation of an object
// relative to a frame, and the scale along the object's own axes.
struct ScaledPose {
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};
};

// The object's pose relative to the rigid (unscaled) pose of `frame`; world pose
// when frame is null.
ScaledPose poseRelativeTo(const Object* frame, const Object& object);

// The nearest object at or above `object` that carries a body, or null.
RigidBody* nearestBody(const Object& object);

} // namespace engine::physics
