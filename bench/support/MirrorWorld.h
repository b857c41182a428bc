// A bare solver world that follows the game's physics world: every solid object
// is copied the way our layer built it (the same shapes, margins, centres of
// mass and inertia, sleep thresholds, swept-motion settings, materials), and
// before each step its poses, velocities and sleep states are set to the
// game's. Stepping it is the library's own work on the game's bodies, with none
// of our rules: the yardstick for what our layer costs on top. Not for game code.
#pragma once

#include <memory>

namespace engine {

class PhysicsWorld;

class MirrorWorld {
public:
    MirrorWorld();
    ~MirrorWorld();
    MirrorWorld(const MirrorWorld&) = delete;
    MirrorWorld& operator=(const MirrorWorld&) = delete;

    // Brings the copy up to the game's world: new objects copied in the order the
    // game's solver holds them, gone ones removed, every state taken over.
    void follow(const PhysicsWorld& game);
    // A fixed copy of the game's world as it stands, `copies` times side by side
    // `spacing` m apart along x (a control for how the library scales).
    void copyOf(const PhysicsWorld& game, int copies, float spacing);
    void step(float dt);
    size_t bodyCount() const;
    size_t awakeCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> pImpl;
};

} // namespace engine
