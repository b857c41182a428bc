// CarScript: the player's vehicle. A raycast-suspension car: four rays hold
// the body above the road like springs, and every physics step the script
// pushes the body for throttle, brake, steering, grip, drag and drift (the
// wheels are only drawn). In air time and crash time the keys bend the car's
// horizontal velocity towards a camera-relative direction instead. It also
// carries damage and the wreck, the power-ups and gadgets and nitro. It owns
// the helpers that do the rest: the wheels (suspension rays, wheel models,
// skid marks, tyre smoke: CarWheels), the exhausts (CarExhausts), the car's
// loops (CarSounds), what damage does to the model (CarWreck) and the count
// of what its action's blasts wreck (ActionBlastTally).
// The vehicle types (MustangScript, ...) derive from it and fill the virtual
// hooks. Not the input (InputMnager writes the key flags in carData) and not
// the run's phases (TrackManager).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Contact.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/vehicles/ActionBlastTally.h"
#include "game/vehicles/CarExhausts.h"
#include "game/vehicles/CarSounds.h"
#include "game/vehicles/CarWheels.h"
#include "game/vehicles/CarWreck.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Object;
class Transform;
class RigidBody;
class Collider;
class Renderer;
class ParticleSystem;
class AudioSource;
class Material;
class Texture;
} // namespace engine

class CarData;
class ExplosionScript;
class TrackManager;
class Skidmarks;
class CameraShake;

class CarScript : public engine::Behaviour {
    ENGINE_COMPONENT(CarScript)
public:
    enum class pGroundType { ASPHALT = 1, SAND = 2 };
    // Paint extras of the Mustang.
    enum class Pimp { None = 0, American = 1, XformGold = 2, FromHell = 3 };

    CarScript() = default;
    CarScript(const CarScript&) = default;
    ~CarScript() override = default;

    // ---- read by others
    std::shared_ptr<CarData> carData; // Data::vehicles[object name], taken at set-up
    float pickUpRangeSqr = 9.0f;      // m^2: pick-ups and coins within this are collected
    float damage = 0.0f;              // 1 or more wrecks the car
    int detonatorLevel = 1;           // 1..5: size of the wreck explosion

    // ---- driving model
    // Run start: nitro, shield, quad-damage and air-control values from the upgrades.
    void ApplyUpgrades();
    // Holds the horizontal position while the car waits at the start (x and z frozen).
    void LockCarAtStart(bool aLock);
    // Freezes the car completely; releasing gives back the saved velocities.
    void LockCar(bool aLock);
    // Moves the body to the run manager's start marker (rotation and velocity kept).
    void setOnStartPos();
    // Back on its wheels where it is: lifted 2 m, heading kept, velocities zeroed.
    void ResetCar();
    // Upright at aPosition with no rotation and zero velocities; nothing notified.
    void ResetCar(engine::Vec3 aPosition);
    // Nitro pick-up: starts or refills nitro.
    void AddNitro();
    bool NitroActive() const { return pNitroTimeLeft > 0; }
    float GetSpeed() const;    // m/s along the car's forward direction
    float GetMaxSpeed() const; // m/s
    float GetTurnGain() const;
    float GetDriftParam() const { return pDriftModifier; }   // up to 1 while drifting
    float GetWheelTurn() const { return pVehicleWheelTurn; } // -1 full left .. +1 full right
    float GetAirTime() const { return pAirTime; }            // s airborne, -1 on the ground
    bool GetLock() const { return pLock; }
    engine::Transform& GetTransform() const;
    // One-shot effect through the audio manager (priority 5, minimum distance 20).
    engine::AudioSource* PlaySound(const std::string& aSoundName);

    // ---- crash, damage and wreck
    // Wrecks the car (detonate key, full damage, time-out, fall, after-blast).
    void ExplodeCar();
    bool IsDestroyed() const { return pDestroyed; }
    // Puts together a clean car (set-up); with aResetOnTrack also ResetCar().
    void RestoreCar(bool aResetOnTrack);
    // Clears damage on a car that is not wrecked.
    void RepairCar();
    // Closes open speed, jump-height and jump-distance bonuses.
    void EndBonuses();
    float GetAttackDamage() const;
    bool hasQuadDamage() const;
    bool hasInvincibility() const { return pInvincibilityTime > 0; }
    // Gives the body's material to the plain child meshes.
    void ShareMaterialsToChildrenGeneric();
    void playSmallCarBump(float aVolume);
    void playBigCarBump(float aVolume);

    // ---- the vehicle's own action (the action key), counted for the run report
    int actionsUsed = 0;  // dashes, jumps, shots, scoops and glides taken this run
    int actionWrecks = 0; // traffic and props wrecked by them
    // A blast the action set off: once it has run its course, the traffic and
    // props it caught are counted as wrecked by the action.
    void TrackActionBlast(ExplosionScript* aBlast);

    // ---- power-ups and gadgets
    void GrantImmunity();
    void GrantQuadDamage();
    void AddDetonator();
    void AddGadgetUltraDamage();
    void AddGadgetFullForceNitro();
    void AddGagetPulseBursts();
    void AddGadgetSuperShield();
    // The skin texture of the run's paint job.
    std::shared_ptr<engine::Texture> getCarTexture() const;

    // ---- exhausts and sounds
    void doExhaustNitroParticles(bool aStart);
    void updateExhaustNitroParticles();
    void doExhaustParticles();
    void playCarAcceleration();

    // ---- engine callbacks
    void start() override;
    void fixedUpdate() override;
    void update() override;
    void onContactBegin(const engine::Contact& aContact) override;
    void onContactPersist(const engine::Contact& aContact) override;

protected:
    // Hooks of the vehicle types, empty here.
    virtual void StartSpecific() {}
    virtual void ApplyUpgradesSpecific() {}
    virtual void UpdateSpecific() {}
    virtual void ExplodeCarSpecific() {}
    virtual void ActionSpecific() {}
    virtual void FixedUpdateSpecific() {}

    // Helpers for the vehicle types.
    engine::RigidBody* pRigidBody() const;
    // Shared "Upgrades"/key/"Upgrade<level>" for the player's level, or nothing at level 0.
    static bool pUpgradeValue(const std::string& aKey, float& aValue);
    // The race camera's operations, when a camera is there.
    void pAddCameraShake(const CameraShake& aShake);
    void pSetDriveCamShake(float anIntensity);

    // Links and settings.
    TrackManager* pTrackManager = nullptr;
    engine::Handle<engine::Object> pCarBody;
    engine::Handle<Skidmarks> pSkidmarks;

    // Wheels: 0 left-front, 1 right-front, 2 left-back, 3 right-back; their
    // rays, places and marks are pWheelSet's.
    std::vector<engine::Handle<engine::Object>> pWheels;
    CarWheels pWheelSet;

    // Body frame and handling state.
    engine::Vec3 pBodyUpVector{0};
    engine::Vec3 pBodyDownVector{0};
    engine::Vec3 pCOM{0}; // local centre of mass from the collider, m
    bool pHovering = false;
    pGroundType pDriveOnGround = pGroundType::ASPHALT;
    bool pVehicleSlip = false;
    float pVehicleAdjGrip = 1.0f;
    float pSwingModifier = 0.0f;
    float pDriftModifier = 0.0f;
    float pUpsideDownTime = 0.0f; // s
    float pResetTime = -0.1f;     // s until the reset key works again
    engine::Vec3 pPrevLinearVelocity{0};
    bool pColliding = false;
    bool pLock = false;
    engine::Vec3 pRestoreLinVel{0};
    engine::Vec3 pRestoreAngVel{0};

    // Nitro, air time and bonuses.
    float pNitroTimeLeft = -1.0f; // s
    float pNitroDuration = 0.0f;  // s
    float pAirControlStrength = 0.0f;
    std::array<int, 16> pMapKeysToAngle{0, 90, -90, 0, 180, 135, -135, 0,
                                        1, 45, -45, 0, 0,   0,   0,    0};
    float pAirTime = -1.0f; // s
    engine::Vec3 pJumpdistanceBonusPos{-1000.0f, -1000.0f, -1000.0f};
    float pSpeedBonusTime = -1.0f;  // s
    float pJumpheightBonus = -1.0f; // m, highest y of this jump

    // Steering, exhausts and sounds.
    float pVehicleWheelTurn = 0.0f;
    std::vector<engine::Handle<engine::ParticleSystem>> pExhaustPSList; // the puffs
    CarExhausts pExhausts;
    CarSounds pSounds;

    // Damage, power-ups and wreck.
    float pImmuneTime = 0.0f; // s
    float pInvincibilityTime = 0.0f;
    float pInvincibilityToggle = 0.0f;
    float pQuadDamageTime = 0.0f;
    float pQuadDamageToggle = 0.0f;
    bool pInvincibilityOn = false;
    bool pQuadDamageOn = false;
    float pQuadDamageDuration = 0.0f;
    float pInvincibilityDuration = 0.0f;
    float pDetonatorRange = 0.0f;
    bool pDestroyed = false;
    bool pDetachParts = false;
    CarWreck pWreck; // hood smoke, damage stages, loose parts, the blast
    float pSparkPSTime = -0.1f;
    float pPulseBurstsTime = -1.0f;
    float pTimeTillNextPulse = 2.0f;
    Pimp pPimp = Pimp::None;

    // The two physics steps: driving on the suspension, and air control.
    void FixedUpdateNormal();
    void FixedUpdateCrashOrAirTime();

private:
    ActionBlastTally pActionBlasts; // what the action's blasts wreck, into actionWrecks

    void updateCarDamageVisuals();
    void DetachVehicleParts();

    // Set-up pieces.
    engine::RigidBody& pSetUpBody();
    void pTakeSettings();
    void pSetUpMass(engine::RigidBody& aBody);
    void pSetLayers();
    // Physics-step pieces, on the ground.
    void pApplyThrottle(engine::RigidBody& aBody, float aSpeed, float aGrounded);
    void pApplySteering(engine::RigidBody& aBody, float aSpeed, float aGrounded,
                        engine::Vec3 aSpin);
    void pApplyGrip(engine::RigidBody& aBody, float aSpeed, float aGrounded);
    void pApplyPitch(engine::RigidBody& aBody);
    void pCheckUpsideDown();
    // Per-frame pieces.
    void pUpdateSteering(float aDeltaTime);
    void pUpdateNitro(float aDeltaTime);
    void pUpdateHandling(float aTimeScale);
    void pUpdateSounds(float aDeltaTime);
    void pUpdateAirTime(float aDeltaTime, bool aGrounded);
    void pUpdateBonuses(float aDeltaTime, bool aGrounded, engine::Vec3 aPosition);
    void pUpdateTimers(float aDeltaTime);
    void pUpdatePowerUps(float aDeltaTime);
    void pUpdateScraping(float aDeltaTime);
    void pSetTint(const engine::Color& aColor);
    engine::Color pShieldColor() const;
    engine::Color pQuadDamageColor() const;

    engine::Material* pBodySharedMaterial() const;
    engine::Material* pBodyOwnMaterial();
    engine::Renderer* pBodyRenderer() const;
    engine::Collider* pBodyCollider() const;
    bool pInCrashOrAirTime() const;

    engine::Handle<engine::RigidBody> pBody;
};
