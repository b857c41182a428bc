// The solver on its own, with none of our rules but configured as our layer
// configures it (sleep thresholds, no gyroscopic term, bounding boxes of moving
// bodies only, bounce threshold, box margins, friction combined by average): a
// yardstick for benchmarks that measure what our layer costs on top. Not for
// game code.
#pragma once

#include "engine/core/Math.h"

#include <memory>

namespace engine {

struct Mesh;

class ReferenceWorld {
public:
    ReferenceWorld();
    ~ReferenceWorld();
    ReferenceWorld(const ReferenceWorld&) = delete;
    ReferenceWorld& operator=(const ReferenceWorld&) = delete;

    // A static triangle mesh at the origin (the mesh must outlive the world).
    void addGround(const Mesh& mesh);
    // A 1 kg box that never sleeps.
    void addBox(Vec3 position, Vec3 size);
    void step(float dt);
    size_t bodyCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> pImpl;
};

} // namespace engine
