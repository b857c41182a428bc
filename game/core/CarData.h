// CarData: the settings record of one vehicle instance: handling,
// camera, damage and debris settings gathered from Data::Shared ("Car",
// "CarSetting", "CarDebris", "CarDamageDebris"), plus the live speed figures
// and the driving-key flags that the input (or the autopilot) writes and the
// driving model reads. Every record registers itself in Data::vehicles under
// its instance name. Not the vehicle behaviour (CarScript).
#pragma once

#include "game/core/DicEntry.h"

#include <memory>
#include <string>

class CarData {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // CarData(aCarInstanceName, aCarName): registers the new record
    // in Data::vehicles[aCarInstanceName] (replacing an earlier one), then
    // reads the settings of vehicle aCarName. A missing key ("CarData: key
    // PATH not found in Shared") or a value of another kind (the entry's
    // message) raises GameError after the record is registered.
    static std::shared_ptr<CarData> Create(const std::string& aCarInstanceName,
                                           const std::string& aCarName);
    explicit CarData(Passkey) {}

    std::string carName;               // vehicle name (key of shared "Car")
    std::string modelName;             // "Car"/vehicle/"Model"
    int skin = 1;                      // "Car"/vehicle/"Skin"
    std::string carType;               // Setting/"AudioType": sound family
    float projectorSize = 5.0f;        // Setting/"ProjectorSize" (not read by the game logic)
    bool driftEnabled = false;         // Setting/"DriftEnabled"
    float vehicleDrag = 0.0f;          // Setting/"Drag": linear drag
    float vehicleGrip = 0.0f;          // Setting/"Grip": tyre grip
    float vehicleDriftGrip = 0.0f;     // Setting/"DriftGrip": grip while drifting
    float accelerationGain = 0.0f;     // Setting/"AccelerationGain"
    float decelerationGain = 0.0f;     // Setting/"DecelerationGain"
    float vehicleStrength = 80.0f;     // Setting/"Strength": suspension strength
    float vehicleDamping = 0.0f;       // Setting/"Damping": suspension damping
    float vehicleHoverOffset = 0.08f;  // Setting/"HoverOffset": ride height offset, m
    float vehicleMass = 0.0f;          // Setting/"Mass": body mass, kg
    float vehicleAngularDrag = 0.0f;   // Setting/"AngularDrag"
    float vehicleMaxWheelTurn = 35.0f; // Setting/"MaxWheelTurn": largest steering angle, degrees
    float wheelWidth = 0.2f;           // Setting/"WheelWidth", m
    float maximumWheelOffset = 0.0f;   // Setting/"MaximumWheelOffset": suspension travel, m
    float attack = 0.0f;               // += Setting/"Attack": damage dealt
    float camPosY = 2.3f;              // Setting/"CamPosY": camera height behind, m
    float camPosZ = 4.5f;              // Setting/"CamPosZ": camera distance behind, m
    float nitroCamPosY = 2.3f;         // Setting/"NitroCamPosY", m
    float nitroCamPosZ = 4.5f;         // Setting/"NitroCamPosZ", m
    float camAimY = 0.75f;             // Setting/"CamAimY": height of the aim point, m
    float reqVelocityMod = 0.0f;       // Setting/"ReqVelocityMod"
    float speedReducMod = 0.0f;        // Setting/"SpeedReducMod"
    float debrisFallOffSpeed = 20.0f;  // "CarDebris"/vehicle/"FallOffSpeed", m/s
    EntryList debrisList;              // "CarDebris"/vehicle/"Debris": part names
    EntryDict damageDebrisDict;        // "CarDamageDebris"/vehicle: "DamageDebris<stage>" lists
    float armor = 1.0f;                // Setting/"Armor"
    float armorInv = 1.0f;             // 1 / "Armor"
    float vehicleMaxSpeed = 0.0f;      // Setting/"MaxSpeed", m/s
    float vehicleMaxSpeedInv = 0.0f;   // 1 / "MaxSpeed", s/m
    float vehicleMaxNitroSpeed = 0.0f; // Setting/"MaxNitroSpeed", m/s
    float vehicleTurnGain = 0.0f;      // Setting/"TurnGain"
    float wheelRadius = 0.358f;        // m
    float currentSpeed = 0.0f;         // written by the driving model, m/s
    float currentSpeedPerc = 0.0f;     // share of the top speed, 0..1
    float nitroIntensity = 0.0f;       // current nitro strength
    float explosionRange = 10.0f;      // Setting/"ExplosionRange": wreck blast radius factor

    // Driving keys held (written by the input).
    bool forwardKey = false;
    bool backwardKey = false;
    bool leftKey = false;
    bool rightKey = false;
    bool driftKey = false;
    bool resetKey = false;
    bool detonateKey = false;
    bool actionKey = false;
    // Written by the driving model: the keys in the previous step.
    bool prevForwardKey = false;
    bool prevActionKey = false;

    // Sets the eight key flags; driftKey only when driftEnabled.
    void UpdateKeys(bool aForward, bool aBackward, bool aLeft, bool aRight, bool aDrift,
                    bool aReset, bool aDetonate, bool anAction);
    // Clears the eight key flags and prevForwardKey, prevActionKey.
    void ResetKeys();

private:
    void pReadSettings(const std::string& aCarName);
};
