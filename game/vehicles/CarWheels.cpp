/*
 * Holds a car up on four ray springs and poses the wheel models to match, with marks and smoke
 * where they skid. Find must come first, since PlaceRays, SetUpTyreSmoke and PutBack read the
 * wheel places it stores; PlaceRays must precede Suspend and Update, because it sizes the ray
 * points and offsets. Suspend leaves offsets, normals and ground flags behind, which Update and
 * pMark turn into wheel height and marks. After KnockOff the wheels are free bodies, and Update,
 * which does not test for that, should rest until PutBack.
 */
#include "game/vehicles/CarWheels.h"

#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Layers.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "game/core/CarData.h"
#include "game/core/GameError.h"
#include "game/vehicles/Skidmarks.h"
#include "game/vehicles/VehicleResources.h"

#include <algorithm>
#include <cmath>

using engine::Vec3;

namespace {
// The order fixes the wheel index: the code below takes 0 and 1 as front, 2 and 3 as back, and all
// the per-wheel arrays follow it.
constexpr const char* kWheelNames[4] = {"Wheel_LF", "Wheel_RF", "Wheel_LB", "Wheel_RB"};
const Vec3 kWorldUp(0, 1, 0);
} // namespace

CarWheels::WheelList CarWheels::Find(engine::Object& aCar, const std::string& aModel) {
    WheelList wheels;
    // Emptied first so that a second Find does not append to the old places and shift the indices.
    pWheelLocalPositions.clear();
    for (const char* wheelName : kWheelNames) {
        engine::Object* wheel = aCar.findChild(aModel + wheelName);
        if (!wheel) {
            wheel = aCar.findInDescendants(aModel + wheelName);
        }
        if (!wheel) {
            throw GameError("Wheel not found: " + aModel + wheelName);
        }
        // The same half turn that Update adds to each wheel's yaw, so the models do not flip on
        // the first frame.
        wheel->transform().setLocalRotation(engine::euler(0, 180, 0));
        wheels.emplace_back(wheel);
        pWheelLocalPositions.push_back(wheel->transform().localPosition());
    }
    return wheels;
}

void CarWheels::ClearContacts() {
    // -1 means there is no earlier mark to join on to, so the next mark begins a new strip.
    pWheelLastSkidMark = {-1, -1, -1, -1};
    pWheelOnGround = {false, false, false, false};
    pWheelNormals = {kWorldUp, kWorldUp, kWorldUp, kWorldUp};
}

// The rays form a rectangle centred on aCOM rather than sitting exactly at the wheels; only its
// half sizes come from the wheel spacing. Front wheels at x 1 and -1 give h = 1, and right wheels
// at z 1.6 and -1.2 give b = 1.4. Points 0 and 1 lie on the lower z side.
void CarWheels::PlaceRays(Vec3 aCOM, float aWheelRadius) {
    const Vec3 lf = pWheelLocalPositions[0], rf = pWheelLocalPositions[1],
               rbk = pWheelLocalPositions[3];
    const float h = std::abs(lf.x - rf.x) * 0.5f;
    const float b = std::abs(rf.z - rbk.z) * 0.5f;
    const float r = aWheelRadius;
    pWheelRayPositions = {Vec3(aCOM.x + h, r, aCOM.z - b), Vec3(aCOM.x - h, r, aCOM.z - b),
                          Vec3(aCOM.x + h, r, aCOM.z + b), Vec3(aCOM.x - h, r, aCOM.z + b)};
    pWheelOffset.assign(4, 0.0f);
}

void CarWheels::SetUpTyreSmoke(engine::Runtime& aRuntime, engine::Object& aCar) {
    for (int i = 2; i < 4; ++i) {
        engine::Object* smoke =
            vehicleres::SpawnUnder(aRuntime, "WheelSmoke_PS", aCar, pWheelLocalPositions[i]);
        engine::ParticleSystem& ps = vehicleres::ParticlesOf(*smoke, "WheelSmoke_PS");
        // The system plays with its emission off, so pMark only has to flip emissionEnabled. The
        // two front handles stay empty.
        ps.emissionEnabled = false;
        ps.play();
        pWheelSmoke_PS[i] = &ps;
    }
}

float CarWheels::Suspend(engine::RigidBody& aBody, const engine::Transform& aFrame,
                         const CarData& aCar, engine::PhysicsWorld& aWorld, Vec3 anUp, Vec3 aDown,
                         uint32_t aMask) {
    const float m = aCar.vehicleMass;
    const float r = aCar.wheelRadius;
    const float o = aCar.vehicleHoverOffset;
    const Vec3 d = aDown;
    float g = 0;
    for (int i = 0; i < 4; ++i) {
        const Vec3 p = aFrame.transformPoint(pWheelRayPositions[i]);
        // The ray starts one wheel radius behind the point, so ground that has already risen to
        // the point is still hit. With a radius of 0.5 and a hover offset of 0.3 it is 1.3 long,
        // and a hit at distance 1.0 means a compression of 0.3.
        auto hit = aWorld.raycast(p - d * r, d, 2 * r + o, aMask);
        if (hit) {
            pWheelOffset[i] = 2 * r + o - hit->distance;
            const Vec3 u = aBody.pointVelocity(p);
            // The dot product is positive while this corner sinks along aDown, which adds to the
            // push, and negative while it rises, which weakens it. Scaling by the mass makes
            // strength and damping act alike on light and heavy cars. Pushing at the ray point
            // lets uneven compression tilt the body.
            aBody.addForceAtPosition(anUp * m *
                                         (aCar.vehicleStrength * pWheelOffset[i] +
                                          aCar.vehicleDamping * engine::dot(u, d)),
                                     p);
            pWheelNormals[i] = hit->normal;
            // The share counts a hit on anything. The ground flag is pickier: over a body or an
            // effect it keeps its last value until a ray misses.
            g += 0.25f;
            // Traffic, loose parts and effects carry no marks and say nothing of the ground.
            if (!hit->body && hit->layer != engine::layers::Effects) {
                pWheelOnGround[i] = true;
            }
        } else {
            pWheelOffset[i] = 0;
            pWheelOnGround[i] = false;
        }
    }
    return g;
}

void CarWheels::Spin(float aDegrees) {
    pVehicleWheelSpin += aDegrees;
    // Only one turn is taken off per call (350 plus 20 becomes 10), so the range holds for steps
    // of up to 360 degrees.
    if (pVehicleWheelSpin > 360) {
        pVehicleWheelSpin -= 360;
    }
    if (pVehicleWheelSpin < -360) {
        pVehicleWheelSpin += 360;
    }
}

void CarWheels::Update(const WheelList& aWheels, const CarData& aCar, float aWheelTurn,
                       float anAngularSpeed, Skidmarks* aMarks, bool anOnAsphalt) {
    const float cs = aCar.currentSpeed;
    // A wheel-spinning launch marks the back wheels, fading as the car picks up speed;
    // a drift marks all four, as dark as the car turns fast.
    float A = -1;
    if (cs > 0.1f && cs < 20 && aCar.forwardKey && aCar.accelerationGain > 1.5f) {
        // Speed 4 gives 0.9, and the strength has fallen to about 0.5 when the launch marks end at
        // 20. A stays at -1 when there is no launch.
        A = 1 - std::min(cs * 0.025f, 1.0f);
    }
    float D = -1;
    if (std::abs(cs) > 2.5f && aCar.driftKey) {
        // Turning at 0.8 rad/s gives 0.6; from about 1.33 rad/s the marks are at full strength.
        D = std::min(anAngularSpeed * 0.75f, 1.0f);
    }
    pSkid skid;
    skid.front = D;
    // Launch and drift add up on the back wheels: 0.7 and 0.6 are capped to 1. Clamping each part
    // first keeps the -1 of an absent one from weakening the other.
    skid.back = std::clamp(std::clamp(A, 0.0f, 1.0f) + std::max(D, 0.0f), 0.0f, 1.0f);
    skid.skidding = !(D < 0.01f && A < 0.01f);
    // Cleared before the loop because pMark only ever raises it; it stays 0 when no back wheel
    // skids on the ground.
    pTyreSkid = 0;

    for (int i = 0; i < 4; ++i) {
        engine::Object* wheel = aWheels[i].get();
        if (!wheel) {
            continue;
        }
        engine::Transform& wt = wheel->transform();
        const float yaw = i < 2 ? aWheelTurn * aCar.vehicleMaxWheelTurn + 180 : 180;
        wt.setLocalRotation(engine::euler(pVehicleWheelSpin, yaw, 0));
        Vec3 lp = wt.localPosition();
        // A compression of 0.2 lifts the model by 0.1, up to maximumWheelOffset. The position must
        // be set before pMark is called, as the contact point is worked out from it.
        lp.y = aCar.wheelRadius + std::min(pWheelOffset[i] * 0.5f, aCar.maximumWheelOffset);
        wt.setLocalPosition(lp);
        pMark(i, wt.position() - Vec3(0, aCar.wheelRadius, 0), aCar, skid, aMarks, anOnAsphalt);
    }
}

// Each path that lays no mark sets the wheel's last index back to -1, so that a strip never
// bridges a jump or a pause in skidding.
void CarWheels::pMark(int anIndex, Vec3 aContact, const CarData& aCar, const pSkid& aSkid,
                      Skidmarks* aMarks, bool anOnAsphalt) {
    const int i = anIndex;
    engine::ParticleSystem* smoke = pWheelSmoke_PS[i].get();
    if (!pWheelOnGround[i]) {
        pWheelLastSkidMark[i] = -1;
        if (i >= 2 && smoke) {
            smoke->emissionEnabled = false;
        }
        return;
    }
    auto mark = [&](float anIntensity) {
        if (aMarks) {
            aMarks->markWidth = aCar.wheelWidth;
            pWheelLastSkidMark[i] =
                aMarks->AddSkidMark(aContact, pWheelNormals[i], anIntensity, pWheelLastSkidMark[i]);
        } else {
            pWheelLastSkidMark[i] = -1;
        }
    };
    if (i < 2) {
        // A drift without any turning gives 0 and still counts as a mark; only the -1 of no drift
        // ends the strip.
        if (aSkid.front > -0.01f) {
            mark(aSkid.front);
        } else {
            pWheelLastSkidMark[i] = -1;
        }
    } else if (!aSkid.skidding) {
        pWheelLastSkidMark[i] = -1;
        if (smoke) {
            smoke->emissionEnabled = false;
        }
    } else {
        if (smoke) {
            smoke->emissionEnabled = anOnAsphalt;
            if (smoke->emissionEnabled) {
                const float cs = aCar.currentSpeed;
                // A speed of 32 gives a rate of 32 and a size of 8. Drifting slowly or backwards
                // falls to the lower limits, 25 and 7.
                smoke->rateOverTime = std::clamp(cs, 25.0f, 100.0f);
                smoke->startSize = std::clamp(cs * 0.25f, 7.0f, 10.0f);
            }
        }
        mark(aSkid.back);
        // Raised even without aMarks, so the value depends only on the skid and on ground contact.
        pTyreSkid = std::max(pTyreSkid, aSkid.back);
    }
}

void CarWheels::KnockOff(const WheelList& aWheels, Vec3 aCarVelocity,
                         const std::shared_ptr<engine::Texture>& aWreckTexture,
                         engine::Random& aRandom) {
    for (size_t i = 0; i < aWheels.size(); ++i) {
        engine::Object* wheel = aWheels[i].get();
        // A wheel without a parent is already loose; skipping it keeps a second call from adding
        // another collider and body.
        if (!wheel || !wheel->parent()) {
            continue;
        }
        wheel->setParent(nullptr);
        auto* mc = wheel->add<engine::MeshCollider>();
        mc->convex = true;
        auto material = std::make_shared<engine::PhysicsMaterial>();
        material->staticFriction = 1;
        material->dynamicFriction = 1;
        material->bounciness = 0.8f;
        // With Maximum the higher value of the two touching materials wins, so the wheel bounces
        // with at least 0.8 whatever it lands on.
        material->frictionCombine = engine::CombineMode::Maximum;
        material->bounceCombine = engine::CombineMode::Maximum;
        mc->material = material;
        auto* body = wheel->add<engine::RigidBody>();
        body->interpolate = true;
        body->continuousCollision = true;
        body->mass = 20;
        // The random part is at most 15 long, so the 20 upwards leaves at least 5 of lift on top
        // of the inherited velocity.
        body->setVelocity(aCarVelocity * 0.75f + Vec3(0, 20, 0) +
                          aRandom.insideUnitSphere() * 15.0f);
        body->addTorque(aRandom.onUnitSphere() * 5000.0f, engine::ForceMode::Impulse);
        if (engine::Renderer* r = wheel->get<engine::Renderer>()) {
            if (auto m = r->sharedMaterial()) {
                m->setTexture("_BaseMap", aWreckTexture);
            }
        }
        if (i >= 2) {
            if (engine::ParticleSystem* smoke = pWheelSmoke_PS[i].get()) {
                smoke->emissionEnabled = false;
            }
        }
    }
}

void CarWheels::PutBack(const WheelList& aWheels, engine::Object& aCar, engine::Runtime& aRuntime,
                        const std::shared_ptr<engine::Texture>& aSkin) {
    for (size_t i = 0; i < aWheels.size(); ++i) {
        engine::Object* wheel = aWheels[i].get();
        if (!wheel) {
            continue;
        }
        if (auto* mc = wheel->get<engine::MeshCollider>()) {
            aRuntime.destroy(mc);
        }
        if (auto* body = wheel->get<engine::RigidBody>()) {
            aRuntime.destroy(body);
        }
        // The place stored by Find is local to the parent, so the wheel is attached before it is
        // set. The tumbling rotation is not reset here; the next Update overwrites it.
        wheel->setParent(&aCar, false);
        wheel->transform().setLocalPosition(pWheelLocalPositions[i]);
        if (engine::Renderer* r = wheel->get<engine::Renderer>()) {
            if (auto m = r->sharedMaterial()) {
                m->setTexture("_BaseMap", aSkin);
            }
        }
    }
}
