// Surface settings of a collider: friction and bounce, and how two surfaces
// combine them. Shared between colliders unless a collider asks for its own copy.
#pragma once

#include <memory>
#include <string>

namespace engine {

class Resources;

// When the two sides ask for different modes, the later one in this list wins.
enum class CombineMode { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

struct PhysicsMaterial {
    std::string name;
    float dynamicFriction = 0.6f; // used while sliding (the solver's only friction)
    float staticFriction = 0.6f;  // kept for data; the solver uses the dynamic value
    float bounciness = 0.0f;      // 0..1, applied above a closing speed of 2 m/s
    CombineMode frictionCombine = CombineMode::Average;
    CombineMode bounceCombine = CombineMode::Average;

    static float combine(float a, CombineMode modeA, float b, CombineMode modeB);
    // Combined friction and bounce of two surfaces.
    static float combinedFriction(const PhysicsMaterial& a, const PhysicsMaterial& b);
    static float combinedBounciness(const PhysicsMaterial& a, const PhysicsMaterial& b);

    // The material every collider without one uses.
    static const PhysicsMaterial& defaults();

    // From JSON text: {"dynamicFriction": 0.5, "staticFriction": 0.1, "bounciness": 0.05,
    // "frictionCombine": "Maximum", "bounceCombine": "Average"}; missing keys keep the
    // defaults. Throws std::runtime_error naming the material on bad data.
    static std::shared_ptr<PhysicsMaterial> fromJson(const std::string& text,
                                                     const std::string& name);
};

// Registers the loader for ".physmat.json" files with the resources.
void registerPhysicsMaterialLoader(Resources& resources);

} // namespace engine
