// A simulated body. Its colliders are the ones on its object and on descendants
// that have no body of their own. Velocities, drag, forces and the angular speed
// limit follow the engine's own rules (not the solver's), so the game's force
// constants mean what they say.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstdint>

namespace engine {

class PhysicsWorld;
namespace physics {
struct BodyProxy;
class WorldImpl;
} // namespace physics

enum class ForceMode {
    Force,          // dv = F dt / m, dw = I^-1 T dt
    Acceleration,   // dv = F dt,     dw = T dt
    Impulse,        // dv = F / m,    dw = I^-1 T
    VelocityChange, // dv = F,        dw = T
};

// Freeze flags, on world axes; combine with | and test with &.
namespace freeze {
constexpr int None = 0;
constexpr int PositionX = 1 << 1;
constexpr int PositionY = 1 << 2;
constexpr int PositionZ = 1 << 3;
constexpr int RotationX = 1 << 4;
constexpr int RotationY = 1 << 5;
constexpr int RotationZ = 1 << 6;
constexpr int Position = PositionX | PositionY | PositionZ;
constexpr int Rotation = RotationX | RotationY | RotationZ;
constexpr int All = Position | Rotation;
} // namespace freeze

class RigidBody final : public Component {
    ENGINE_COMPONENT(RigidBody)
public:
    RigidBody() = default;
    RigidBody(const RigidBody& other);
    ~RigidBody() override;

    // ---- settings (read every step; scene data sets them by name)
    float mass = 1.0f;                // kg
    float drag = 0.0f;                // 1/s: v *= max(0, 1 - drag dt) each step
    float angularDrag = 0.05f;        // 1/s, the same rule on the angular velocity
    bool useGravity = true;           // (0, -9.81, 0) m/s^2
    bool isKinematic = false;         // moved by its transform only; pushes, is not pushed
    bool interpolate = false;         // the drawn pose blends the last two steps
    bool continuousCollision = false; // fast bodies do not pass through thin walls
    int constraints = freeze::None;   // freeze:: flags
    float maxAngularVelocity = 7.0f;  // rad/s

    // ---- state
    Vec3 velocity() const; // m/s, of the centre of mass
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const; // rad/s, world axes
    void setAngularVelocity(Vec3 w);
    // Velocity of a world point moving with the body.
    Vec3 pointVelocity(Vec3 worldPoint) const;

    // The latest simulated pose of the object's pivot; writing teleports.
    Vec3 position() const;
    Quat rotation() const;
    void setPosition(Vec3 p);
    void setRotation(const Quat& q);

    // ---- mass properties (from the colliders unless set)
    Vec3 centerOfMass() const; // local, m
    Vec3 worldCenterOfMass() const;
    void setCenterOfMass(Vec3 local);
    void resetCenterOfMass();
    Vec3 inertiaTensor() const; // principal moments, kg m^2
    Quat inertiaTensorRotation() const;
    void setInertiaTensor(Vec3 principal);
    void setInertiaTensorRotation(const Quat& q);
    void resetInertiaTensor();

    // ---- forces: summed until the next step and applied in that step only
    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    // The force plus the torque (point - world centre of mass) x force.
    void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);

    // ---- sleeping
    bool isSleeping() const;
    void sleep();
    void wakeUp();

    bool isUnique() const override { return true; }
    void onAttached() override;
    void onLiveChanged(bool live) override;
    void onTransformWritten() override;

private:
    friend class PhysicsWorld;
    friend class physics::WorldImpl;
    friend class Collider;

    struct MassProperties {
        Vec3 centerOfMass{0};
        Vec3 inertia{1};
        Quat inertiaRotation{1, 0, 0, 0};
    };
    // Recomputes from the colliders when something under the body changed.
    const MassProperties& pMassProperties() const;
    void pComputeMassProperties() const;
    void pMarkMassDirty();

    // Pending per-step sums, by kind of effect.
    Vec3 pForce{0};          // N
    Vec3 pAcceleration{0};   // m/s^2
    Vec3 pImpulse{0};        // N s
    Vec3 pVelocityChange{0}; // m/s
    Vec3 pTorque{0};
    Vec3 pAngularAcceleration{0};
    Vec3 pAngularImpulse{0};
    Vec3 pAngularVelocityChange{0};

    // State while outside the world (or before it joins).
    Vec3 pVelocity{0};
    Vec3 pAngularVelocity{0};

    mutable MassProperties pMass;
    mutable bool pMassDirty = true;
    mutable float pMassComputedFor = -1;
    bool pExplicitCenter = false;
    bool pExplicitInertia = false;
    bool pExplicitInertiaRotation = false;
    Vec3 pCenter{0};
    Vec3 pInertia{1};
    Quat pInertiaRotation{1, 0, 0, 0};

    physics::BodyProxy* pProxy = nullptr;
    PhysicsWorld* pWorld = nullptr;
};

} // namespace engine
