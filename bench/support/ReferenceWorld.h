// The solver on its own, with none of our rules: a yardstick for benchmarks
// that measure what our layer costs on top. Not for game code.
#pragma once

#include "engine/core/Math.h"

#include <memory>
#include <vector>

namespace engine {

struct Mesh;

// One solid of a copied body, in the body's own axes (scale applied).
struct ReferenceShape {
    enum class Kind { Box, Sphere, Capsule } kind = Kind::Box;
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 halfExtents{0.5f}; // box
    float radius = 0.5f;    // sphere, capsule
    float height = 1.0f;    // capsule: between the centres of its caps
    int axis = 1;           // capsule: 0 = X, 1 = Y, 2 = Z
};

// A body as it stands: no shapes is a point mass, mass 0 is static.
struct ReferenceBody {
    std::vector<ReferenceShape> shapes;
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 velocity{0};
    Vec3 angularVelocity{0};
    float mass = 1;
    bool asleep = false;
};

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
    // A copy of a body with its shapes, pose, velocities and mass; it sleeps as
    // the solver's own bodies do.
    void addBody(const ReferenceBody& body);
    void step(float dt);
    size_t bodyCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> pImpl;
};

} // namespace engine
