/*
 * Runs a vehicle from its set-up through driving, damage and wreck. start() builds body, wheels,
 * sounds and effects; fixedUpdate() then turns the keys held in carData into forces, while
 * update() measures the speed and drives steering, sounds, bonuses and power-ups from it. Contacts
 * add up damage until ExplodeCar sets pDestroyed, which shuts off normal driving; update() sheds
 * the loose parts afterwards. pHovering links the two loops and means that the suspension has
 * found ground. The ...Specific calls let each vehicle type add its own behaviour at fixed points.
 */
#include "game/vehicles/CarScript.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "game/audio/GlobalAudio.h"
#include "game/camera/CameraScript.h"
#include "game/camera/CameraShake.h"
#include "game/core/CarData.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/core/RunConfiguration.h"
#include "game/core/Scripts.h"
#include "game/race/TrackManager.h"
#include "game/race/TrackScript.h"
#include "game/vehicles/CarCubeMap.h"
#include "game/vehicles/Skidmarks.h"
#include "game/vehicles/VehicleResources.h"
#include "game/world/DestructibleScript.h"
#include "game/world/ExplosionManager.h"

#include <algorithm>
#include <cmath>

using engine::Vec3;

namespace {

constexpr float kFixedStep = engine::Time::kFixedStep;
const Vec3 kWorldUp(0, 1, 0);

// Suspension rays see what ray casts see by default, except the car's own
// body and loose parts (the rays start inside them).
uint32_t SuspensionMask() {
    return engine::layers::kDefaultRaycastMask & ~engine::layers::bit(engine::layers::Car) &
           ~engine::layers::bit(engine::layers::CarPart);
}

const EntryDict& SharedDict(const std::string& aKey) {
    return Data::Shared.at(aKey)->d();
}

// Steps down one dictionary per key and reads the last entry as a number, as in Misc,
// CrashTimeDuration. The path needs at least one key, since entry starts out null.
float SharedFloat(std::initializer_list<const char*> aPath) {
    const EntryDict* dict = &Data::Shared;
    const DicEntry* entry = nullptr;
    for (const char* key : aPath) {
        entry = dict->at(key).get();
        if (entry->type == DicEntry::DICT) {
            dict = &entry->d();
        }
    }
    return entry->f();
}

// Values after the third are ignored and alpha is always 1.
engine::Color ColorFromList(const DicEntry& aList) {
    const EntryList& l = aList.l();
    if (l.size() < 3) {
        throw GameError("A colour needs three values");
    }
    return engine::Color(l[0]->f(), l[1]->f(), l[2]->f(), 1.0f);
}

// The wreck shakes the view for a second, harder for a bigger detonator.
CameraShake WreckShake(int aDetonatorLevel) {
    CameraShake shake;
    shake.duration = 1;
    shake.fallOff = 0.5f;
    shake.intensity = static_cast<float>(aDetonatorLevel) + 5;
    // The inverse of fallOff, 1 / 0.5: the two have to be changed together.
    shake.fallOffInv = 2;
    return shake;
}

GlobalAudio* Audio() {
    return Scripts::audioManager;
}

} // namespace

// ---------------------------------------------------------------- accessors

engine::RigidBody* CarScript::pRigidBody() const {
    return pBody.get();
}

engine::Renderer* CarScript::pBodyRenderer() const {
    return object().get<engine::Renderer>();
}

engine::Material* CarScript::pBodySharedMaterial() const {
    engine::Renderer* r = pBodyRenderer();
    return r ? r->sharedMaterial().get() : nullptr;
}

engine::Material* CarScript::pBodyOwnMaterial() {
    engine::Renderer* r = pBodyRenderer();
    return r ? r->ownMaterial().get() : nullptr;
}

engine::Collider* CarScript::pBodyCollider() const {
    return object().get<engine::Collider>();
}

bool CarScript::pInCrashOrAirTime() const {
    return pTrackManager && pTrackManager->IsInCrashOrAirTime();
}

float CarScript::GetSpeed() const {
    return carData ? carData->currentSpeed : 0.0f;
}
float CarScript::GetMaxSpeed() const {
    return carData ? carData->vehicleMaxSpeed : 0.0f;
}
float CarScript::GetTurnGain() const {
    return carData ? carData->vehicleTurnGain : 0.0f;
}
float CarScript::GetAttackDamage() const {
    return carData ? carData->attack : 0.0f;
}
engine::Transform& CarScript::GetTransform() const {
    return object().transform();
}

bool CarScript::hasQuadDamage() const {
    // The FromHell look counts as lasting quad damage, whatever the timer says.
    return pQuadDamageTime > 0 || pPimp == Pimp::FromHell;
}

void CarScript::pAddCameraShake(const CameraShake& aShake) {
    if (pTrackManager && pTrackManager->cameraScript) {
        pTrackManager->cameraScript->AddCameraShake(aShake);
    }
}

void CarScript::pSetDriveCamShake(float anIntensity) {
    if (pTrackManager && pTrackManager->cameraScript) {
        pTrackManager->cameraScript->driveCamShakeIntensity = anIntensity;
    }
}

// Returns null without an audio manager or when no source comes back, so a caller has to check
// before using the result.
engine::AudioSource* CarScript::PlaySound(const std::string& aSoundName) {
    GlobalAudio* audio = Audio();
    if (!audio) {
        return nullptr;
    }
    engine::AudioSource* source = audio->PlaySFX(aSoundName);
    if (source) {
        source->setPriority(5);
        source->setMinDistance(20);
    }
    return source;
}

// Leaves aValue untouched and returns false when the upgrade was not bought; level 2 reads the
// entry "Upgrade2".
bool CarScript::pUpgradeValue(const std::string& aKey, float& aValue) {
    const int* level = Data::upgradedLevels.find(aKey);
    if (!level || *level <= 0) {
        return false;
    }
    const EntryDict& upgrade = SharedDict("Upgrades").at(aKey)->d();
    aValue = upgrade.at("Upgrade" + std::to_string(*level))->f();
    return true;
}

// ---------------------------------------------------------------- set-up

void CarScript::start() {
    engine::Object& car = object();
    engine::Runtime& rt = runtime();
    pTrackManager = Scripts::trackScript ? Scripts::trackScript->trackManager.get() : nullptr;
    pCarBody = &car;
    engine::RigidBody& rb = pSetUpBody();
    // Fills carData, which the steps below use without a check, so it has to come before them.
    pTakeSettings();

    const std::string& model = carData->modelName;
    pWheels = pWheelSet.Find(car, model);
    // The height of the first wheel's centre above the car's origin is taken as the radius of all
    // wheels.
    carData->wheelRadius = pWheelSet.pWheelLocalPositions[0].y;
    pWreck.FindSmokeDummy(car, model);
    pExhausts.SetUp(rt, car, *carData, pExhaustPSList);
    pWheelSet.ClearContacts();
    pSetUpMass(rb);
    // Needs pCOM, which pSetUpMass has just stored, and the wheel radius from above.
    pWheelSet.PlaceRays(pCOM, carData->wheelRadius);

    pSounds.SetUp(Audio(), car, carData->carType);
    pSkidmarks =
        Scripts::trackScript ? Scripts::trackScript->skidMarks : engine::Handle<Skidmarks>();
    pWheelSet.SetUpTyreSmoke(rt, car);
    pSetLayers();
    pWreck.SetUpHoodSmoke(rt, car);

    RestoreCar(false);
    // Holds the car in place on the road plane only; it can still sink onto its suspension.
    LockCarAtStart(true);
    CarWreck::MarkLooseParts(car, *carData);

    // Comes after the general set-up, so a vehicle type can override its values, as the plane does
    // with the pick-up range.
    StartSpecific();
    // Runs after StartSpecific, so that parts added there are covered as well.
    ShareMaterialsToChildrenGeneric();
    setOnStartPos();
}

engine::RigidBody& CarScript::pSetUpBody() {
    engine::Object& car = object();
    // A body that moves: a convex hull unless the template brings its own collider.
    if (!car.get<engine::MeshCollider>() && !car.get<engine::BoxCollider>() &&
        !car.get<engine::CapsuleCollider>()) {
        car.add<engine::MeshCollider>()->convex = true;
    }
    engine::RigidBody* rb = car.get<engine::RigidBody>();
    if (!rb) {
        rb = car.add<engine::RigidBody>();
    }
    rb->interpolate = true;
    rb->continuousCollision = true;
    pBody = rb;
    pBodyCollider()->material = Data::trackPhysicMaterial;
    return *rb;
}

void CarScript::pTakeSettings() {
    const std::string& name = object().name();
    // The object's name doubles as the key into Data::vehicles, so it has to match an entry
    // exactly, besides containing one of the two markers.
    if (name.find("_AI") == std::string::npos && name.find("_Player") == std::string::npos) {
        throw GameError("Model name does not contain AI or Player");
    }
    auto found = Data::vehicles.find(name);
    if (found == Data::vehicles.end() || !found->second) {
        throw GameError("No vehicle settings for " + name);
    }
    carData = found->second;
    pVehicleAdjGrip = carData->vehicleGrip;

    if (engine::Renderer* r = pBodyRenderer()) {
        float half = r->bounds().extents.x;
        // A squared reach: a body 2 units wide has half = 1 and gets 12, a reach of about 3.5
        // units from the centre.
        pickUpRangeSqr = 12.0f * half * half;
    }
}

void CarScript::pSetUpMass(engine::RigidBody& aBody) {
    // pCOM keeps the centre as the body first reported it, for placing the wheel rays. The body
    // itself then gets one at height 0.1, which makes it harder to tip over.
    pCOM = aBody.centerOfMass();
    aBody.mass = carData->vehicleMass;
    aBody.setCenterOfMass(Vec3(pCOM.x, 0.1f, pCOM.z));
    aBody.angularDrag = carData->vehicleAngularDrag;
    aBody.drag = 0;
    engine::PhysicsMaterial& own = pBodyCollider()->ownMaterial();
    // The car rides on suspension rays, so this friction counts only where its hull touches
    // something.
    own.dynamicFriction = 0.5f;
    own.staticFriction = 0.1f;
    own.bounciness = 0.05f;
}

void CarScript::pSetLayers() {
    engine::Object& car = object();
    car.setLayer(engine::layers::Car);
    if (engine::Object* glass = car.findInDescendants(carData->modelName + "Glass")) {
        glass->setLayer(engine::layers::CarPart);
    }
    // SuspensionMask leaves out the CarPart layer; on another layer the wheels could be hit by the
    // car's own suspension rays.
    for (auto& wheel : pWheels) {
        wheel->setLayer(engine::layers::CarPart);
    }
}

// ---------------------------------------------------------------- upgrades

void CarScript::ApplyUpgrades() {
    const EntryDict& pickUps = SharedDict("PickUps");
    float value = 0;
    // Each value is set afresh from the settings before its upgrade is applied, so calling this
    // again does not add the upgrades twice. For the three durations the upgrade is added to the
    // base.
    pNitroDuration = pickUps.at("InstantNitro")->d().at("Duration")->f();
    if (pUpgradeValue("NitroLength", value)) {
        pNitroDuration += value;
    }
    pInvincibilityDuration = pickUps.at("Shield")->d().at("Duration")->f();
    if (pUpgradeValue("ShieldLength", value)) {
        pInvincibilityDuration += value;
    }
    pQuadDamageDuration = pickUps.at("QuadDamage")->d().at("Duration")->f();
    if (pUpgradeValue("QuadDamageLength", value)) {
        pQuadDamageDuration += value;
    }
    pAirControlStrength = 1;
    if (pUpgradeValue("AirControlStrength", value)) {
        // Unlike the durations, this upgrade replaces the base value of 1.
        pAirControlStrength = value;
    }
    pDetonatorRange = 1;
    ApplyUpgradesSpecific();
}

// ---------------------------------------------------------------- physics step

void CarScript::fixedUpdate() {
    engine::RigidBody* rb = pRigidBody();
    if (!rb || !carData) {
        return;
    }
    Data::lastPlayerVelocity = rb->velocity();
    Data::lastPlayerAngularVelocity = rb->angularVelocity();
    // The first branch also takes wrecks, which can still be steered through the air. A wreck
    // outside crash or air time gets no driving forces at all.
    if (pInCrashOrAirTime()) {
        FixedUpdateCrashOrAirTime();
    } else if (!pDestroyed) {
        FixedUpdateNormal();
    }
    if (rb->position().y < -50) {
        // Back at the start it must not keep the speed of its fall: it would drop
        // through the road again at once, faster every time.
        rb->setVelocity(Vec3(0));
        rb->setAngularVelocity(Vec3(0));
        if (pDestroyed) {
            // A wreck thrown off the world has come to rest there: the run can end.
            rb->isKinematic = true;
        } else {
            setOnStartPos();
        }
    }
}

// s is the speed along the car's nose, negative in reverse. g comes from the suspension and scales
// the driving forces, so they fade out as the car loses the ground.
void CarScript::FixedUpdateNormal() {
    engine::RigidBody& rb = *pRigidBody();
    const CarData& cd = *carData;
    const Vec3 f = rb.rotation() * Vec3(0, 0, 1);
    const float s = engine::dot(rb.velocity(), f);
    const Vec3 w = rb.angularVelocity(); // before this step's forces

    pHovering = false;
    pBodyUpVector = rb.rotation() * kWorldUp;
    pBodyDownVector = -pBodyUpVector;
    const float g =
        pWheelSet.Suspend(rb, object().transform(), cd, engine::PhysicsWorld::of(runtime()),
                          pBodyUpVector, pBodyDownVector, SuspensionMask());
    pHovering = g > 0;

    if (pHovering) {
        pApplyThrottle(rb, s, g);
        pApplySteering(rb, s, g, w);
        pApplyGrip(rb, s, g);
        pApplyPitch(rb);
        pUpsideDownTime = 0;
    } else if (s < 2) {
        pCheckUpsideDown();
    }

    // ResetCar sets pResetTime to 1, so a key held down lifts the car about once a second, not in
    // every step.
    if (cd.resetKey && pResetTime <= 0) {
        ResetCar();
    }
    // Before the race runs, the level speed is wiped in every step; the vertical speed stays so
    // that the car can settle.
    if (!Data::raceInProgress) {
        const Vec3 now = rb.velocity();
        rb.setVelocity(Vec3(0, now.y, 0));
    }
    // onContactPersist sets this again while a contact lasts, so a scrape that has ended is soon
    // forgotten.
    pColliding = false;
    // What pApplyPitch measures the next step's change of speed against.
    pPrevLinearVelocity = rb.velocity();
    FixedUpdateSpecific();
}

void CarScript::pApplyThrottle(engine::RigidBody& aBody, float aSpeed, float aGrounded) {
    const CarData& cd = *carData;
    const float m = cd.vehicleMass;
    const float V = cd.vehicleMaxSpeed;
    const float s = aSpeed;
    const float g = aGrounded;
    // Throttle, and nitro on top of it up to the nitro top speed.
    if (cd.forwardKey) {
        // Full thrust up to 3.5 below the top speed, then a taper to zero: with V = 50 the factor
        // is 7 at speed 40, 4 at 48 and 0 at 50.
        aBody.addRelativeForce(
            Vec3(0, 0, cd.accelerationGain * std::clamp((V - s) * 2, 0.0f, 7.0f) * g * m));
        if (pNitroTimeLeft > 0) {
            // This term has no lower limit: above the nitro top speed it turns negative and holds
            // the car back.
            aBody.addRelativeForce(Vec3(
                0, 0,
                cd.accelerationGain * std::min((cd.vehicleMaxNitroSpeed - s) * 5, 7.0f) * g * m));
        } else if (s > V + 5) {
            // Once the nitro is spent, a car still more than 5 over its top speed is slowed
            // although the throttle is held.
            aBody.addRelativeForce(Vec3(0, 0, -m * s * cd.vehicleDrag * 0.5f));
        }
    }
    // The same key brakes and then reverses.
    if (cd.backwardKey) {
        // Twice the force while the car still rolls forward faster than 1, so braking bites harder
        // than reversing.
        const float k = s > 1 ? 10.0f : 5.0f;
        aBody.addRelativeForce(Vec3(0, 0, -cd.decelerationGain * k * g * m));
    }
}

void CarScript::pApplySteering(engine::RigidBody& aBody, float aSpeed, float aGrounded,
                               engine::Vec3 aSpin) {
    const CarData& cd = *carData;
    const float m = cd.vehicleMass;
    const float V = cd.vehicleMaxSpeed;
    const float s = aSpeed;
    const float g = aGrounded;
    const Vec3 w = aSpin;
    // Little steering at walking pace, none at a standstill; more while drifting.
    float t = cd.vehicleTurnGain;
    // With V = 40 the limit is 9, so at speed 4.5 the turn gain is halved. Results below 0.05
    // become zero, which keeps a standing car from turning on the spot.
    if (std::abs(s) <= 0.225f * V) {
        t *= std::abs(s) / (0.225f * V);
        if (t < 0.05f) {
            t = 0;
        }
    }
    if (cd.driftKey && cd.currentSpeedPerc > 0) {
        // 1.6667 is 1 / 0.6, so the factor climbs evenly to 5 and stays there: 2.5 at 0.3 of the
        // top speed. Below 0.12 it is under 1 and weakens the steering.
        t *= cd.currentSpeedPerc > 0.6f ? 5.0f : cd.currentSpeedPerc * 1.6667f * 5.0f;
    }
    // In reverse the torque flips, so that the car backs towards the side the wheels point to.
    const float reverse = s < 0 ? -1.0f : 1.0f;
    if (cd.leftKey) {
        aBody.addRelativeTorque(Vec3(0, -t * m * g * reverse, 0));
    }
    if (cd.rightKey) {
        aBody.addRelativeTorque(Vec3(0, t * m * g * reverse, 0));
    }

    if (pSwingModifier > 0.01f) {
        // One sway from side to side and back takes about 0.63 s, and its strength fades in and
        // out with pSwingModifier.
        const float time = static_cast<float>(runtime().time().time);
        aBody.addRelativeTorque(Vec3(0, pSwingModifier * std::sin(10 * time) * m * 4, 0));
    }

    // Yaw damping, weaker at speed so that turns carry.
    if (engine::length(w) > 0) {
        const float q = std::min(1.0f, std::abs(s) / (0.7f * V));
        // The damping cannot exceed the turn gain: with t = 2 and q = 0.5 it is 1.25, and with t =
        // 0 it is gone.
        const float e = std::min(t, t * q + 0.25f);
        aBody.addRelativeTorque(Vec3(0, -engine::dot(w, pBodyUpVector) * g * e * m, 0));
    }
}

void CarScript::pApplyGrip(engine::RigidBody& aBody, float aSpeed, float aGrounded) {
    const CarData& cd = *carData;
    const float m = cd.vehicleMass;
    // Grip: drifting lowers it, then it climbs back step by step.
    if (cd.driftKey) {
        // The grip is put back to its drift value in each step the key is held, and the climb
        // below runs in the same step. A drifting car thus drives with up to 0.1 more than
        // vehicleDriftGrip; after release, going from 2 to 4 takes about 20 steps.
        pVehicleSlip = true;
        pVehicleAdjGrip = cd.vehicleDriftGrip;
    }
    if (pVehicleSlip) {
        if (pVehicleAdjGrip < cd.vehicleGrip) {
            pVehicleAdjGrip += 0.1f;
        }
        if (pVehicleAdjGrip > cd.vehicleGrip) {
            pVehicleAdjGrip = cd.vehicleGrip;
            pVehicleSlip = false;
        }
    }
    const Vec3 right = aBody.rotation() * Vec3(1, 0, 0);
    // Pushes against the sideways slide in proportion to its speed: sliding right at 3 with grip 2
    // and full ground contact gives a force of 6 x mass to the left.
    aBody.addRelativeForce(
        Vec3(-engine::dot(aBody.velocity(), right) * m * pVehicleAdjGrip * aGrounded, 0, 0));

    // Off the throttle the car rolls out. The force opposes the speed, so it slows a reversing car
    // too.
    if (!cd.forwardKey) {
        aBody.addRelativeForce(Vec3(0, 0, -aSpeed * cd.vehicleDrag * m));
    }
}

void CarScript::pApplyPitch(engine::RigidBody& aBody) {
    // Nose up under acceleration, down under braking; nothing for sideways changes.
    const Vec3 delta = aBody.velocity() - pPrevLinearVelocity;
    // A jump of 5 or more within one step is a hit or a reset, not driving, and would throw the
    // car about.
    if (engine::sqrLength(delta) < 25) {
        const Vec3 hz(delta.x, 0, delta.z);
        const Vec3 l = object().transform().inverseTransformDirection(hz);
        const float ll = engine::length(l);
        // The sideways share of the change. The test avoids dividing by zero when the speed hardly
        // changed.
        const float n = ll > 1e-5f ? l.x / ll : 0.0f;
        const float F =
            std::clamp((1 - std::abs(n)) * engine::length(hz) * aBody.mass * 250, 0.0f, 20000.0f);
        const Vec3 pos = aBody.position();
        // Two equal and opposite forces, so the car is tilted but not lifted. Under acceleration
        // hz points ahead: the tail is pressed down and the nose raised. A bigger change also
        // lengthens the lever.
        aBody.addForceAtPosition(Vec3(0, -F, 0), pos - hz);
        aBody.addForceAtPosition(Vec3(0, F, 0), pos + hz);
    }
}

void CarScript::pCheckUpsideDown() {
    // Slow, no wheel on the ground and tilted over for 2 s: back on its wheels.
    if (engine::dot(pBodyUpVector, kWorldUp) < 0.3f) {
        pUpsideDownTime += kFixedStep;
        if (pUpsideDownTime > 2) {
            ResetCar();
            pUpsideDownTime = 0;
        }
    } else {
        pUpsideDownTime = 0;
    }
}

void CarScript::FixedUpdateCrashOrAirTime() {
    const CarData& cd = *carData;
    // Each key is one bit, so a combination has its own slot: right and forward give 2 + 4 = 6. A
    // slot that holds 0 means no steering, so a direction of zero degrees cannot be stored as 0.
    const int index = (cd.leftKey ? 1 : 0) + (cd.rightKey ? 2 : 0) + (cd.forwardKey ? 4 : 0) +
                      (cd.backwardKey ? 8 : 0);
    if (index != 0 && pMapKeysToAngle[index] != 0) {
        engine::RigidBody& rb = *pRigidBody();
        const float V = cd.vehicleMaxSpeed;
        Vec3 v = rb.velocity();
        // The limit is on squared speeds, so it lies about 5% above the top speed. Beyond it the
        // whole velocity shrinks by half a percent per step, the fall included.
        if (v.x * v.x + v.z * v.z > 1.1f * V * V) {
            v *= 0.995f;
        } else {
            float yaw = 0;
            if (pTrackManager && pTrackManager->cameraScript) {
                yaw = pTrackManager->cameraScript->GetCurrentYAngle();
            }
            // The direction is taken relative to the camera's heading, so the keys act as seen on
            // the screen.
            const float a = (yaw + static_cast<float>(pMapKeysToAngle[index])) * engine::kDeg2Rad;
            const float k = std::clamp(pAirControlStrength * 0.06f, 0.0f, 1.0f);
            // Moves the level velocity a share of the way to top speed in that direction. At
            // strength 1 the share is 0.06, so from 0 towards 50 the first step gives 3. The fall
            // stays untouched.
            v.x += (V * std::sin(a) - v.x) * k;
            v.z += (V * std::cos(a) - v.z) * k;
        }
        rb.setVelocity(v);
    }
    if (!pDestroyed) {
        FixedUpdateSpecific();
    }
}

// ---------------------------------------------------------------- per frame

void CarScript::update() {
    if (Data::pause || !Data::raceInProgress || !carData || !pRigidBody()) {
        return;
    }
    CarData& cd = *carData;
    const float dt = runtime().deltaTime();
    const float timeScale = runtime().timeScale(); // as the frame began, before any wreck

    if (!pDestroyed) {
        if (cd.detonateKey && !pLock) {
            ExplodeCar();
        }
        // Asks again because ExplodeCar may just have wrecked the car. The action fires on the
        // press only, not while the key is held.
        if (!pDestroyed && cd.actionKey && !cd.prevActionKey) {
            ActionSpecific();
        }
    }
    // A wreck caused by a contact sheds its parts here, in a frame update, rather than inside the
    // contact callback.
    if (pDetachParts) {
        DetachVehicleParts();
    }

    // Has to precede the helpers below, which read this frame's speed. It is negative when the car
    // rolls backwards.
    cd.currentSpeed = engine::dot(pRigidBody()->velocity(), object().transform().forward());
    cd.currentSpeedPerc = cd.currentSpeed * cd.vehicleMaxSpeedInv;

    pUpdateSteering(dt);
    pUpdateNitro(dt);
    pUpdateHandling(timeScale);
    pUpdateSounds(dt);
    if (Scripts::trackScript && Scripts::trackScript->acceptUserInput) {
        // A wreck, a car on its wheels or one scraping along something is not in the air.
        const bool grounded = pDestroyed || pHovering || pColliding;
        const Vec3 position = object().transform().position();
        pUpdateAirTime(dt, grounded);
        pUpdateBonuses(dt, grounded, position);
    }
    pUpdatePowerUps(dt);
    pUpdateTimers(dt);
    pUpdateScraping(dt);
    // Stored only now, because the action above and pUpdateSounds compare the old values to notice
    // a fresh press.
    cd.prevForwardKey = cd.forwardKey;
    cd.prevActionKey = cd.actionKey;
    actionWrecks += pActionBlasts.CountFinished();
    UpdateSpecific();
}

void CarScript::pUpdateSteering(float aDeltaTime) {
    const CarData& cd = *carData;
    const float dt = aDeltaTime;
    if (!pDestroyed) {
        // The limits are tested before the step, so the turn stays close to -1 and 1 but can pass
        // them slightly. With both keys held the two steps cancel out.
        if (cd.leftKey && pVehicleWheelTurn >= -0.99f) {
            pVehicleWheelTurn += dt * cd.vehicleTurnGain * -0.225f;
        }
        if (cd.rightKey && pVehicleWheelTurn <= 0.99f) {
            pVehicleWheelTurn += dt * cd.vehicleTurnGain * 0.225f;
        }
        // Grows from speed 20 and stops at 0.1: speed 45 gives 0.05, and from 70 on it stays the
        // same. A value of -1 stands for no shake.
        pSetDriveCamShake(cd.currentSpeed > 20 ? std::min((cd.currentSpeed - 20) * 0.002f, 0.1f)
                                               : -1.0f);
    }
    if (!cd.leftKey && !cd.rightKey && std::abs(pVehicleWheelTurn) > 0.01f) {
        // Runs back at 3 per second, so from full lock to the middle takes about a third of a
        // second.
        pVehicleWheelTurn += pVehicleWheelTurn > 0 ? -3 * dt : 3 * dt;
    }

    // A frozen car's wheels turn on with the speed it was frozen at, while in the air.
    if (pLock) {
        if (!pHovering) {
            pWheelSet.Spin(dt * engine::dot(pRestoreLinVel, object().transform().forward()) * -6);
        }
    } else {
        pWheelSet.Spin(dt * cd.currentSpeed * -60);
    }
}

void CarScript::pUpdateNitro(float aDeltaTime) {
    CarData& cd = *carData;
    if (cd.nitroIntensity > 0.01f) {
        // Loses 5% per frame while the throttle adds 0.05, so the intensity creeps up towards 1,
        // where both balance. In the last half second nothing is added and it dies away.
        cd.nitroIntensity *= 0.95f;
    }
    if (pNitroTimeLeft >= 0) {
        pNitroTimeLeft -= aDeltaTime;
        if (pNitroTimeLeft >= 0.5f && cd.forwardKey) {
            cd.nitroIntensity += 0.05f;
        }
        cd.nitroIntensity = std::clamp(cd.nitroIntensity, 0.0f, 1.0f);
        // Reached once per burn: afterwards the timer is negative and this whole block is skipped.
        if (pNitroTimeLeft < 0) {
            doExhaustNitroParticles(false);
        } else {
            updateExhaustNitroParticles();
        }
    }
}

void CarScript::pUpdateHandling(float aTimeScale) {
    const CarData& cd = *carData;
    const float timeScale = aTimeScale;
    if (!pDestroyed) {
        pWheelSet.Update(pWheels, cd, pVehicleWheelTurn,
                         engine::length(pRigidBody()->angularVelocity()), pSkidmarks.get(),
                         pDriveOnGround == pGroundType::ASPHALT);
        // A slow launch on full throttle sways the car from side to side.
        const bool sway = (cd.forwardKey || cd.backwardKey) && !cd.leftKey && !cd.rightKey &&
                          cd.currentSpeedPerc > 0.01f && cd.currentSpeedPerc < 0.5f &&
                          cd.accelerationGain > 1.5f;
        // At normal time scale the sway needs 20 frames to build up fully and as many to fade.
        // Scaling by the time scale slows this down in slow motion.
        pSwingModifier =
            std::clamp(pSwingModifier + (sway ? 0.05f : -0.05f) * timeScale, 0.0f, 1.0f);
        if (cd.driftKey) {
            pDriftModifier = std::clamp(pDriftModifier + 0.05f * timeScale, 0.0f, 1.0f);
        }
    }
    if (!cd.driftKey) {
        pDriftModifier -= 0.05f * timeScale;
    }
}

void CarScript::pUpdateSounds(float aDeltaTime) {
    const CarData& cd = *carData;
    if (!pDestroyed) {
        pSounds.UpdateEngine(std::abs(cd.currentSpeedPerc));
    }
    // Only a fresh press of the throttle below 35% of the top speed counts, and AccelerationDue
    // holds back repeats. The puff comes in the air as well, the sound only with ground under the
    // wheels.
    if (cd.currentSpeedPerc < 0.35f && cd.forwardKey && !cd.prevForwardKey && !pDestroyed &&
        pSounds.AccelerationDue()) {
        doExhaustParticles();
        if (pHovering) {
            playCarAcceleration();
        }
    }
    pSounds.CountDown(aDeltaTime);
    pSounds.UpdateTyres(cd, pWheelSet.pTyreSkid, pDestroyed, pHovering,
                        pDriveOnGround == pGroundType::ASPHALT);
}

void CarScript::pUpdateTimers(float aDeltaTime) {
    const float dt = aDeltaTime;
    if (pImmuneTime > 0) {
        pImmuneTime -= dt;
    }
    if (pSparkPSTime > 0) {
        pSparkPSTime -= dt;
    }
    if (pResetTime > 0) {
        pResetTime -= dt;
    }
    if (pPulseBurstsTime > 0 && !pDestroyed) {
        pPulseBurstsTime -= dt;
        if (pTimeTillNextPulse > 0) {
            pTimeTillNextPulse -= dt;
        } else {
            // The interval starts again even when there is no manager to set off the blast. Pulses
            // go on until pPulseBurstsTime runs out or the car is wrecked.
            if (pTrackManager && pTrackManager->explosionManager) {
                pTrackManager->explosionManager->AddExplosion(object().transform().position(),
                                                              7.5f);
            }
            pTimeTillNextPulse = SharedFloat({"Gadgets", "PulseBursts", "PulseInterval"});
        }
    }
}

void CarScript::TrackActionBlast(ExplosionScript* aBlast) {
    if (aBlast == nullptr || !pTrackManager) {
        return;
    }
    // Traffic and props are taken as they stand at the time of the blast, so this has to be called
    // right when it goes off, before anything is cleared away.
    pActionBlasts.Track(*aBlast, pTrackManager->activeTraffic, pTrackManager->destructibles);
}

void CarScript::pUpdateScraping(float aDeltaTime) {
    // A wreck scrapes along the street too, for as long as it still slides.
    float p = std::abs(carData->currentSpeedPerc);
    if (pDestroyed) {
        engine::RigidBody* rb = pRigidBody();
        // A wreck tumbles, so its speed along the nose says little; the full velocity is used
        // instead.
        p = rb ? engine::length(rb->velocity()) * carData->vehicleMaxSpeedInv : 0.0f;
    }
    pSounds.UpdateScraping(aDeltaTime, p, pColliding && (!pDestroyed || p > 0.05f));
}

// pAirTime is -1 on the ground, becomes 0 in the first frame off it and then counts seconds. A
// flight is reported only once it has lasted 1 s, so a landing reports an end only if a start was
// reported.
void CarScript::pUpdateAirTime(float aDeltaTime, bool aGrounded) {
    if (aGrounded) {
        if (pAirTime >= 0) {
            if (pAirTime >= 1) {
                pSounds.SetDriveLoops(true);
                if (pTrackManager) {
                    pTrackManager->NotifyAirTimeEnd();
                }
                // The landing in the hands: the longer the flight, the harder.
                if (auto* input = runtime().subsystem<engine::InputSystem>()) {
                    // A flight of 3 s gives a strength of 0.6; from 5 s on it stays at 0.8.
                    input->rumble(std::min(0.3f + 0.1f * pAirTime, 0.8f), 0.3f);
                }
            }
            pAirTime = -1;
        }
    } else if (pAirTime < -0.5f) {
        pAirTime = 0;
    } else {
        const float before = pAirTime;
        pAirTime += aDeltaTime;
        // Comparing the time before and after the step makes this fire once per flight, whatever
        // the frame length.
        if (before < 1 && pAirTime >= 1) {
            if (pTrackManager) {
                pTrackManager->NotifyAirTimeStart();
            }
            pSounds.SetDriveLoops(false);
        }
    }
}

void CarScript::pUpdateBonuses(float aDeltaTime, bool aGrounded, engine::Vec3 aPosition) {
    const Vec3 position = aPosition;
    // A height below -999 means that no jump is being measured. Otherwise the vector holds the
    // take-off point, and the landing reports the straight distance from there.
    if (aGrounded && pJumpdistanceBonusPos.y >= -999) {
        const float distance = engine::distance(pJumpdistanceBonusPos, position);
        pJumpdistanceBonusPos = Vec3(-1000);
        if (pTrackManager) {
            pTrackManager->NotifyJumpdistanceEnd(distance);
        }
    } else if (!aGrounded && pJumpdistanceBonusPos.y < -999) {
        pJumpdistanceBonusPos = position;
    }

    if (!pDestroyed && carData->currentSpeed > 65 && pNitroTimeLeft > 0) {
        // -1 means that no bonus is running, so the count starts from 0. It runs while the car
        // does more than 65 with nitro left, and the first frame without either reports the time.
        pSpeedBonusTime = (pSpeedBonusTime < -0.5f ? 0.0f : pSpeedBonusTime) + aDeltaTime;
    } else if (pSpeedBonusTime >= 0) {
        const float time = pSpeedBonusTime;
        pSpeedBonusTime = -1;
        if (pTrackManager) {
            pTrackManager->NotifySpeedEnd(time);
        }
    }

    // Asks for wheels on the ground, not aGrounded, so scraping along a wall does not end the
    // measurement. The value reported is the greatest world height reached, not the height above
    // the take-off.
    if (pDestroyed || pHovering) {
        if (pJumpheightBonus >= 0) {
            const float height = pJumpheightBonus;
            pJumpheightBonus = -1;
            if (pTrackManager) {
                pTrackManager->NotifyJumpheightEnd(height);
            }
        }
    } else {
        pJumpheightBonus = std::max(pJumpheightBonus, position.y);
    }
}

// ---------------------------------------------------------------- nitro and resets

void CarScript::AddNitro() {
    if (pDestroyed) {
        return;
    }
    PlaySound("PickUpInstantNitro_SFX");
    // Tops the nitro up to the normal duration but does not add to it. If a full-force gadget has
    // left more than that, the pick-up changes nothing beyond its sound.
    if (pNitroTimeLeft < pNitroDuration) {
        pNitroTimeLeft = pNitroDuration;
        doExhaustNitroParticles(true);
        if (pTrackManager) {
            pTrackManager->NotifyNitroStart(this);
        }
    }
}

void CarScript::ResetCar() {
    engine::RigidBody& rb = *pRigidBody();
    // Only the heading survives: pitch and roll are dropped, so the car comes down on its wheels
    // from 2 units up.
    const float yaw = engine::eulerAngles(rb.rotation()).y;
    rb.setPosition(rb.position() + Vec3(0, 2, 0));
    rb.setRotation(engine::euler(0, yaw, 0));
    rb.setVelocity(Vec3(0));
    rb.setAngularVelocity(Vec3(0));
    pResetTime = 1;
    if (pTrackManager) {
        pTrackManager->NotifyRespawn(this);
    }
}

// Unlike the version above, this one faces the car along the world's axes, leaves the reset delay
// alone and does not report a respawn.
void CarScript::ResetCar(Vec3 aPosition) {
    engine::RigidBody& rb = *pRigidBody();
    rb.setPosition(aPosition);
    rb.setRotation(engine::identityQuat());
    rb.setVelocity(Vec3(0));
    rb.setAngularVelocity(Vec3(0));
}

// Moves the car only. Its speed and rotation stay, which is why fixedUpdate stops a fallen car
// before calling this.
void CarScript::setOnStartPos() {
    if (!pTrackManager || !pTrackManager->startPosition) {
        return;
    }
    const Vec3 at = pTrackManager->startPosition->transform().position();
    if (engine::RigidBody* rb = pRigidBody()) {
        rb->setPosition(at);
    } else {
        object().transform().setPosition(at);
    }
}

void CarScript::LockCarAtStart(bool aLock) {
    engine::RigidBody& rb = *pRigidBody();
    constexpr int xz = engine::freeze::PositionX | engine::freeze::PositionZ;
    // Adds or removes just these two bits, so other constraints outlive the start lock.
    rb.constraints = aLock ? (rb.constraints | xz) : (rb.constraints & ~xz);
}

void CarScript::LockCar(bool aLock) {
    engine::RigidBody& rb = *pRigidBody();
    pLock = aLock;
    if (aLock) {
        // The velocities have to be saved before the freeze, as unlocking gives them back.
        // Unlocking therefore belongs after a lock; it also lifts all constraints, including those
        // of LockCarAtStart.
        pRestoreLinVel = rb.velocity();
        pRestoreAngVel = rb.angularVelocity();
        rb.constraints = engine::freeze::All;
    } else {
        rb.constraints = engine::freeze::None;
        rb.setVelocity(pRestoreLinVel);
        rb.setAngularVelocity(pRestoreAngVel);
    }
}

// ---------------------------------------------------------------- contacts and damage

void CarScript::onContactBegin(const engine::Contact& aContact) {
    const std::string& other = aContact.otherObject ? aContact.otherObject->name() : std::string();
    if (other.find("Ramp") != std::string::npos) {
        return;
    }
    const float c = engine::length(aContact.relativeVelocity);
    // These contacts return before the immunity at the end is set, so a gentle touch or the street
    // does not shield the car from the next real hit.
    if (c <= 5 || other.find("Street") != std::string::npos || pInvincibilityTime > 0 ||
        pPimp == Pimp::XformGold || pQuadDamageTime > 0 || pImmuneTime > 0 || pLock) {
        return;
    }
    if (!pDestroyed && carData) {
        // An impact at 25 with armorInv 1 does 0.5 damage, so two of them wreck the car. Above
        // 0.25 the hit also sounds and shakes like a big one.
        const float x = c * 0.02f * carData->armorInv;
        // Props never damage the car: smashing them is the point.
        if (aContact.otherObject == nullptr ||
            aContact.otherObject->get<DestructibleScript>() == nullptr) {
            damage += x;
        }
        CameraShake shake;
        shake.duration = 0.25f;
        shake.fallOff = 0.25f;
        shake.fallOffInv = 4;
        if (x > 0.25f) {
            playBigCarBump(std::min(x, 1.0f));
            shake.intensity = 3;
        } else {
            playSmallCarBump(std::min(c * 0.1f, 1.0f));
            shake.intensity = 0.75f;
        }
        pAddCameraShake(shake);
        if (damage > 0.75f) {
            pWreck.HoodSmoke(true);
        }
        if (damage >= 1) {
            ExplodeCar();
        } else {
            updateCarDamageVisuals();
        }
        // Passes the hit on to the objects under the plane, whose loose parts drop off on it. A
        // contact without points sends the message without one.
        if (Data::playerCarModel == "Boeing") {
            if (!aContact.points.empty()) {
                object().broadcast("OnCollisionEnterCustom", aContact.points.front());
            } else {
                object().broadcast("OnCollisionEnterCustom");
            }
        }
    }
    // Half a second without further damage, so one crash that touches at several places counts
    // once.
    pImmuneTime = 0.5f;
}

void CarScript::onContactPersist(const engine::Contact& aContact) {
    // Set before the names are tested, so ramps and the street count as contact as well.
    pColliding = true;
    const std::string& other = aContact.otherObject ? aContact.otherObject->name() : std::string();
    if (other.find("Ramp") != std::string::npos) {
        return;
    }
    if (other.find("Street") != std::string::npos) {
        if (pDestroyed || engine::dot(pBodyUpVector, kWorldUp) < 0.3f) {
            if (engine::RigidBody* rb = pRigidBody()) {
                // A wreck or a car lying on its side loses 1.5% of its speed per call, so it
                // slides to a stop.
                rb->setVelocity(rb->velocity() * 0.985f);
            }
        }
        return;
    }
    if (pSparkPSTime <= 0 && !aContact.points.empty()) {
        // Limits the sparks to one burst per 0.15 s of contact; pUpdateTimers runs this down.
        pSparkPSTime = 0.15f;
        vehicleres::PlayEffect(runtime(), "Spark_PS", aContact.points.front().point);
    }
}

void CarScript::updateCarDamageVisuals() {
    pWreck.ShowDamage(runtime(), object(), pBodyOwnMaterial(), damage, carData.get(), pRigidBody());
}

// Does not test for an earlier wreck: update() and onContactBegin() do so before calling, and a
// new caller must too, or the blast and its report would come twice.
void CarScript::ExplodeCar() {
    engine::Runtime& rt = runtime();
    engine::Object& car = object();
    engine::RigidBody* rb = pRigidBody();
    pDestroyed = true;
    if (engine::Material* shared = pBodySharedMaterial()) {
        // Must come before the parts fly off, because DetachVehicleParts reads the wreck texture
        // from this material for the wheels.
        shared->setTexture("_BaseMap", vehicleres::LoadTexture(rt, "CarExploded_Texture"));
    }
    pQuadDamageTime = -1;
    pQuadDamageOn = false;
    pInvincibilityTime = -1;
    pInvincibilityOn = false;
    pSetDriveCamShake(-1);

    float halfHeight = 0;
    if (engine::Renderer* r = pBodyRenderer()) {
        halfHeight = r->bounds().extents.y;
    }
    const Vec3 position = car.transform().position();
    const float crashTime = SharedFloat({"Misc", "CrashTimeDuration"});
    CarWreck::SetOffBlast(rt, car, detonatorLevel, position + Vec3(0, halfHeight, 0), crashTime);

    if (rb) {
        // The lift scales with the mass, so heavy and light vehicles are thrown alike. The spin
        // does not, so a light car tumbles more.
        rb->addForce(Vec3(0, 1125 * rb->mass, 0));
        rb->addTorque(engine::Random::global().onUnitSphere() * 2000.0f,
                      engine::ForceMode::Impulse);
    }
    vehicleres::PlayEffect(rt, "DetonatorShockwave" + std::to_string(detonatorLevel) + "_PS",
                           position + Vec3(0, 0.1f, 0));
    if (pTrackManager && pTrackManager->explosionManager) {
        pTrackManager->explosionManager->AddExplosionNoShockwave(
            position + Vec3(0, 0.1f, 0), pDetonatorRange * carData->explosionRange);
    }
    pSounds.Silence();

    if (auto* cube = car.get<CarCubeMap>()) {
        // Disabling it also releases its camera and texture.
        cube->setEnabled(false);
    }
    pWreck.HoodSmoke(false);
    pNitroTimeLeft = -1;
    doExhaustNitroParticles(false);
    pInvincibilityTime = -1;
    pQuadDamageTime = -1;
    // Closes the running bonuses before the wreck is reported below, so they are credited first.
    EndBonuses();
    if (engine::Renderer* r = pBodyRenderer()) {
        car.broadcast("ChangeMaterial", r->ownMaterial());
    }
    // Only marks the work; update() does it when it next reaches that check.
    pDetachParts = true;
    CarWreck::LightUp(rt, car, position, crashTime, detonatorLevel);
    ExplodeCarSpecific();
    pAddCameraShake(WreckShake(detonatorLevel));
    if (pTrackManager) {
        pTrackManager->NotifyCarExploded(this);
    }
}

void CarScript::DetachVehicleParts() {
    pDetachParts = false;
    engine::Runtime& rt = runtime();
    // Lets the parts thrown off pass through traffic instead of knocking it about.
    engine::PhysicsWorld::of(rt).ignoreLayerCollision(engine::layers::CarPart,
                                                      engine::layers::Traffic);
    engine::RigidBody* rb = pRigidBody();
    const Vec3 carVelocity = rb ? rb->velocity() : Vec3(0);
    engine::Random& random = engine::Random::global();
    std::shared_ptr<engine::Texture> wreckTexture;
    if (engine::Material* shared = pBodySharedMaterial()) {
        wreckTexture = shared->texture("_BaseMap");
    }
    // The tank's wheels sit inside its tracks: they stay on.
    if (carData && carData->carName != "Tank") {
        pWheelSet.KnockOff(pWheels, carVelocity, wreckTexture, random);
    }
    CarWreck::DropParts(rt, object(), carVelocity, random);
}

// Closes whatever pUpdateBonuses has open. Each value goes back to its idle mark before it is
// reported, so no bonus is reported a second time.
void CarScript::EndBonuses() {
    if (pJumpdistanceBonusPos.y >= -999) {
        const float distance =
            engine::distance(pJumpdistanceBonusPos, object().transform().position());
        pJumpdistanceBonusPos = Vec3(-1000);
        if (pTrackManager) {
            pTrackManager->NotifyJumpdistanceEnd(distance);
        }
    }
    if (pSpeedBonusTime >= 0) {
        const float time = pSpeedBonusTime;
        pSpeedBonusTime = -1;
        if (pTrackManager) {
            pTrackManager->NotifySpeedEnd(time);
        }
    }
    if (pJumpheightBonus >= 0) {
        const float height = pJumpheightBonus;
        pJumpheightBonus = -1;
        if (pTrackManager) {
            pTrackManager->NotifyJumpheightEnd(height);
        }
    }
}

void CarScript::RestoreCar(bool aResetOnTrack) {
    damage = 0;
    updateCarDamageVisuals();
    std::shared_ptr<engine::Texture> skin = getCarTexture();
    if (engine::Material* shared = pBodySharedMaterial()) {
        shared->setTexture("_BaseMap", skin);
    }
    // Puts the wheels back with the normal skin, undoing the wreck texture that KnockOff was
    // given. On start() this runs on a car that was never wrecked.
    pWheelSet.PutBack(pWheels, object(), runtime(), skin);
    pDestroyed = false;
    if (aResetOnTrack) {
        ResetCar();
    }
}

void CarScript::RepairCar() {
    // A wreck cannot be repaired, only brought back through RestoreCar.
    if (pDestroyed) {
        return;
    }
    damage = 0;
    updateCarDamageVisuals();
    pWreck.HoodSmoke(false);
}

void CarScript::ShareMaterialsToChildrenGeneric() {
    engine::Renderer* body = pBodyRenderer();
    if (!body) {
        return;
    }
    std::shared_ptr<engine::Material> material = body->sharedMaterial();
    // Overlays and effects keep their own look (the fire shell is see-through).
    static const char* const kKeepOwn[] = {"Wheel_",          "_PS",          "_Dummy",
                                           "Track",           "MustangDash",  "MustangGold",
                                           "MustangFromHell", "SchoolbusDash"};
    object().visit([&](engine::Object& o) {
        const std::string& name = o.name();
        for (const char* keep : kKeepOwn) {
            // Any part of the name will do, so "Wheel_" covers the wheels and "_PS" the effects.
            if (name.find(keep) != std::string::npos) {
                return true;
            }
        }
        for (engine::Renderer* r : o.getAll<engine::Renderer>()) {
            if (r != body) {
                // With one material in common, a tint or texture set on the body shows on these
                // parts too.
                r->setSharedMaterial(material);
            }
        }
        return true;
    });
}

void CarScript::playBigCarBump(float aVolume) {
    if (GlobalAudio* audio = Audio()) {
        const int n = engine::Random::global().rangeInt(1, 4);
        if (auto* s = audio->PlaySFX("Crash" + std::to_string(n) + "_SFX", aVolume)) {
            s->setMinDistance(20);
        }
    }
}

void CarScript::playSmallCarBump(float aVolume) {
    if (GlobalAudio* audio = Audio()) {
        const int n = engine::Random::global().rangeInt(1, 4);
        if (auto* s = audio->PlaySFX("Clunk" + std::to_string(n) + "_SFX", aVolume)) {
            s->setMinDistance(20);
        }
    }
}

// ---------------------------------------------------------------- power-ups and gadgets

engine::Color CarScript::pShieldColor() const {
    return ColorFromList(*SharedDict("PickUps").at("Shield")->d().at("Color"));
}

engine::Color CarScript::pQuadDamageColor() const {
    return ColorFromList(*SharedDict("PickUps").at("QuadDamage")->d().at("Color"));
}

// Acts on the material that the car's parts share, so they change colour together with the body.
void CarScript::pSetTint(const engine::Color& aColor) {
    if (engine::Material* shared = pBodySharedMaterial()) {
        shared->setColor("_BaseColor", aColor);
    }
}

void CarScript::GrantImmunity() {
    if (pDestroyed) {
        return;
    }
    const bool quadWasActive = pQuadDamageTime > 0;
    pInvincibilityTime = pInvincibilityDuration;
    // The quad damage colour has precedence: a shield taken during it protects at once but shows
    // its own colour later.
    if (!quadWasActive) {
        pSetTint(pShieldColor());
    }
    pInvincibilityOn = true;
}

// The duration comes straight from the gadget's settings, without the shield upgrade. The tint
// changes even while quad damage runs.
void CarScript::AddGadgetSuperShield() {
    pInvincibilityTime = SharedFloat({"Gadgets", "SuperShield", "Duration"});
    pSetTint(pShieldColor());
    pInvincibilityOn = true;
}

void CarScript::GrantQuadDamage() {
    if (pDestroyed) {
        return;
    }
    pQuadDamageTime = pQuadDamageDuration;
    pSetTint(pQuadDamageColor());
    pQuadDamageOn = true;
}

void CarScript::AddGadgetUltraDamage() {
    pQuadDamageTime = SharedFloat({"Gadgets", "UltraDamage", "Duration"});
    pSetTint(pQuadDamageColor());
    pQuadDamageOn = true;
}

void CarScript::AddDetonator() {
    // The level stops at 5, but the range keeps growing with each call: an increment of 1.2 gives
    // 1.44 after two.
    detonatorLevel = std::min(detonatorLevel + 1, 5);
    if (carData) {
        carData->explosionRange *= SharedFloat({"PickUps", "Detonator", "DetonatorInc"});
    }
}

void CarScript::AddGadgetFullForceNitro() {
    // Replaces the time left, and unlike AddNitro it does not report a nitro start.
    pNitroTimeLeft = SharedFloat({"Gadgets", "FullForceNitro", "Duration"});
    doExhaustNitroParticles(true);
}

void CarScript::AddGagetPulseBursts() {
    pPulseBurstsTime = SharedFloat({"Gadgets", "PulseBursts", "Duration"});
    // The first blast comes one full interval after the gadget starts, not at once.
    pTimeTillNextPulse = SharedFloat({"Gadgets", "PulseBursts", "PulseInterval"});
}

void CarScript::pUpdatePowerUps(float aDeltaTime) {
    const engine::Color white(1, 1, 1, 1);
    if (pInvincibilityTime > 0) {
        const EntryDict& shield = SharedDict("PickUps").at("Shield")->d();
        // The toggle holds the time left at the last flip. With a BlinkInterval of 0.2, a flip at
        // 1.8 is followed by the next one just below 1.6. pInvincibilityOn is only the visible
        // state: the car stays protected until the time itself runs out.
        if (pInvincibilityTime < shield.at("StartBlink")->f() &&
            std::abs(pInvincibilityToggle - pInvincibilityTime) > shield.at("BlinkInterval")->f()) {
            pInvincibilityToggle = pInvincibilityTime;
            pInvincibilityOn = !pInvincibilityOn;
            // While the quad damage colour shows, the shield blinks unseen and leaves the paint
            // alone.
            if (!pQuadDamageOn) {
                pSetTint(pInvincibilityOn ? pShieldColor() : white);
            }
        }
        pInvincibilityTime -= aDeltaTime;
        if (pInvincibilityTime <= 0) {
            if (!pQuadDamageOn) {
                pSetTint(white);
            }
            pInvincibilityOn = false;
        }
    }
    if (pQuadDamageTime > 0) {
        const EntryDict& quad = SharedDict("PickUps").at("QuadDamage")->d();
        if (pQuadDamageTime < quad.at("StartBlink")->f() &&
            std::abs(pQuadDamageToggle - pQuadDamageTime) > quad.at("BlinkInterval")->f()) {
            pQuadDamageToggle = pQuadDamageTime;
            pQuadDamageOn = !pQuadDamageOn;
            if (pQuadDamageOn) {
                pSetTint(pQuadDamageColor());
            } else {
                // In the dark half of its blink, quad damage uncovers the shield colour if that is
                // lit at the moment. The shield is updated first, so its state is already this
                // frame's.
                pSetTint(pInvincibilityOn ? pShieldColor() : white);
            }
        }
        pQuadDamageTime -= aDeltaTime;
        if (pQuadDamageTime <= 0) {
            // Falls back to the shield's colour if it still shows, so the end of one power-up does
            // not hide the other.
            pSetTint(pInvincibilityOn ? pShieldColor() : white);
            pQuadDamageOn = false;
        }
    }
}

std::shared_ptr<engine::Texture> CarScript::getCarTexture() const {
    const std::string& model = SharedDict("Car").at(Data::playerCarModel)->d().at("Model")->s();
    const std::string pimp = Data::currRunConfig ? Data::currRunConfig->pimp : std::string();
    const int skin = SharedDict("Pimps").at(pimp)->d().at("Skin")->i();
    // The skin number comes from the run's pimp: number 2 loads "Textures/", the model name, then
    // "Skin2_Texture".
    return vehicleres::LoadTexture(runtime(), "Textures/" + model + "Skin" + std::to_string(skin) +
                                                  "_Texture");
}

// ---------------------------------------------------------------- exhausts and sounds

void CarScript::doExhaustNitroParticles(bool aStart) {
    // Stopping does nothing when no flame burns, so ExplodeCar can call this whether or not nitro
    // was in use.
    pExhausts.Nitro(aStart);
}

void CarScript::updateExhaustNitroParticles() {
    pExhausts.UpdateNitro(carData->nitroIntensity);
}

void CarScript::doExhaustParticles() {
    // Puff itself holds back while the nitro flames burn, so pUpdateSounds need not ask.
    pExhausts.Puff(pExhaustPSList);
}

void CarScript::playCarAcceleration() {
    pSounds.PlayAcceleration(Audio(), carData->carType);
}
