/*
 * Builds a vehicle's settings record from the nested dictionaries in Data::Shared. Create
 * registers the record first and then fills it. The "Car" entry names the "CarSetting" entry that
 * holds the handling values, while debris is found by the vehicle name itself. Every settings key
 * goes through pLookup, so a gap in the data is reported with its full path. UpdateKeys and
 * ResetKeys later write the driving flags of the same record.
 */
#include "game/core/CarData.h"

#include "game/core/Data.h"
#include "game/core/GameError.h"

namespace {

// aPath serves only the error message. The result refers into aDict, so it must not outlive that
// entry.
const DicEntry& pLookup(const EntryDict& aDict, const std::string& aKey, const std::string& aPath) {
    const DicEntry* entry = aDict.find(aKey);
    if (entry == nullptr) {
        throw GameError("CarData: key " + aPath + " not found in Shared");
    }
    return *entry;
}

} // namespace

std::shared_ptr<CarData> CarData::Create(const std::string& aCarInstanceName,
                                         const std::string& aCarName) {
    // Passkey is private, so other code cannot build a record that skips registration, yet
    // make_shared can still call the public constructor.
    auto record = std::make_shared<CarData>(Passkey{});
    // Anyone still holding an earlier record of this name keeps the old one; only the map entry
    // changes.
    Data::vehicles[aCarInstanceName] = record;
    record->carName = aCarName;
    record->pReadSettings(aCarName);
    return record;
}

void CarData::pReadSettings(const std::string& aCarName) {
    const EntryDict& shared = Data::Shared;
    const EntryDict& car =
        pLookup(pLookup(shared, "Car", "Car").d(), aCarName, "Car/" + aCarName).d();
    const std::string carPath = "Car/" + aCarName + "/";
    // The indirection lets vehicles share handling: if two cars both name setting "A", both read
    // "CarSetting/A".
    const std::string& settingName = pLookup(car, "Setting", carPath + "Setting").s();
    const std::string settingPath = "CarSetting/" + settingName;
    const EntryDict& setting =
        pLookup(pLookup(shared, "CarSetting", "CarSetting").d(), settingName, settingPath).d();
    auto get = [&](const char* aKey) -> const DicEntry& {
        return pLookup(setting, aKey, settingPath + "/" + aKey);
    };

    modelName = pLookup(car, "Model", carPath + "Model").s();
    skin = pLookup(car, "Skin", carPath + "Skin").i();
    carType = get("AudioType").s();
    projectorSize = get("ProjectorSize").f();
    driftEnabled = get("DriftEnabled").b();
    vehicleDrag = get("Drag").f();
    vehicleGrip = get("Grip").f();
    vehicleDriftGrip = get("DriftGrip").f();
    accelerationGain = get("AccelerationGain").f();
    decelerationGain = get("DecelerationGain").f();
    vehicleMaxSpeed = get("MaxSpeed").f();
    // Kept as a reciprocal, so the top speed must be nonzero: 50 m/s gives 0.02.
    vehicleMaxSpeedInv = 1.0f / vehicleMaxSpeed;
    vehicleMaxNitroSpeed = get("MaxNitroSpeed").f();
    vehicleStrength = get("Strength").f();
    vehicleDamping = get("Damping").f();
    vehicleHoverOffset = get("HoverOffset").f();
    vehicleMass = get("Mass").f();
    vehicleAngularDrag = get("AngularDrag").f();
    vehicleTurnGain = get("TurnGain").f();
    vehicleMaxWheelTurn = get("MaxWheelTurn").f();
    wheelWidth = get("WheelWidth").f();
    maximumWheelOffset = get("MaximumWheelOffset").f();
    armor = get("Armor").f();
    armorInv = 1.0f / armor;
    // Adds to the field's initial 0, so on a new record the result equals the setting.
    attack += get("Attack").f();
    camPosY = get("CamPosY").f();
    camPosZ = get("CamPosZ").f();
    nitroCamPosY = get("NitroCamPosY").f();
    nitroCamPosZ = get("NitroCamPosZ").f();
    camAimY = get("CamAimY").f();
    explosionRange = get("ExplosionRange").f();
    reqVelocityMod = get("ReqVelocityMod").f();
    speedReducMod = get("SpeedReducMod").f();

    // Debris does not go through the setting name, so cars that share a setting still need their
    // own entries here and in "CarDamageDebris".
    const std::string debrisPath = "CarDebris/" + aCarName;
    const EntryDict& debris =
        pLookup(pLookup(shared, "CarDebris", "CarDebris").d(), aCarName, debrisPath).d();
    debrisFallOffSpeed = pLookup(debris, "FallOffSpeed", debrisPath + "/FallOffSpeed").f();
    debrisList = pLookup(debris, "Debris", debrisPath + "/Debris").l();
    // Only the vehicle's entry is looked up here; the lists inside it are not checked while
    // loading.
    damageDebrisDict = pLookup(pLookup(shared, "CarDamageDebris", "CarDamageDebris").d(), aCarName,
                               "CarDamageDebris/" + aCarName)
                           .d();
}

void CarData::UpdateKeys(bool aForward, bool aBackward, bool aLeft, bool aRight, bool aDrift,
                         bool aReset, bool aDetonate, bool anAction) {
    forwardKey = aForward;
    backwardKey = aBackward;
    leftKey = aLeft;
    rightKey = aRight;
    // Without drift the flag is left untouched rather than cleared, so it keeps its initial false
    // unless something else sets it.
    if (driftEnabled) {
        driftKey = aDrift;
    }
    resetKey = aReset;
    detonateKey = aDetonate;
    actionKey = anAction;
}

void CarData::ResetKeys() {
    forwardKey = backwardKey = leftKey = rightKey = false;
    driftKey = resetKey = detonateKey = actionKey = false;
    // Clears the previous step too, so a key held before the reset does not still count as held in
    // that step.
    prevForwardKey = prevActionKey = false;
}
