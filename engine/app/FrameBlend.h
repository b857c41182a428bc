// Smooth pictures between logic frames: the poses of the last two logic frames
// are kept, and a picture drawn between them shows every moved object part of
// the way from one to the other (and each camera's field of view likewise).
// Objects that jumped (a new parent, a cut of the camera, a respawn) are shown
// where they are. Drawing only: the blended poses are put back afterwards and
// never count as moves. Not used headless.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

#include <unordered_map>
#include <vector>

namespace engine {

class Object;
class Runtime;

class FrameBlend {
public:
    // After each logic frame: the poses it ended with.
    void capture(Runtime& runtime);
    // Forgets the poses (a scene was built: nothing to blend from).
    void reset();
    // Before a picture: poses t of the way from the frame before to the last (0..1).
    void apply(float t);
    // After the picture: the last logic frame's poses again.
    void restore();

    // Farther than this in one logic frame is a jump, shown as it is (m, degrees).
    static constexpr float kJumpDistance = 8.0f;
    static constexpr float kJumpAngle = 60.0f;

private:
    struct Pose {
        Handle<Object> object;
        const Object* parent = nullptr;
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
        float fieldOfView = -1; // cameras only
    };
    std::unordered_map<const Object*, Pose> pPrevious;
    std::vector<Pose> pCurrent;
    std::vector<std::pair<Pose, Pose>> pApplied; // (shown, last) for restore
};

} // namespace engine
