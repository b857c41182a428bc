#include "game/vehicles/CarScript.h"

#include "engine/input/InputSystem.h"

#include "game/world/DestructibleScript.h"

#include "engine/render/Light.h"
#include "game/world/ExplosionLightScript.h"
#include "game/world/ExplosionManager.h"
#include "game/world/ExplosionRateScript.h"
#include "game/world/ExplosionScript.h"
#include "game/world/TrafficScript.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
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
#include "game/vehicles/FallOffPartScript.h"
#include "game/vehicles/Skidmarks.h"
#include "game/vehicles/VehicleResources.h"

#include <algorithm>
#include <cmath>

using engine::Vec3;

namespace {

constexpr const char* kWheelNames[4] = {"Wheel_LF", "Wheel_RF", "Wheel_LB", "Wheel_RB"};
constexpr float kFixedStep = engine::Time::kFixedStep;
const Vec3 kWorldUp(0, 1, 0);
constexpr float kSkidVolume = 0.75f; // the tyre loop at full squeal

// Suspension rays see what ray casts see by default, except the car's own
// body and loose parts (the rays start inside them).
uint32_t SuspensionMask() {
    return engine::layers::kDefaultRaycastMask & ~engine::layers::bit(engine::layers::Car) &
           ~engine::layers::bit(engine::layers::CarPart);
}

const EntryDict& SharedDict(const std::string& aKey) {
    return Data::Shared.at(aKey)->d();
}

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

engine::Color ColorFromList(const DicEntry& aList) {
    const EntryList& l = aList.l();
    if (l.size() < 3) {
        throw GameError("A colour needs three values");
    }
    return engine::Color(l[0]->f(), l[1]->f(), l[2]->f(), 1.0f);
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
    engine::Collider* collider = pBodyCollider();
    collider->material = Data::trackPhysicMaterial;

    const std::string& name = car.name();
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
        pickUpRangeSqr = 12.0f * half * half;
    }

    const std::string& model = carData->modelName;
    pWheels.clear();
    pWheelLocalPositions.clear();
    for (const char* wheelName : kWheelNames) {
        engine::Object* wheel = car.findChild(model + wheelName);
        if (!wheel) {
            wheel = car.findInDescendants(model + wheelName);
        }
        if (!wheel) {
            throw GameError("Wheel not found: " + model + wheelName);
        }
        wheel->transform().setLocalRotation(engine::euler(0, 180, 0));
        pWheels.emplace_back(wheel);
        pWheelLocalPositions.push_back(wheel->transform().localPosition());
    }
    carData->wheelRadius = pWheelLocalPositions[0].y;

    pSmokeDummy = car.findInDescendants(model + "Smoke_Dummy");
    if (!pSmokeDummy) {
        engine::log::warning("No smoke dummy found with name: " + model + "Smoke_Dummy");
    }

    pSetUpExhausts();

    pWheelLastSkidMark = {-1, -1, -1, -1};
    pWheelOnGround = {false, false, false, false};
    pWheelNormals = {kWorldUp, kWorldUp, kWorldUp, kWorldUp};

    pCOM = rb->centerOfMass();
    rb->mass = carData->vehicleMass;
    rb->setCenterOfMass(Vec3(pCOM.x, 0.1f, pCOM.z));
    rb->angularDrag = carData->vehicleAngularDrag;
    rb->drag = 0;
    engine::PhysicsMaterial& own = collider->ownMaterial();
    own.dynamicFriction = 0.5f;
    own.staticFriction = 0.1f;
    own.bounciness = 0.05f;

    const Vec3 lf = pWheelLocalPositions[0], rf = pWheelLocalPositions[1],
               rbk = pWheelLocalPositions[3];
    const float h = std::abs(lf.x - rf.x) * 0.5f;
    const float b = std::abs(rf.z - rbk.z) * 0.5f;
    const float r = carData->wheelRadius;
    pWheelRayPositions = {Vec3(pCOM.x + h, r, pCOM.z - b), Vec3(pCOM.x - h, r, pCOM.z - b),
                          Vec3(pCOM.x + h, r, pCOM.z + b), Vec3(pCOM.x - h, r, pCOM.z + b)};
    pWheelOffset.assign(4, 0.0f);

    pSetUpSounds();
    pSkidmarks =
        Scripts::trackScript ? Scripts::trackScript->skidMarks : engine::Handle<Skidmarks>();
    pSetUpTyreSmoke();

    car.setLayer(engine::layers::Car);
    if (engine::Object* glass = car.findInDescendants(model + "Glass")) {
        glass->setLayer(engine::layers::CarPart);
    }
    for (auto& wheel : pWheels) {
        wheel->setLayer(engine::layers::CarPart);
    }

    Vec3 smokeAt = pSmokeDummy
                       ? car.transform().inverseTransformPoint(pSmokeDummy->transform().position())
                       : Vec3(0);
    engine::Object* hood = vehicleres::SpawnUnder(rt, "DamagedSmoke_PS", car, smokeAt);
    engine::ParticleSystem& hoodSmoke = vehicleres::ParticlesOf(*hood, "DamagedSmoke_PS");
    hoodSmoke.stop();
    pHoodSmoke = &hoodSmoke;

    RestoreCar(false);
    LockCarAtStart(true);

    for (const DicEntryPtr& part : carData->debrisList) {
        if (engine::Object* piece = car.findInDescendants(part->s())) {
            if (!piece->get<FallOffPartScript>()) {
                piece->add<FallOffPartScript>()->fallOffSpeed = carData->debrisFallOffSpeed;
            }
        }
    }

    StartSpecific();
    ShareMaterialsToChildrenGeneric();
    setOnStartPos();
}

void CarScript::pSetUpExhausts() {
    engine::Object& car = object();
    pExhaustPSList.clear();
    pExhaustNitroPSList.clear();
    for (int i = 1; i <= 5; ++i) {
        engine::Object* dummy =
            car.findInDescendants(carData->modelName + "Exhaust" + std::to_string(i) + "_Dummy");
        if (!dummy) {
            break;
        }
        Vec3 at = car.transform().inverseTransformPoint(dummy->transform().position());
        engine::Object* puff = vehicleres::SpawnUnder(runtime(), "ExhaustSmoke_PS", car, at);
        puff->setName(carData->carName + "ExhaustSmoke_PS" + std::to_string(i));
        engine::Object* flame = vehicleres::SpawnUnder(runtime(), "Nitro_PS", car, at);
        flame->setName(carData->carName + "Nitro_PS" + std::to_string(i));
        engine::ParticleSystem& puffPs = vehicleres::ParticlesOf(*puff, "ExhaustSmoke_PS");
        engine::ParticleSystem& flamePs = vehicleres::ParticlesOf(*flame, "Nitro_PS");
        puffPs.stop();
        flamePs.stop();
        pExhaustPSList.emplace_back(&puffPs);
        pExhaustNitroPSList.emplace_back(&flamePs);
        if (i == 1) {
            pNitroStartSize = flamePs.startSize;
            pNitroStartSpeed = flamePs.startSpeed;
        }
    }
}

void CarScript::pSetUpSounds() {
    GlobalAudio* audio = Audio();
    if (!audio) {
        return;
    }
    engine::Object* car = &object();
    auto loop = [&](const std::string& aName, float aVolume) {
        engine::AudioSource* s = audio->PlaySFX(aName, aVolume, -1, car);
        if (s) {
            s->setPriority(3);
            s->setMinDistance(20);
        }
        return s;
    };
    if (auto* s = loop(carData->carType + "Stationair_SFX", 0.75f)) {
        s->setVolume(1);
        s->setDopplerLevel(0);
        pEngineStationary = s;
    }
    if (auto* s = loop(carData->carType + "Driving_SFX", 0.0f)) {
        s->setPitch(0.5f);
        s->setDopplerLevel(0);
        s->setVolume(0);
        pEngineTopSpeed = s;
    }
    for (auto [field, name, volume] : {std::tuple{&pSkidSound, "Skid_SFX", kSkidVolume},
                                       std::tuple{&pCarAsphalt, "CarAsphalt_SFX", 0.0f},
                                       std::tuple{&pCarSlide, "Slide_SFX", 0.0f}}) {
        if (auto* s = loop(name, volume)) {
            s->stop();
            s->setEnabled(false);
            *field = s;
        }
    }
}

void CarScript::pSetUpTyreSmoke() {
    for (int i = 2; i < 4; ++i) {
        engine::Object* smoke =
            vehicleres::SpawnUnder(runtime(), "WheelSmoke_PS", object(), pWheelLocalPositions[i]);
        engine::ParticleSystem& ps = vehicleres::ParticlesOf(*smoke, "WheelSmoke_PS");
        ps.emissionEnabled = false;
        ps.play();
        pWheelSmoke_PS[i] = &ps;
    }
}

// ---------------------------------------------------------------- upgrades

void CarScript::ApplyUpgrades() {
    const EntryDict& pickUps = SharedDict("PickUps");
    float value = 0;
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

void CarScript::FixedUpdateNormal() {
    engine::RigidBody& rb = *pRigidBody();
    engine::Transform& tf = object().transform();
    const CarData& cd = *carData;
    const float m = cd.vehicleMass;
    const Vec3 v = rb.velocity();
    const Vec3 f = rb.rotation() * Vec3(0, 0, 1);
    const float s = engine::dot(v, f);
    const float V = cd.vehicleMaxSpeed;
    const Vec3 w = rb.angularVelocity();

    pHovering = false;
    pBodyUpVector = rb.rotation() * kWorldUp;
    pBodyDownVector = -pBodyUpVector;

    const float r = cd.wheelRadius;
    const float o = cd.vehicleHoverOffset;
    const Vec3 d = pBodyDownVector;
    float g = 0;
    engine::PhysicsWorld& world = engine::PhysicsWorld::of(runtime());
    for (int i = 0; i < 4; ++i) {
        const Vec3 p = tf.transformPoint(pWheelRayPositions[i]);
        auto hit = world.raycast(p - d * r, d, 2 * r + o, SuspensionMask());
        if (hit) {
            pWheelOffset[i] = 2 * r + o - hit->distance;
            const Vec3 u = rb.pointVelocity(p);
            rb.addForceAtPosition(
                pBodyUpVector * m *
                    (cd.vehicleStrength * pWheelOffset[i] + cd.vehicleDamping * engine::dot(u, d)),
                p);
            pHovering = true;
            pWheelNormals[i] = hit->normal;
            g += 0.25f;
            if (!hit->body && hit->layer != engine::layers::Effects) {
                pWheelOnGround[i] = true;
            }
        } else {
            pWheelOffset[i] = 0;
            pWheelOnGround[i] = false;
        }
    }

    if (pHovering) {
        // Throttle, and nitro on top of it up to the nitro top speed.
        if (cd.forwardKey) {
            rb.addRelativeForce(
                Vec3(0, 0, cd.accelerationGain * std::clamp((V - s) * 2, 0.0f, 7.0f) * g * m));
            if (pNitroTimeLeft > 0) {
                rb.addRelativeForce(Vec3(0, 0,
                                         cd.accelerationGain *
                                             std::min((cd.vehicleMaxNitroSpeed - s) * 5, 7.0f) * g *
                                             m));
            } else if (s > V + 5) {
                rb.addRelativeForce(Vec3(0, 0, -m * s * cd.vehicleDrag * 0.5f));
            }
        }
        // The same key brakes and then reverses.
        if (cd.backwardKey) {
            const float k = s > 1 ? 10.0f : 5.0f;
            rb.addRelativeForce(Vec3(0, 0, -cd.decelerationGain * k * g * m));
        }

        float t = cd.vehicleTurnGain;
        if (std::abs(s) <= 0.225f * V) {
            t *= std::abs(s) / (0.225f * V);
            if (t < 0.05f) {
                t = 0;
            }
        }
        if (cd.driftKey && cd.currentSpeedPerc > 0) {
            t *= cd.currentSpeedPerc > 0.6f ? 5.0f : cd.currentSpeedPerc * 1.6667f * 5.0f;
        }
        const float reverse = s < 0 ? -1.0f : 1.0f;
        if (cd.leftKey) {
            rb.addRelativeTorque(Vec3(0, -t * m * g * reverse, 0));
        }
        if (cd.rightKey) {
            rb.addRelativeTorque(Vec3(0, t * m * g * reverse, 0));
        }

        if (pSwingModifier > 0.01f) {
            const float time = static_cast<float>(runtime().time().time);
            rb.addRelativeTorque(Vec3(0, pSwingModifier * std::sin(10 * time) * m * 4, 0));
        }

        if (engine::length(w) > 0) {
            const float q = std::min(1.0f, std::abs(s) / (0.7f * V));
            const float e = std::min(t, t * q + 0.25f);
            rb.addRelativeTorque(Vec3(0, -engine::dot(w, pBodyUpVector) * g * e * m, 0));
        }

        // Grip: drifting lowers it, then it climbs back step by step.
        if (cd.driftKey) {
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
        const Vec3 right = rb.rotation() * Vec3(1, 0, 0);
        rb.addRelativeForce(
            Vec3(-engine::dot(rb.velocity(), right) * m * pVehicleAdjGrip * g, 0, 0));

        if (!cd.forwardKey) {
            rb.addRelativeForce(Vec3(0, 0, -s * cd.vehicleDrag * m));
        }

        // Nose up under acceleration, down under braking; nothing for sideways changes.
        const Vec3 delta = rb.velocity() - pPrevLinearVelocity;
        if (engine::sqrLength(delta) < 25) {
            const Vec3 hz(delta.x, 0, delta.z);
            const Vec3 l = tf.inverseTransformDirection(hz);
            const float ll = engine::length(l);
            const float n = ll > 1e-5f ? l.x / ll : 0.0f;
            const float F =
                std::clamp((1 - std::abs(n)) * engine::length(hz) * rb.mass * 250, 0.0f, 20000.0f);
            const Vec3 pos = rb.position();
            rb.addForceAtPosition(Vec3(0, -F, 0), pos - hz);
            rb.addForceAtPosition(Vec3(0, F, 0), pos + hz);
        }
        pUpsideDownTime = 0;
    } else if (s < 2) {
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

    if (cd.resetKey && pResetTime <= 0) {
        ResetCar();
    }
    if (!Data::raceInProgress) {
        const Vec3 now = rb.velocity();
        rb.setVelocity(Vec3(0, now.y, 0));
    }
    pColliding = false;
    pPrevLinearVelocity = rb.velocity();
    FixedUpdateSpecific();
}

void CarScript::FixedUpdateCrashOrAirTime() {
    const CarData& cd = *carData;
    const int index = (cd.leftKey ? 1 : 0) + (cd.rightKey ? 2 : 0) + (cd.forwardKey ? 4 : 0) +
                      (cd.backwardKey ? 8 : 0);
    if (index != 0 && pMapKeysToAngle[index] != 0) {
        engine::RigidBody& rb = *pRigidBody();
        const float V = cd.vehicleMaxSpeed;
        Vec3 v = rb.velocity();
        if (v.x * v.x + v.z * v.z > 1.1f * V * V) {
            v *= 0.995f;
        } else {
            float yaw = 0;
            if (pTrackManager && pTrackManager->cameraScript) {
                yaw = pTrackManager->cameraScript->GetCurrentYAngle();
            }
            const float a = (yaw + static_cast<float>(pMapKeysToAngle[index])) * engine::kDeg2Rad;
            const float k = std::clamp(pAirControlStrength * 0.06f, 0.0f, 1.0f);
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
    engine::RigidBody& rb = *pRigidBody();
    const float dt = runtime().deltaTime();
    const float timeScale = runtime().timeScale();

    if (!pDestroyed) {
        if (cd.detonateKey && !pLock) {
            ExplodeCar();
        }
        if (!pDestroyed && cd.actionKey && !cd.prevActionKey) {
            ActionSpecific();
        }
    }
    if (pDetachParts) {
        DetachVehicleParts();
    }

    cd.currentSpeed = engine::dot(rb.velocity(), object().transform().forward());
    cd.currentSpeedPerc = cd.currentSpeed * cd.vehicleMaxSpeedInv;

    if (!pDestroyed) {
        if (cd.leftKey && pVehicleWheelTurn >= -0.99f) {
            pVehicleWheelTurn += dt * cd.vehicleTurnGain * -0.225f;
        }
        if (cd.rightKey && pVehicleWheelTurn <= 0.99f) {
            pVehicleWheelTurn += dt * cd.vehicleTurnGain * 0.225f;
        }
        pSetDriveCamShake(cd.currentSpeed > 20 ? std::min((cd.currentSpeed - 20) * 0.002f, 0.1f)
                                               : -1.0f);
    }
    if (!cd.leftKey && !cd.rightKey && std::abs(pVehicleWheelTurn) > 0.01f) {
        pVehicleWheelTurn += pVehicleWheelTurn > 0 ? -3 * dt : 3 * dt;
    }

    if (pLock) {
        if (!pHovering) {
            pVehicleWheelSpin +=
                dt * engine::dot(pRestoreLinVel, object().transform().forward()) * -6;
        }
    } else {
        pVehicleWheelSpin += dt * cd.currentSpeed * -60;
    }
    if (pVehicleWheelSpin > 360) {
        pVehicleWheelSpin -= 360;
    }
    if (pVehicleWheelSpin < -360) {
        pVehicleWheelSpin += 360;
    }

    if (cd.nitroIntensity > 0.01f) {
        cd.nitroIntensity *= 0.95f;
    }
    if (pNitroTimeLeft >= 0) {
        pNitroTimeLeft -= dt;
        if (pNitroTimeLeft >= 0.5f && cd.forwardKey) {
            cd.nitroIntensity += 0.05f;
        }
        cd.nitroIntensity = std::clamp(cd.nitroIntensity, 0.0f, 1.0f);
        if (pNitroTimeLeft < 0) {
            doExhaustNitroParticles(false);
        } else {
            updateExhaustNitroParticles();
        }
    }

    if (!pDestroyed) {
        pUpdateWheels();
        const bool sway = (cd.forwardKey || cd.backwardKey) && !cd.leftKey && !cd.rightKey &&
                          cd.currentSpeedPerc > 0.01f && cd.currentSpeedPerc < 0.5f &&
                          cd.accelerationGain > 1.5f;
        pSwingModifier =
            std::clamp(pSwingModifier + (sway ? 0.05f : -0.05f) * timeScale, 0.0f, 1.0f);
        if (cd.driftKey) {
            pDriftModifier = std::clamp(pDriftModifier + 0.05f * timeScale, 0.0f, 1.0f);
        }
    }
    if (!cd.driftKey) {
        pDriftModifier -= 0.05f * timeScale;
    }

    if (!pDestroyed) {
        pUpdateEngineSound();
    }
    if (cd.currentSpeedPerc < 0.35f && cd.forwardKey && !cd.prevForwardKey && !pDestroyed &&
        pPlayAccelSound <= 0) {
        doExhaustParticles();
        if (pHovering) {
            playCarAcceleration();
        }
    }
    if (pPlayAccelSound >= 0) {
        pPlayAccelSound -= dt;
    }
    pUpdateLoops();

    if (Scripts::trackScript && Scripts::trackScript->acceptUserInput) {
        pUpdateAirTimeAndBonuses(dt);
    }
    pUpdatePowerUps(dt);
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
            if (pTrackManager && pTrackManager->explosionManager) {
                pTrackManager->explosionManager->AddExplosion(object().transform().position(),
                                                              7.5f);
            }
            pTimeTillNextPulse = SharedFloat({"Gadgets", "PulseBursts", "PulseInterval"});
        }
    }
    pUpdateScraping(dt);
    cd.prevForwardKey = cd.forwardKey;
    cd.prevActionKey = cd.actionKey;
    pCountActionBlasts();
    UpdateSpecific();
}

void CarScript::TrackActionBlast(ExplosionScript* aBlast) {
    if (aBlast == nullptr || !pTrackManager) {
        return;
    }
    pActionBlast entry;
    entry.blast = aBlast;
    const Vec3 at = aBlast->transform().position();
    // What stands within the blast's full reach now (it grows to twice its radius).
    const float reach = 2.0f * aBlast->finalRadius();
    for (const auto& handle : pTrackManager->activeTraffic) {
        engine::Object* o = handle.get();
        auto* traffic = o ? o->get<TrafficScript>() : nullptr;
        if (traffic && !traffic->isDestroyed() &&
            engine::sqrLength(o->transform().position() - at) < reach * reach) {
            entry.traffic.push_back(o);
        }
    }
    for (const auto& handle : pTrackManager->destructibles) {
        engine::Object* o = handle.get();
        auto* prop = o ? o->get<DestructibleScript>() : nullptr;
        if (prop && !prop->isBroken() &&
            engine::sqrLength(o->transform().position() - at) < reach * reach) {
            entry.props.push_back(o);
        }
    }
    pActionBlasts.push_back(std::move(entry));
}

void CarScript::pCountActionBlasts() {
    for (size_t i = pActionBlasts.size(); i-- > 0;) {
        pActionBlast& entry = pActionBlasts[i];
        ExplosionScript* blast = entry.blast.get();
        if (blast != nullptr && blast->progress() < 1.0f) {
            continue;
        }
        for (const auto& handle : entry.traffic) {
            engine::Object* o = handle.get();
            auto* traffic = o ? o->get<TrafficScript>() : nullptr;
            if (o == nullptr || (traffic && traffic->isDestroyed())) {
                ++actionWrecks;
            }
        }
        for (const auto& handle : entry.props) {
            engine::Object* o = handle.get();
            auto* prop = o ? o->get<DestructibleScript>() : nullptr;
            if (o == nullptr || (prop && prop->isBroken())) {
                ++actionWrecks;
            }
        }
        pActionBlasts.erase(pActionBlasts.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CarScript::pUpdateWheels() {
    const CarData& cd = *carData;
    const float cs = cd.currentSpeed;
    float A = -1;
    if (cs > 0.1f && cs < 20 && cd.forwardKey && cd.accelerationGain > 1.5f) {
        A = 1 - std::min(cs * 0.025f, 1.0f);
    }
    float D = -1;
    if (std::abs(cs) > 2.5f && cd.driftKey) {
        D = std::min(engine::length(pRigidBody()->angularVelocity()) * 0.75f, 1.0f);
    }
    const float R = std::clamp(std::clamp(A, 0.0f, 1.0f) + std::max(D, 0.0f), 0.0f, 1.0f);
    const bool skidding = !(D < 0.01f && A < 0.01f);
    Skidmarks* marks = pSkidmarks.get();
    pTyreSkid = 0;

    for (int i = 0; i < 4; ++i) {
        engine::Object* wheel = pWheels[i].get();
        if (!wheel) {
            continue;
        }
        engine::Transform& wt = wheel->transform();
        const float yaw = i < 2 ? pVehicleWheelTurn * cd.vehicleMaxWheelTurn + 180 : 180;
        wt.setLocalRotation(engine::euler(pVehicleWheelSpin, yaw, 0));
        Vec3 lp = wt.localPosition();
        lp.y = cd.wheelRadius + std::min(pWheelOffset[i] * 0.5f, cd.maximumWheelOffset);
        wt.setLocalPosition(lp);

        engine::ParticleSystem* smoke = pWheelSmoke_PS[i].get();
        if (pWheelOnGround[i]) {
            const Vec3 c = wt.position() - Vec3(0, cd.wheelRadius, 0);
            auto mark = [&](float anIntensity) {
                if (marks) {
                    marks->markWidth = cd.wheelWidth;
                    pWheelLastSkidMark[i] =
                        marks->AddSkidMark(c, pWheelNormals[i], anIntensity, pWheelLastSkidMark[i]);
                } else {
                    pWheelLastSkidMark[i] = -1;
                }
            };
            if (i < 2) {
                if (D > -0.01f) {
                    mark(D);
                } else {
                    pWheelLastSkidMark[i] = -1;
                }
            } else if (!skidding) {
                pWheelLastSkidMark[i] = -1;
                if (smoke) {
                    smoke->emissionEnabled = false;
                }
            } else {
                if (smoke) {
                    smoke->emissionEnabled = pDriveOnGround == pGroundType::ASPHALT;
                    if (smoke->emissionEnabled) {
                        smoke->rateOverTime = std::clamp(cs, 25.0f, 100.0f);
                        smoke->startSize = std::clamp(cs * 0.25f, 7.0f, 10.0f);
                    }
                }
                mark(R);
                pTyreSkid = std::max(pTyreSkid, R);
            }
        } else {
            pWheelLastSkidMark[i] = -1;
            if (i >= 2 && smoke) {
                smoke->emissionEnabled = false;
            }
        }
    }
}

void CarScript::pUpdateEngineSound() {
    const float p = std::abs(carData->currentSpeedPerc);
    if (auto* idle = pEngineStationary.get()) {
        idle->setVolume(std::clamp(1 - p, 0.0f, 1.0f) * 0.75f);
    }
    engine::AudioSource* driving = pEngineTopSpeed.get();
    if (!driving) {
        return;
    }
    driving->setVolume(std::min(p, 1.0f) * 0.75f);
    if (p <= 0.8f) {
        driving->setPitch(std::max(p, 0.5f));
    } else {
        pTopSpeedFluctuation += pTopSpeedFluctuation < pTopSpeedFluctuationGoal ? 0.009f : -0.009f;
        if (std::abs(pTopSpeedFluctuation - pTopSpeedFluctuationGoal) < 0.01f) {
            pTopSpeedFluctuationGoal = engine::Random::global().range(-0.05f, 0.05f);
        }
        driving->setPitch(0.8f + (p - 0.8f) * 2 + pTopSpeedFluctuation);
    }
}

namespace {
void StartLoop(engine::AudioSource* aSource) {
    if (aSource && !aSource->enabled()) {
        aSource->setEnabled(true); // a looping source starts as it comes alive
        if (!aSource->isPlaying()) {
            aSource->play();
        }
    }
}
void StopLoop(engine::AudioSource* aSource) {
    if (aSource && aSource->enabled()) {
        aSource->setEnabled(false);
        aSource->stop();
    }
}
} // namespace

void CarScript::pUpdateLoops() {
    const CarData& cd = *carData;
    const float p = std::abs(cd.currentSpeedPerc);
    const bool keys = (cd.driftKey || (cd.currentSpeedPerc > 0.05f && cd.backwardKey) ||
                       (cd.currentSpeedPerc < -0.05f && cd.forwardKey)) &&
                      p > 0.05f;
    // The tyres squeal too whenever they lay marks (a wheel-spinning launch), as
    // loud as the marks are dark.
    const bool marks = pTyreSkid > 0.05f;
    const bool skid = (keys || marks) && !pDestroyed && pHovering;
    if (skid) {
        StartLoop(pSkidSound.get());
        if (engine::AudioSource* s = pSkidSound.get()) {
            s->setVolume(keys ? kSkidVolume : kSkidVolume * std::clamp(pTyreSkid, 0.4f, 1.0f));
        }
    } else {
        StopLoop(pSkidSound.get());
    }
    if (engine::AudioSource* rolling = pCarAsphalt.get()) {
        if (pHovering && pDriveOnGround == pGroundType::ASPHALT) {
            if (!rolling->isPlaying()) {
                rolling->setEnabled(true);
                rolling->play();
            }
            rolling->setVolume(std::min(2 * p, 1.0f));
        } else if (!pHovering && rolling->isPlaying()) {
            rolling->setEnabled(false);
            rolling->stop();
        }
    }
}

void CarScript::pUpdateScraping(float aDeltaTime) {
    // A wreck scrapes along the street too, for as long as it still slides.
    float p = std::abs(carData->currentSpeedPerc);
    if (pDestroyed) {
        engine::RigidBody* rb = pRigidBody();
        p = rb ? engine::length(rb->velocity()) * carData->vehicleMaxSpeedInv : 0.0f;
    }
    const bool scraping = pColliding && (!pDestroyed || p > 0.05f);
    pSlidingTime += scraping ? aDeltaTime : -aDeltaTime;
    engine::AudioSource* slide = pCarSlide.get();
    if (pSlidingTime < 0) {
        pSlidingTime = 0;
        StopLoop(slide);
    }
    if (pSlidingTime > 0.3f) {
        StartLoop(slide);
        pSlidingTime = 0.3f;
    }
    if (pSlidingTime < 0.1f) {
        StopLoop(slide);
    }
    if (slide && slide->enabled()) {
        slide->setVolume(std::min(3 * p, 1.0f));
    }
}

void CarScript::pUpdateAirTimeAndBonuses(float aDeltaTime) {
    const bool grounded = pDestroyed || pHovering || pColliding;
    const Vec3 position = object().transform().position();

    if (grounded) {
        if (pAirTime >= 0) {
            if (pAirTime >= 1) {
                for (auto* loop :
                     {pEngineStationary.get(), pEngineTopSpeed.get(), pCarAsphalt.get()}) {
                    if (loop) {
                        loop->setEnabled(true);
                        loop->play();
                    }
                }
                if (pTrackManager) {
                    pTrackManager->NotifyAirTimeEnd();
                }
                // The landing in the hands: the longer the flight, the harder.
                if (auto* input = runtime().subsystem<engine::InputSystem>()) {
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
        if (before < 1 && pAirTime >= 1) {
            if (pTrackManager) {
                pTrackManager->NotifyAirTimeStart();
            }
            for (auto* loop : {pEngineStationary.get(), pEngineTopSpeed.get(), pCarAsphalt.get()}) {
                if (loop) {
                    loop->setEnabled(false);
                    loop->stop();
                }
            }
        }
    }

    if (grounded && pJumpdistanceBonusPos.y >= -999) {
        const float distance = engine::distance(pJumpdistanceBonusPos, position);
        pJumpdistanceBonusPos = Vec3(-1000);
        if (pTrackManager) {
            pTrackManager->NotifyJumpdistanceEnd(distance);
        }
    } else if (!grounded && pJumpdistanceBonusPos.y < -999) {
        pJumpdistanceBonusPos = position;
    }

    if (!pDestroyed && carData->currentSpeed > 65 && pNitroTimeLeft > 0) {
        pSpeedBonusTime = (pSpeedBonusTime < -0.5f ? 0.0f : pSpeedBonusTime) + aDeltaTime;
    } else if (pSpeedBonusTime >= 0) {
        const float time = pSpeedBonusTime;
        pSpeedBonusTime = -1;
        if (pTrackManager) {
            pTrackManager->NotifySpeedEnd(time);
        }
    }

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

void CarScript::ResetCar(Vec3 aPosition) {
    engine::RigidBody& rb = *pRigidBody();
    rb.setPosition(aPosition);
    rb.setRotation(engine::identityQuat());
    rb.setVelocity(Vec3(0));
    rb.setAngularVelocity(Vec3(0));
}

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
    rb.constraints = aLock ? (rb.constraints | xz) : (rb.constraints & ~xz);
}

void CarScript::LockCar(bool aLock) {
    engine::RigidBody& rb = *pRigidBody();
    pLock = aLock;
    if (aLock) {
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
    if (c <= 5 || other.find("Street") != std::string::npos || pInvincibilityTime > 0 ||
        pPimp == Pimp::XformGold || pQuadDamageTime > 0 || pImmuneTime > 0 || pLock) {
        return;
    }
    if (!pDestroyed && carData) {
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
        if (damage > 0.75f && pHoodSmoke) {
            pHoodSmoke->play();
        }
        if (damage >= 1) {
            ExplodeCar();
        } else {
            updateCarDamageVisuals();
        }
        if (Data::playerCarModel == "Boeing") {
            if (!aContact.points.empty()) {
                object().broadcast("OnCollisionEnterCustom", aContact.points.front());
            } else {
                object().broadcast("OnCollisionEnterCustom");
            }
        }
    }
    pImmuneTime = 0.5f;
}

void CarScript::onContactPersist(const engine::Contact& aContact) {
    pColliding = true;
    const std::string& other = aContact.otherObject ? aContact.otherObject->name() : std::string();
    if (other.find("Ramp") != std::string::npos) {
        return;
    }
    if (other.find("Street") != std::string::npos) {
        if (pDestroyed || engine::dot(pBodyUpVector, kWorldUp) < 0.3f) {
            if (engine::RigidBody* rb = pRigidBody()) {
                rb->setVelocity(rb->velocity() * 0.985f);
            }
        }
        return;
    }
    if (pSparkPSTime <= 0 && !aContact.points.empty()) {
        pSparkPSTime = 0.15f;
        vehicleres::PlayEffect(runtime(), "Spark_PS", aContact.points.front().point);
    }
}

void CarScript::updateCarDamageVisuals() {
    const int stage = damage < 0.4f ? 0 : damage < 0.6f ? 1 : damage < 0.8f ? 2 : 3;
    if (engine::Material* own = pBodyOwnMaterial()) {
        own->setTexture("_Damage", vehicleres::LoadTexture(
                                       runtime(), "_BaseMap" + std::to_string(stage) + "_Texture"));
    }
    if (stage == 0 || !carData) {
        return;
    }
    const DicEntryPtr& list = carData->damageDebrisDict.at("DamageDebris" + std::to_string(stage));
    engine::RigidBody* rb = pRigidBody();
    engine::Random& random = engine::Random::global();
    for (const DicEntryPtr& name : list->l()) {
        for (FallOffPartScript* part : object().getInSelfAndDescendants<FallOffPartScript>(true)) {
            if (part->object().name() != name->s() || part->tHit) {
                continue;
            }
            if (name->s().find("Glass") != std::string::npos) {
                runtime().destroy(&part->object());
                continue;
            }
            engine::Object& piece = part->object();
            part->DisconnectFromVehicle(true);
            if (auto* body = piece.get<engine::RigidBody>()) {
                body->setVelocity((rb ? rb->velocity() : Vec3(0)) + Vec3(0, 15, 0) +
                                  random.insideUnitSphere() * 15.0f);
                body->setAngularVelocity(random.insideUnitSphere() * 5.0f);
            }
        }
    }
}

void CarScript::ExplodeCar() {
    engine::Runtime& rt = runtime();
    engine::Object& car = object();
    engine::RigidBody* rb = pRigidBody();
    pDestroyed = true;
    if (engine::Material* shared = pBodySharedMaterial()) {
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
    engine::Object* blast =
        vehicleres::Spawn(rt, "CarExplosionDetonator" + std::to_string(detonatorLevel));
    blast->transform().setPosition(position + Vec3(0, halfHeight, 0));
    // The bursts burn as hard as the wreck flies.
    for (size_t i = 0; i < blast->childCount(); ++i) {
        engine::Object* child = blast->child(i);
        if (child->name().find("Burst") != std::string::npos) {
            auto* rate = child->add<ExplosionRateScript>();
            rate->attachedObject = &car;
            rate->duration = crashTime;
        }
    }
    blast->setParent(&car);
    for (auto* ps : blast->getInSelfAndDescendants<engine::ParticleSystem>(true)) {
        if (!ps->isPlaying()) {
            ps->play(false);
        }
    }

    if (rb) {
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

    for (auto* loop : {pEngineStationary.get(), pEngineTopSpeed.get()}) {
        if (loop) {
            loop->setVolume(0);
        }
    }
    pSlidingTime = 0;
    StopLoop(pCarSlide.get());

    if (auto* cube = car.get<CarCubeMap>()) {
        cube->setEnabled(false);
    }
    if (pHoodSmoke) {
        pHoodSmoke->stop();
    }
    pNitroTimeLeft = -1;
    doExhaustNitroParticles(false);
    pInvincibilityTime = -1;
    pQuadDamageTime = -1;
    EndBonuses();
    if (engine::Renderer* r = pBodyRenderer()) {
        car.broadcast("ChangeMaterial", r->ownMaterial());
    }
    pDetachParts = true;
    engine::Object* light = rt.createObject("Light");
    light->transform().setPosition(position);
    light->add<ExplosionLightScript>()->Init(&car, crashTime + 1.5f,
                                             static_cast<float>(detonatorLevel) * 5 + 20);
    ExplodeCarSpecific();

    CameraShake shake;
    shake.duration = 1;
    shake.fallOff = 0.5f;
    shake.intensity = static_cast<float>(detonatorLevel) + 5;
    shake.fallOffInv = 2;
    pAddCameraShake(shake);
    if (pTrackManager) {
        pTrackManager->NotifyCarExploded(this);
    }
}

void CarScript::DetachVehicleParts() {
    pDetachParts = false;
    engine::Runtime& rt = runtime();
    engine::PhysicsWorld::of(rt).ignoreLayerCollision(engine::layers::CarPart,
                                                      engine::layers::Traffic);
    engine::RigidBody* rb = pRigidBody();
    const Vec3 carVelocity = rb ? rb->velocity() : Vec3(0);
    engine::Random& random = engine::Random::global();
    std::shared_ptr<engine::Texture> wreckTexture;
    if (engine::Material* shared = pBodySharedMaterial()) {
        wreckTexture = shared->texture("_BaseMap");
    }

    if (carData && carData->carName != "Tank") {
        for (size_t i = 0; i < pWheels.size(); ++i) {
            engine::Object* wheel = pWheels[i].get();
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
            material->frictionCombine = engine::CombineMode::Maximum;
            material->bounceCombine = engine::CombineMode::Maximum;
            mc->material = material;
            auto* body = wheel->add<engine::RigidBody>();
            body->interpolate = true;
            body->continuousCollision = true;
            body->mass = 20;
            body->setVelocity(carVelocity * 0.75f + Vec3(0, 20, 0) +
                              random.insideUnitSphere() * 15.0f);
            body->addTorque(random.onUnitSphere() * 5000.0f, engine::ForceMode::Impulse);
            if (engine::Renderer* r = wheel->get<engine::Renderer>()) {
                if (auto m = r->sharedMaterial()) {
                    m->setTexture("_BaseMap", wreckTexture);
                }
            }
            if (i >= 2) {
                if (engine::ParticleSystem* smoke = pWheelSmoke_PS[i].get()) {
                    smoke->emissionEnabled = false;
                }
            }
        }
    }

    for (FallOffPartScript* part : object().getInSelfAndDescendants<FallOffPartScript>(true)) {
        if (part->tHit) {
            continue;
        }
        engine::Object& piece = part->object();
        part->DisconnectFromVehicle(true);
        if (auto* body = piece.get<engine::RigidBody>()) {
            body->setVelocity(carVelocity + random.insideUnitSphere() * 15.0f);
            body->setAngularVelocity(random.insideUnitSphere() * 5.0f);
        }
        Vec3 centre = piece.transform().position();
        if (engine::Renderer* r = piece.get<engine::Renderer>()) {
            centre = r->bounds().center;
        }
        engine::Object* fire = vehicleres::Spawn(rt, "CarDebrisExplosion_PS");
        fire->transform().setPosition(centre);
        fire->setParent(&piece);
        vehicleres::ParticlesOf(*fire, "CarDebrisExplosion_PS").play();
    }
}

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
    for (size_t i = 0; i < pWheels.size(); ++i) {
        engine::Object* wheel = pWheels[i].get();
        if (!wheel) {
            continue;
        }
        if (auto* mc = wheel->get<engine::MeshCollider>()) {
            runtime().destroy(mc);
        }
        if (auto* body = wheel->get<engine::RigidBody>()) {
            runtime().destroy(body);
        }
        wheel->setParent(&object(), false);
        wheel->transform().setLocalPosition(pWheelLocalPositions[i]);
        if (engine::Renderer* r = wheel->get<engine::Renderer>()) {
            if (auto m = r->sharedMaterial()) {
                m->setTexture("_BaseMap", skin);
            }
        }
    }
    pDestroyed = false;
    if (aResetOnTrack) {
        ResetCar();
    }
}

void CarScript::RepairCar() {
    if (pDestroyed) {
        return;
    }
    damage = 0;
    updateCarDamageVisuals();
    if (pHoodSmoke) {
        pHoodSmoke->stop();
    }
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
            if (name.find(keep) != std::string::npos) {
                return true;
            }
        }
        for (engine::Renderer* r : o.getAll<engine::Renderer>()) {
            if (r != body) {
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
    if (!quadWasActive) {
        pSetTint(pShieldColor());
    }
    pInvincibilityOn = true;
}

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
    detonatorLevel = std::min(detonatorLevel + 1, 5);
    if (carData) {
        carData->explosionRange *= SharedFloat({"PickUps", "Detonator", "DetonatorInc"});
    }
}

void CarScript::AddGadgetFullForceNitro() {
    pNitroTimeLeft = SharedFloat({"Gadgets", "FullForceNitro", "Duration"});
    doExhaustNitroParticles(true);
}

void CarScript::AddGagetPulseBursts() {
    pPulseBurstsTime = SharedFloat({"Gadgets", "PulseBursts", "Duration"});
    pTimeTillNextPulse = SharedFloat({"Gadgets", "PulseBursts", "PulseInterval"});
}

void CarScript::pUpdatePowerUps(float aDeltaTime) {
    const engine::Color white(1, 1, 1, 1);
    if (pInvincibilityTime > 0) {
        const EntryDict& shield = SharedDict("PickUps").at("Shield")->d();
        if (pInvincibilityTime < shield.at("StartBlink")->f() &&
            std::abs(pInvincibilityToggle - pInvincibilityTime) > shield.at("BlinkInterval")->f()) {
            pInvincibilityToggle = pInvincibilityTime;
            pInvincibilityOn = !pInvincibilityOn;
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
                pSetTint(pInvincibilityOn ? pShieldColor() : white);
            }
        }
        pQuadDamageTime -= aDeltaTime;
        if (pQuadDamageTime <= 0) {
            pSetTint(pInvincibilityOn ? pShieldColor() : white);
            pQuadDamageOn = false;
        }
    }
}

std::shared_ptr<engine::Texture> CarScript::getCarTexture() const {
    const std::string& model = SharedDict("Car").at(Data::playerCarModel)->d().at("Model")->s();
    const std::string pimp = Data::currRunConfig ? Data::currRunConfig->pimp : std::string();
    const int skin = SharedDict("Pimps").at(pimp)->d().at("Skin")->i();
    return vehicleres::LoadTexture(runtime(), "Textures/" + model + "Skin" + std::to_string(skin) +
                                                  "_Texture");
}

// ---------------------------------------------------------------- exhausts

void CarScript::doExhaustNitroParticles(bool aStart) {
    if (pExhaustNitroPSList.empty()) {
        return;
    }
    if (aStart) {
        for (auto& flame : pExhaustNitroPSList) {
            if (flame) {
                flame->play();
            }
        }
    } else if (pExhaustNitroPSList.front() && pExhaustNitroPSList.front()->isPlaying()) {
        for (auto& flame : pExhaustNitroPSList) {
            if (flame) {
                flame->stop();
            }
        }
    }
}

void CarScript::updateExhaustNitroParticles() {
    if (pExhaustNitroPSList.empty() || !pExhaustNitroPSList.front() ||
        !pExhaustNitroPSList.front()->isPlaying()) {
        return;
    }
    for (auto& flame : pExhaustNitroPSList) {
        if (flame) {
            flame->startSpeed = pNitroStartSpeed + carData->nitroIntensity;
            flame->startSize = 0.2f;
        }
    }
}

void CarScript::doExhaustParticles() {
    if (pExhaustPSList.empty()) {
        return;
    }
    if (!pExhaustNitroPSList.empty() && pExhaustNitroPSList.front() &&
        pExhaustNitroPSList.front()->isPlaying()) {
        return;
    }
    for (auto& puff : pExhaustPSList) {
        if (puff) {
            puff->play();
        }
    }
}

void CarScript::playCarAcceleration() {
    GlobalAudio* audio = Audio();
    if (!audio) {
        return;
    }
    const std::string name = carData->carType == "Tank" ? std::string("TruckStartAccelerate_SFX")
                                                        : carData->carType + "StartAccelerate_SFX";
    if (engine::AudioSource* s = audio->PlaySFX(name)) {
        pPlayAccelSound = s->clip ? s->clip->length() * 0.5f : 0.0f;
        s->setMinDistance(20);
    }
}
