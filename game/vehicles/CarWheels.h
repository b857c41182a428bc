// CarWheels: the player's car's four wheels as its script drives them. The
// suspension rays that hold the body up like springs (one per wheel), and the
// wheel models that only show it: turned, spun, pushed down by their spring,
// laying skid marks and, at the back, tyre smoke; knocked off with the wreck
// and put back on repair. The wheel objects themselves stay on CarScript
// (pWheels, read by the vehicle types), so every operation takes them.
// Index 0 to 3 is always left-front, right-front, left-back, right-back.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Object;
class ParticleSystem;
class PhysicsWorld;
class Random;
class RigidBody;
class Runtime;
class Texture;
class Transform;
} // namespace engine

class CarData;
class Skidmarks;

class CarWheels {
public:
    using WheelList = std::vector<engine::Handle<engine::Object>>;

    // ---- set-up
    // The four wheels of aModel under aCar, turned round, their places kept in
    // pWheelLocalPositions. GameError when one is missing.
    WheelList Find(engine::Object& aCar, const std::string& aModel);
    // No marks, no ground contact, normals straight up.
    void ClearContacts();
    // Ray points from the wheels' places, around the centre of mass aCOM.
    void PlaceRays(engine::Vec3 aCOM, float aWheelRadius);
    // Smoke emitters at the two back wheels, alive but not emitting.
    void SetUpTyreSmoke(engine::Runtime& aRuntime, engine::Object& aCar);

    // ---- one physics step
    // Casts the four rays along aDown (against aMask) and pushes the body up at
    // each hit like a damped spring. Returns the grounded share: 0.25 per hit.
    float Suspend(engine::RigidBody& aBody, const engine::Transform& aFrame, const CarData& aCar,
                  engine::PhysicsWorld& aWorld, engine::Vec3 anUp, engine::Vec3 aDown,
                  uint32_t aMask);

    // ---- per frame
    // Rolls the wheels on by aDegrees (kept within one turn either way).
    void Spin(float aDegrees);
    // Places the wheel models (steering angle from aWheelTurn, -1..1) and lays
    // skid marks and tyre smoke for a launch or a drift; anAngularSpeed is the
    // body's, in rad/s.
    void Update(const WheelList& aWheels, const CarData& aCar, float aWheelTurn,
                float anAngularSpeed, Skidmarks* aMarks, bool anOnAsphalt);

    // ---- wreck and repair
    // Loose, bouncing wheels flung off the wreck, painted with aWreckTexture.
    void KnockOff(const WheelList& aWheels, engine::Vec3 aCarVelocity,
                  const std::shared_ptr<engine::Texture>& aWreckTexture, engine::Random& aRandom);
    // Back on aCar at their places, painted with aSkin, their bodies removed.
    void PutBack(const WheelList& aWheels, engine::Object& aCar, engine::Runtime& aRuntime,
                 const std::shared_ptr<engine::Texture>& aSkin);

    std::vector<engine::Vec3> pWheelLocalPositions;
    std::vector<engine::Vec3> pWheelRayPositions; // body-local ray points
    std::vector<float> pWheelOffset;              // m of spring compression, 0 on a miss
    std::array<bool, 4> pWheelOnGround{};         // touching static ground
    std::array<engine::Vec3, 4> pWheelNormals{engine::Vec3(0, 1, 0), engine::Vec3(0, 1, 0),
                                              engine::Vec3(0, 1, 0), engine::Vec3(0, 1, 0)};
    std::array<int, 4> pWheelLastSkidMark{-1, -1, -1, -1};
    std::array<engine::Handle<engine::ParticleSystem>, 4> pWheelSmoke_PS{};
    float pVehicleWheelSpin = 0.0f; // degrees
    float pTyreSkid = 0.0f;         // strongest mark a rear wheel on the ground lays this frame

private:
    // This frame's marks: front wheels (negative: none), back wheels, and whether the back ones lay
    // any.
    struct pSkid {
        float front = -1.0f;
        float back = 0.0f;
        bool skidding = false;
    };
    // Marks (and at the back, smoke) for wheel anIndex touching the ground at aContact.
    void pMark(int anIndex, engine::Vec3 aContact, const CarData& aCar, const pSkid& aSkid,
               Skidmarks* aMarks, bool anOnAsphalt);
};
