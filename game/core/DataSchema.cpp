#include "game/core/DataSchema.h"

#include <set>

namespace {

using E = DicEntry;

std::string pKind(int aKind) {
    return DicEntry::KindName(static_cast<DicEntry::EntryType>(aKind));
}

// Checks anEntry (found at path, nullptr when missing) against aKey; returns
// the entry when present with the right kind and element kinds.
const DicEntry* pCheckEntry(std::vector<std::string>& aProblems, const std::string& path,
                            const DicEntry* entry, const SchemaKey& aKey) {
    if (entry == nullptr) {
        aProblems.push_back(path + ": missing");
        return nullptr;
    }
    if (entry->type != aKey.kind) {
        aProblems.push_back(path + ": expected " + pKind(aKey.kind) + ", found " +
                            pKind(entry->type));
        return nullptr;
    }
    bool elementsOk = true;
    if (aKey.elementKind != 0) {
        if (entry->type == E::LIST) {
            const EntryList& list = entry->l();
            for (std::size_t n = 0; n < list.size(); ++n) {
                if (list[n]->type != aKey.elementKind) {
                    aProblems.push_back(path + "/" + std::to_string(n) + ": expected " +
                                        pKind(aKey.elementKind) + ", found " +
                                        pKind(list[n]->type));
                    elementsOk = false;
                }
            }
        } else if (entry->type == E::DICT) {
            for (const auto& [k, v] : entry->d()) {
                if (v->type != aKey.elementKind) {
                    aProblems.push_back(path + "/" + k + ": expected " + pKind(aKey.elementKind) +
                                        ", found " + pKind(v->type));
                    elementsOk = false;
                }
            }
        }
    }
    return elementsOk ? entry : nullptr;
}

// Checks aDict[aKey.key], at aPath + "/" + key.
const DicEntry* pCheck(std::vector<std::string>& aProblems, const std::string& aPath,
                       const EntryDict& aDict, const SchemaKey& aKey) {
    const std::string path = aPath.empty() ? std::string(aKey.key) : aPath + "/" + aKey.key;
    return pCheckEntry(aProblems, path, aDict.find(aKey.key), aKey);
}

const EntryDict* pCheckDict(std::vector<std::string>& aProblems, const std::string& aPath,
                            const EntryDict& aDict, const char* aKey) {
    const DicEntry* entry = pCheck(aProblems, aPath, aDict, SchemaKey{aKey, E::DICT});
    return entry ? &entry->d() : nullptr;
}

void pCheckAll(std::vector<std::string>& aProblems, const std::string& aPath,
               const EntryDict& aDict, const std::vector<SchemaKey>& aKeys) {
    for (const SchemaKey& key : aKeys) {
        pCheck(aProblems, aPath, aDict, key);
    }
}

} // namespace

const std::vector<SchemaKey>& DataSchema::PlayerDataKeys() {
    static const std::vector<SchemaKey> keys{
        {"Scene", E::STRING},
        {"Track", E::INT},
        {"PlayerCar", E::STRING},
        {"Coins", E::INT},
        {"PlayerLevel", E::INT},
        {"XPWithinLevel", E::INT},
        {"HighScore", E::INT},
        {"MedalProgression", E::LIST, E::INT},
        {"ObtainedHiddenPackages", E::LIST, E::INT},
        {"UnlockedTriggers", E::LIST, E::STRING},
        {"UnlockedVehicles", E::LIST, E::STRING},
        {"UnlockedPimps", E::LIST, E::STRING},
        {"UnlockedGadgets", E::LIST, E::STRING},
        {"UnlockedUpgrades", E::LIST, E::STRING},
        {"UnlockedTraffic", E::LIST, E::STRING},
        {"BoughtVehicles", E::LIST, E::STRING},
        {"BoughtPimps", E::LIST, E::STRING},
        {"EquippedPimps", E::DICT, E::STRING},
        {"QueuedGadgets", E::DICT, E::INT},
        {"UpgradedLevels", E::DICT, E::INT},
        {"NewItemList", E::LIST, E::STRING},
        {"CurrentMissions", E::LIST, E::INT},
        {"NextSpecialCrate", E::INT},
        {"VersionNumber", E::STRING},
        {"LoadUserData", E::BOOL},
        {"SaveList", E::LIST, E::STRING},
        {"SFX", E::BOOL},
        {"Music", E::BOOL},
        {"HighDetails", E::BOOL},
        {"ClickLinks", E::BOOL},
        {"Debug", E::BOOL},
        {"Cheats", E::BOOL},
    };
    return keys;
}

const SchemaKey* DataSchema::FindPlayerDataKey(std::string_view aKey) {
    for (const SchemaKey& key : PlayerDataKeys()) {
        if (aKey == key.key) {
            return &key;
        }
    }
    return nullptr;
}

const std::vector<SchemaKey>& DataSchema::MiscKeys() {
    static const std::vector<SchemaKey> keys{{"CarFoV", E::FLOAT}};
    return keys;
}

const std::vector<SchemaKey>& DataSchema::CarKeys() {
    static const std::vector<SchemaKey> keys{
        {"Model", E::STRING}, {"Skin", E::INT}, {"Setting", E::STRING}};
    return keys;
}

const std::vector<SchemaKey>& DataSchema::CarSettingKeys() {
    static const std::vector<SchemaKey> keys{
        {"AudioType", E::STRING},
        {"ProjectorSize", E::FLOAT},
        {"DriftEnabled", E::BOOL},
        {"Drag", E::FLOAT},
        {"Grip", E::FLOAT},
        {"DriftGrip", E::FLOAT},
        {"AccelerationGain", E::FLOAT},
        {"DecelerationGain", E::FLOAT},
        {"MaxSpeed", E::FLOAT},
        {"MaxNitroSpeed", E::FLOAT},
        {"Strength", E::FLOAT},
        {"Damping", E::FLOAT},
        {"HoverOffset", E::FLOAT},
        {"Mass", E::FLOAT},
        {"AngularDrag", E::FLOAT},
        {"TurnGain", E::FLOAT},
        {"MaxWheelTurn", E::FLOAT},
        {"WheelWidth", E::FLOAT},
        {"MaximumWheelOffset", E::FLOAT},
        {"Armor", E::FLOAT},
        {"Attack", E::FLOAT},
        {"CamPosY", E::FLOAT},
        {"CamPosZ", E::FLOAT},
        {"NitroCamPosY", E::FLOAT},
        {"NitroCamPosZ", E::FLOAT},
        {"CamAimY", E::FLOAT},
        {"ExplosionRange", E::FLOAT},
        {"ReqVelocityMod", E::FLOAT},
        {"SpeedReducMod", E::FLOAT},
    };
    return keys;
}

const std::vector<SchemaKey>& DataSchema::CarDebrisKeys() {
    static const std::vector<SchemaKey> keys{{"FallOffSpeed", E::FLOAT},
                                             {"Debris", E::LIST, E::STRING}};
    return keys;
}

const std::vector<SchemaKey>& DataSchema::PimpKeys() {
    static const std::vector<SchemaKey> keys{
        {"Vehicle", E::STRING}, {"Skin", E::INT}, {"Cost", E::INT}};
    return keys;
}

std::vector<std::string> DataSchema::CheckGlobals(const EntryDict& aGlobals) {
    std::vector<std::string> problems;
    pCheckAll(problems, "", aGlobals, PlayerDataKeys());
    // RunConfiguration.Reset reads the Mustang's paint job.
    const DicEntry* pimps = aGlobals.find("EquippedPimps");
    if (pimps != nullptr && pimps->type == E::DICT && !pimps->d().contains("Mustang")) {
        problems.push_back("EquippedPimps/Mustang: missing");
    }
    // Every name of the save list must be a key of Globals (else every load discards the save).
    const DicEntry* saveList = aGlobals.find("SaveList");
    if (saveList != nullptr && saveList->type == E::LIST) {
        const EntryList& names = saveList->l();
        bool hasVersion = false;
        for (std::size_t n = 0; n < names.size(); ++n) {
            if (names[n]->type != E::STRING) {
                continue;
            }
            hasVersion = hasVersion || names[n]->s() == "VersionNumber";
            if (!aGlobals.contains(names[n]->s())) {
                problems.push_back("SaveList/" + std::to_string(n) + ": names " + names[n]->s() +
                                   ", which Globals lacks");
            }
        }
        if (!hasVersion) {
            problems.push_back("SaveList: does not name VersionNumber");
        }
    }
    return problems;
}

std::vector<std::string> DataSchema::CheckShared(const EntryDict& aShared) {
    std::vector<std::string> problems;
    if (const EntryDict* misc = pCheckDict(problems, "", aShared, "Misc")) {
        pCheckAll(problems, "Misc", *misc, MiscKeys());
    }
    const EntryDict* cars = pCheckDict(problems, "", aShared, "Car");
    const EntryDict* settings = nullptr;
    const EntryDict* debris = nullptr;
    const EntryDict* damageDebris = nullptr;
    if (cars != nullptr) {
        settings = pCheckDict(problems, "", aShared, "CarSetting");
        debris = pCheckDict(problems, "", aShared, "CarDebris");
        damageDebris = pCheckDict(problems, "", aShared, "CarDamageDebris");
        // Start-up creates CarData("Default", "Mustang").
        if (!cars->contains("Mustang")) {
            problems.push_back("Car/Mustang: missing");
        }
        std::set<std::string> settingsChecked;
        for (const auto& [vehicle, entry] : *cars) {
            const EntryDict* car = pCheckDict(problems, "Car", *cars, vehicle.c_str());
            if (car == nullptr) {
                continue;
            }
            pCheckAll(problems, "Car/" + vehicle, *car, CarKeys());
            const DicEntry* setting = car->find("Setting");
            if (settings != nullptr && setting != nullptr && setting->type == E::STRING &&
                settingsChecked.insert(setting->s()).second) {
                if (const EntryDict* s =
                        pCheckDict(problems, "CarSetting", *settings, setting->s().c_str())) {
                    pCheckAll(problems, "CarSetting/" + setting->s(), *s, CarSettingKeys());
                }
            }
            if (debris != nullptr) {
                if (const EntryDict* d =
                        pCheckDict(problems, "CarDebris", *debris, vehicle.c_str())) {
                    pCheckAll(problems, "CarDebris/" + vehicle, *d, CarDebrisKeys());
                }
            }
            if (damageDebris != nullptr) {
                pCheckDict(problems, "CarDamageDebris", *damageDebris, vehicle.c_str());
            }
        }
    }
    if (const EntryDict* pimps = pCheckDict(problems, "", aShared, "Pimps")) {
        for (const auto& [name, entry] : *pimps) {
            if (const EntryDict* pimp = pCheckDict(problems, "Pimps", *pimps, name.c_str())) {
                pCheckAll(problems, "Pimps/" + name, *pimp, PimpKeys());
            }
        }
    }
    return problems;
}

std::vector<std::string> DataSchema::Check(const EntryDict& aGlobals, const EntryDict& aShared) {
    std::vector<std::string> problems = CheckGlobals(aGlobals);
    std::vector<std::string> shared = CheckShared(aShared);
    problems.insert(problems.end(), shared.begin(), shared.end());

    const DicEntry* cars = aShared.find("Car");
    const DicEntry* playerCar = aGlobals.find("PlayerCar");
    if (cars != nullptr && cars->type == E::DICT && playerCar != nullptr &&
        playerCar->type == E::STRING && !cars->d().contains(playerCar->s())) {
        problems.push_back("PlayerCar: " + playerCar->s() + " is not a key of Car");
    }
    const DicEntry* pimps = aShared.find("Pimps");
    const DicEntry* equipped = aGlobals.find("EquippedPimps");
    if (pimps != nullptr && pimps->type == E::DICT && equipped != nullptr &&
        equipped->type == E::DICT) {
        for (const auto& [vehicle, pimpName] : equipped->d()) {
            if (pimpName->type != E::STRING) {
                continue;
            }
            const DicEntry* pimp = pimps->d().find(pimpName->s());
            if (pimp == nullptr) {
                problems.push_back("EquippedPimps/" + vehicle + ": " + pimpName->s() +
                                   " is not a key of Pimps");
                continue;
            }
            if (pimp->type != E::DICT) {
                continue;
            }
            const DicEntry* owner = pimp->d().find("Vehicle");
            if (owner != nullptr && owner->type == E::STRING && owner->s() != vehicle) {
                problems.push_back("EquippedPimps/" + vehicle + ": " + pimpName->s() +
                                   " is a paint job of " + owner->s());
            }
        }
    }
    return problems;
}

std::string DataSchema::KindProblem(const std::string& aPath, const DicEntry& anEntry,
                                    const SchemaKey& aKey) {
    std::vector<std::string> problems;
    pCheckEntry(problems, aPath, &anEntry, aKey);
    return problems.empty() ? std::string() : problems.front();
}
