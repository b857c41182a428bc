/*
 * Compares the two parsed data trees with the keys, value kinds, list lengths and cross-references
 * the game relies on, and collects each mismatch as a text line that starts with its path instead
 * of stopping at the first. Check is the full pass: Globals alone, Shared alone, then the rules
 * that span both. The small helpers at the top report a problem and return null, or return an
 * entry whose kind is proven, so a non-null result is what permits reading it or going deeper.
 * Tables are visited by several checks, so repeated lines are filtered out before the list is
 * returned.
 */
#include "game/core/DataSchema.h"

#include "game/core/PlayerDataFields.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace {

using E = DicEntry;

// Schema keys carry kinds as plain integers, so the value is turned back into the enum to get its
// name.
std::string pKind(int aKind) {
    return DicEntry::KindName(static_cast<DicEntry::EntryType>(aKind));
}

// Checks anEntry (found at path, nullptr when missing) against aKey; returns
// the entry when present with the right kind and element kinds.
const DicEntry* pCheckEntry(std::vector<std::string>& aProblems, const std::string& path,
                            const DicEntry* entry, const SchemaKey& aKey) {
    // A missing entry gives one line and ends the check, because there is no kind to compare.
    if (entry == nullptr) {
        aProblems.push_back(path + ": missing");
        return nullptr;
    }
    // On a wrong kind the elements are not looked at: l() and d() below are meant only for a LIST
    // and a DICT.
    if (entry->type != aKey.kind) {
        aProblems.push_back(path + ": expected " + pKind(aKey.kind) + ", found " +
                            pKind(entry->type));
        return nullptr;
    }
    // Bad elements do not end the loop; each gets its own line, and the flag then turns the result
    // into null. A caller that receives a list from here can therefore read its elements as the
    // demanded kind without testing them.
    bool elementsOk = true;
    // An element kind of 0 means the contents are not checked, which suits dictionaries that hold
    // mixed values.
    if (aKey.elementKind != 0) {
        if (entry->type == E::LIST) {
            const EntryList& list = entry->l();
            for (std::size_t n = 0; n < list.size(); ++n) {
                if (list[n]->type != aKey.elementKind) {
                    // The element's index becomes the last part of the path, counted from 0: a bad
                    // second number in PickUps/Shield/Color is reported at PickUps/Shield/Color/1.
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
    // An empty path stands for the root of a tree, so a top-level key is reported as "Misc" and
    // not "/Misc".
    const std::string path = aPath.empty() ? std::string(aKey.key) : aPath + "/" + aKey.key;
    // find gives null for an absent key, and pCheckEntry turns that into the "missing" line.
    return pCheckEntry(aProblems, path, aDict.find(aKey.key), aKey);
}

// The step used to go down one level. Null means the problem is already in the list, so callers
// just skip the subtree, and one missing table does not produce a line for each key inside it.
const EntryDict* pCheckDict(std::vector<std::string>& aProblems, const std::string& aPath,
                            const EntryDict& aDict, const char* aKey) {
    const DicEntry* entry = pCheck(aProblems, aPath, aDict, SchemaKey{aKey, E::DICT});
    return entry ? &entry->d() : nullptr;
}

// Only gathers problems. Callers that go on to read a value must look it up again and test its
// kind, or call pCheck for that key.
void pCheckAll(std::vector<std::string>& aProblems, const std::string& aPath,
               const EntryDict& aDict, const std::vector<SchemaKey>& aKeys) {
    for (const SchemaKey& key : aKeys) {
        pCheck(aProblems, aPath, aDict, key);
    }
}

// What the player's vehicle reads at run start and from its pick-ups and gadgets.
void pCheckVehicleExtras(std::vector<std::string>& aProblems, const EntryDict& aShared) {
    if (const EntryDict* pickUps = pCheckDict(aProblems, "", aShared, "PickUps")) {
        if (const EntryDict* nitro = pCheckDict(aProblems, "PickUps", *pickUps, "InstantNitro")) {
            pCheck(aProblems, "PickUps/InstantNitro", *nitro, {"Duration", E::FLOAT});
        }
        // Both powers share the same three timings and a colour, so one loop covers them.
        for (const char* power : {"Shield", "QuadDamage"}) {
            if (const EntryDict* p = pCheckDict(aProblems, "PickUps", *pickUps, power)) {
                const std::string path = std::string("PickUps/") + power;
                pCheckAll(aProblems, path, *p,
                          {{"Duration", E::FLOAT},
                           {"StartBlink", E::FLOAT},
                           {"BlinkInterval", E::FLOAT}});
                const DicEntry* color = pCheck(aProblems, path, *p, {"Color", E::LIST, E::FLOAT});
                // A list holding something other than FLOAT came back as null, so its length is
                // not reported as well. An empty list passes the kind check and is caught here as
                // "found 0".
                if (color != nullptr && color->l().size() != 3) {
                    aProblems.push_back(path + "/Color: expected 3 numbers, found " +
                                        std::to_string(color->l().size()));
                }
            }
        }
        if (const EntryDict* det = pCheckDict(aProblems, "PickUps", *pickUps, "Detonator")) {
            pCheck(aProblems, "PickUps/Detonator", *det, {"DetonatorInc", E::FLOAT});
        }
    }
    if (const EntryDict* gadgets = pCheckDict(aProblems, "", aShared, "Gadgets")) {
        for (const char* gadget : {"FullForceNitro", "UltraDamage", "PulseBursts"}) {
            if (const EntryDict* g = pCheckDict(aProblems, "Gadgets", *gadgets, gadget)) {
                pCheck(aProblems, std::string("Gadgets/") + gadget, *g, {"Duration", E::FLOAT});
                // The string_view makes this a comparison of characters; two plain char pointers
                // would be compared by address.
                if (std::string_view(gadget) == "PulseBursts") {
                    pCheck(aProblems, "Gadgets/PulseBursts", *g, {"PulseInterval", E::FLOAT});
                }
            }
        }
        // This gadget may be absent. Once it is present it must be a dictionary with a FLOAT
        // Duration.
        if (gadgets->contains("SuperShield")) {
            if (const EntryDict* g = pCheckDict(aProblems, "Gadgets", *gadgets, "SuperShield")) {
                pCheck(aProblems, "Gadgets/SuperShield", *g, {"Duration", E::FLOAT});
            }
        }
    }
    // Every upgrade has its five prices and its five values; the vehicle looks up seven of them.
    if (const EntryDict* upgrades = pCheckDict(aProblems, "", aShared, "Upgrades")) {
        // Only presence is tested for these seven, since the loop after it examines the shape of
        // whatever entries the table has.
        for (const char* key : {"ArmorStrength", "Speed", "Handling", "NitroLength", "ShieldLength",
                                "QuadDamageLength", "AirControlStrength"}) {
            if (!upgrades->contains(key)) {
                aProblems.push_back(std::string("Upgrades/") + key + ": missing");
            }
        }
        // Walks the table itself rather than a fixed list, so an upgrade added to the data is held
        // to the same shape at once.
        for (const auto& [name, entry] : *upgrades) {
            if (const EntryDict* u = pCheckDict(aProblems, "Upgrades", *upgrades, name.c_str())) {
                for (int level = 1; level <= 5; ++level) {
                    // The names are kept in local strings because SchemaKey stores only a char
                    // pointer; the text has to outlive the pCheck call. Level 1 looks for Upgrade1
                    // and Cost1, level 5 for Upgrade5 and Cost5.
                    const std::string value = "Upgrade" + std::to_string(level);
                    const std::string cost = "Cost" + std::to_string(level);
                    // Values are FLOAT and prices INT, so a price written as a fraction is
                    // reported.
                    pCheck(aProblems, "Upgrades/" + name, *u, {value.c_str(), E::FLOAT});
                    pCheck(aProblems, "Upgrades/" + name, *u, {cost.c_str(), E::INT});
                }
            }
        }
    }
    // The damage stages shed the parts listed for them.
    const DicEntry* cars = aShared.find("Car");
    const DicEntry* all = aShared.find("CarDamageDebris");
    if (cars != nullptr && cars->type == E::DICT && all != nullptr && all->type == E::DICT) {
        for (const auto& [vehicle, car] : cars->d()) {
            const DicEntry* debris = all->d().find(vehicle);
            // Skipped silently because CheckShared already asks for a dictionary for each vehicle
            // in this table.
            if (debris == nullptr || debris->type != E::DICT) {
                continue;
            }
            pCheckAll(aProblems, "CarDamageDebris/" + vehicle, debris->d(),
                      {{"DamageDebris1", E::LIST, E::STRING},
                       {"DamageDebris2", E::LIST, E::STRING},
                       {"DamageDebris3", E::LIST, E::STRING}});
        }
    }
}

// The race's tables: the run clock and phases, gadgets, upgrades, pick-ups,
// secret crates and the lighting of each track.
void pCheckRaceTables(std::vector<std::string>& aProblems, const EntryDict& aShared) {
    // The Misc keys needed by the race. Other Misc keys are listed in MiscKeys, pCheckWorldProps
    // and pCheckTraffic, so look there too before adding one.
    static const std::vector<SchemaKey> kMisc{
        {"StartTimeDetonator", E::INT},    {"CrashTimeDuration", E::FLOAT},
        {"CrashTimeSlowMotion", E::FLOAT}, {"PlayOutDuration", E::FLOAT},
        {"AirTimeSlowMotion", E::FLOAT},   {"MusicVolume", E::FLOAT},
        {"MusicPauseVolume", E::FLOAT},    {"ReqBonusSpeedTime", E::FLOAT},
        {"ReqBonusJumpheight", E::FLOAT},  {"ReqBonusJumpdistance", E::FLOAT},
        {"NumCoinSets", E::INT},
    };
    // CheckShared reports a missing or mistyped Misc before it calls this function, so here the
    // table is simply skipped.
    const DicEntry* miscEntry = aShared.find("Misc");
    if (const EntryDict* misc =
            miscEntry != nullptr && miscEntry->type == E::DICT ? &miscEntry->d() : nullptr) {
        pCheckAll(aProblems, "Misc", *misc, kMisc);
        // Only the vehicle count of each chain size is checked here; its Score belongs to
        // pCheckWorldProps.
        for (const char* chain :
             {"ChainReactionSmall", "ChainReactionMedium", "ChainReactionBig"}) {
            if (const EntryDict* c = pCheckDict(aProblems, "Misc", *misc, chain)) {
                pCheck(aProblems, std::string("Misc/") + chain, *c,
                       SchemaKey{"MinVehicles", E::INT});
            }
        }
        // pCheckAll hands no entries back, so the value is looked up again. The kind is tested
        // before i() is called, and the accepted range includes both ends: 1 and 9 pass, 0 and 10
        // are reported.
        const DicEntry* sets = misc->find("NumCoinSets");
        if (sets != nullptr && sets->type == E::INT && (sets->i() < 1 || sets->i() > 9)) {
            aProblems.push_back("Misc/NumCoinSets: must be 1 to 9 (the set is one digit of a "
                                "marker name), found " +
                                std::to_string(sets->i()));
        }
    }
    // pCheckVehicleExtras asks for this table too. If it is missing, both add the same line and
    // CheckShared keeps one.
    if (const EntryDict* gadgets = pCheckDict(aProblems, "", aShared, "Gadgets")) {
        if (const EntryDict* g = pCheckDict(aProblems, "Gadgets", *gadgets, "TimerFreeze")) {
            pCheck(aProblems, "Gadgets/TimerFreeze", *g, SchemaKey{"Duration", E::FLOAT});
        }
        if (const EntryDict* g = pCheckDict(aProblems, "Gadgets", *gadgets, "CoinMagnet")) {
            pCheckAll(aProblems, "Gadgets/CoinMagnet", *g,
                      {{"PullInRange", E::FLOAT}, {"PullForce", E::FLOAT}});
        }
    }
    if (const EntryDict* upgrades = pCheckDict(aProblems, "", aShared, "Upgrades")) {
        // These two are not among the seven names in pCheckVehicleExtras, so their presence is
        // demanded here through pCheckDict.
        for (const char* upgrade : {"CoinMagnetRadius", "TimerUpgrade"}) {
            if (const EntryDict* u = pCheckDict(aProblems, "Upgrades", *upgrades, upgrade)) {
                for (int level = 1; level <= 5; ++level) {
                    const std::string key = "Upgrade" + std::to_string(level);
                    pCheck(aProblems, std::string("Upgrades/") + upgrade, *u,
                           SchemaKey{key.c_str(), E::FLOAT});
                }
            }
        }
    }
    if (const EntryDict* pickUps = pCheckDict(aProblems, "", aShared, "PickUps")) {
        if (const EntryDict* p = pCheckDict(aProblems, "PickUps", *pickUps, "TimeBonus")) {
            pCheck(aProblems, "PickUps/TimeBonus", *p, SchemaKey{"Time", E::INT});
        }
        if (const EntryDict* p = pCheckDict(aProblems, "PickUps", *pickUps, "InstantExplosion")) {
            pCheck(aProblems, "PickUps/InstantExplosion", *p, SchemaKey{"Range", E::FLOAT});
        }
    }
    if (const EntryDict* crates = pCheckDict(aProblems, "", aShared, "SecretCrate")) {
        // Numbered from 1 with no gaps: the count of entries caps the next crate.
        for (size_t n = 1; n <= crates->size(); ++n) {
            const std::string key = "SecretCrate" + std::to_string(n);
            pCheck(aProblems, "SecretCrate", *crates, SchemaKey{key.c_str(), E::STRING});
        }
    }
    if (const EntryDict* tracks = pCheckDict(aProblems, "", aShared, "TrackSettings")) {
        // The loop supplies the name, and pCheckDict looks it up again to test the kind and build
        // the path. A track that is not a dictionary is reported and the rest go on.
        for (const auto& [name, entry] : *tracks) {
            const EntryDict* t = pCheckDict(aProblems, "TrackSettings", *tracks, name.c_str());
            if (t == nullptr) {
                continue;
            }
            const std::string path = "TrackSettings/" + name;
            // Both lists are required for each track and hold exactly three numbers; the keys SC,
            // SI and SD further down are checked only when present.
            for (const char* colour : {"AL", "FC"}) {
                const DicEntry* c =
                    pCheck(aProblems, path, *t, SchemaKey{colour, E::LIST, E::FLOAT});
                if (c != nullptr && c->l().size() != 3) {
                    aProblems.push_back(path + "/" + colour + ": expected 3 numbers, found " +
                                        std::to_string(c->l().size()));
                }
            }
            pCheckAll(aProblems, path, *t,
                      {{"FSD", E::FLOAT}, {"FED", E::FLOAT}, {"FD", E::FLOAT}});
            // A night or dusk track may set the sun's colour and strength.
            if (t->contains("SC")) {
                const DicEntry* c = pCheck(aProblems, path, *t, SchemaKey{"SC", E::LIST, E::FLOAT});
                if (c != nullptr && c->l().size() != 3) {
                    aProblems.push_back(path + "/SC: expected 3 numbers, found " +
                                        std::to_string(c->l().size()));
                }
            }
            if (t->contains("SI")) {
                pCheck(aProblems, path, *t, SchemaKey{"SI", E::FLOAT});
            }
            // ... and its direction: angle down from the horizon and heading.
            if (t->contains("SD")) {
                const DicEntry* d = pCheck(aProblems, path, *t, SchemaKey{"SD", E::LIST, E::FLOAT});
                // Two numbers here, unlike the three of the lists above.
                if (d != nullptr && d->l().size() != 2) {
                    aProblems.push_back(path + "/SD: expected 2 numbers, found " +
                                        std::to_string(d->l().size()));
                }
            }
        }
    }
}

// What the race reads across the two files: the track's lighting and the
// upgrade levels of the magnet and the timer.
void pCheckRaceAcross(std::vector<std::string>& aProblems, const EntryDict& aGlobals,
                      const EntryDict& aShared) {
    // Needs both trees, so it runs from Check and not from CheckShared. A Track of 2 requires the
    // key Track2 in TrackSettings. If either side is absent or of another kind, the comparison is
    // skipped.
    const DicEntry* track = aGlobals.find("Track");
    const DicEntry* tracks = aShared.find("TrackSettings");
    if (track != nullptr && track->type == E::INT && tracks != nullptr && tracks->type == E::DICT &&
        !tracks->d().contains("Track" + std::to_string(track->i()))) {
        aProblems.push_back("Track: TrackSettings has no Track" + std::to_string(track->i()));
    }
    const DicEntry* levels = aGlobals.find("UpgradedLevels");
    if (levels != nullptr && levels->type == E::DICT) {
        // Only the presence of the two keys is tested; the level numbers are not compared with the
        // five upgrade steps.
        for (const char* upgrade : {"CoinMagnetRadius", "TimerUpgrade"}) {
            if (!levels->d().contains(upgrade)) {
                aProblems.push_back(std::string("UpgradedLevels/") + upgrade + ": missing");
            }
        }
    }
}

// What the score keeping, the props and the collapsing buildings read: points,
// the chain window, every prop type, the buildings' timed effects and the
// trail and shatter settings those effects name.
void pCheckWorldProps(std::vector<std::string>& aProblems, const EntryDict& aShared) {
    const DicEntry* miscEntry = aShared.find("Misc");
    if (miscEntry != nullptr && miscEntry->type == E::DICT) {
        const EntryDict& misc = miscEntry->d();
        pCheckAll(aProblems, "Misc", misc,
                  {{"BonusSpeed", E::INT},
                   {"BonusJumpheight", E::INT},
                   {"BonusJumpdistance", E::INT},
                   {"ChainReactionTimeLeft", E::FLOAT}});
        // A chain that is absent is passed over here because pCheckRaceTables already demands the
        // three dictionaries.
        for (const char* chain :
             {"ChainReactionSmall", "ChainReactionMedium", "ChainReactionBig"}) {
            const DicEntry* c = misc.find(chain);
            if (c != nullptr && c->type == E::DICT) {
                pCheck(aProblems, std::string("Misc/") + chain, c->d(), SchemaKey{"Score", E::INT});
            }
        }
    }
    const DicEntry* pickUps = aShared.find("PickUps");
    if (pickUps != nullptr && pickUps->type == E::DICT) {
        for (const char* cash : {"CashBonusSmall", "CashBonusBig"}) {
            // PickUps itself was looked up silently, since other checks report it, but the two
            // cash entries are demanded here and give a line when missing.
            if (const EntryDict* c = pCheckDict(aProblems, "PickUps", pickUps->d(), cash)) {
                pCheck(aProblems, std::string("PickUps/") + cash, *c, SchemaKey{"Score", E::INT});
            }
        }
    }
    if (const EntryDict* props = pCheckDict(aProblems, "", aShared, "Destructible")) {
        // Prop types are taken from the data, so any name is accepted as long as its entry has the
        // full set of keys.
        for (const auto& [type, entry] : *props) {
            const EntryDict* prop = pCheckDict(aProblems, "Destructible", *props, type.c_str());
            if (prop == nullptr) {
                continue;
            }
            const std::string path = "Destructible/" + type;
            pCheckAll(aProblems, path, *prop,
                      {{"ReqVelocity", E::FLOAT},
                       {"SpeedReduc", E::FLOAT},
                       {"PartSys", E::STRING},
                       {"Sound", E::STRING},
                       {"Score", E::INT}});
            const DicEntry* offset =
                pCheck(aProblems, path, *prop, SchemaKey{"PartSysOffset", E::LIST, E::FLOAT});
            // Reached with a non-null offset only when its elements are FLOAT, which leaves the
            // length as the one thing to test.
            if (offset != nullptr && offset->l().size() != 3) {
                aProblems.push_back(path + "/PartSysOffset: expected 3 numbers, found " +
                                    std::to_string(offset->l().size()));
            }
            // Optional, but a value of another kind than BOOL is reported.
            if (prop->contains("InstantDestroy")) {
                pCheck(aProblems, path, *prop, SchemaKey{"InstantDestroy", E::BOOL});
            }
        }
    }
    // Stays null when the table is absent, which is allowed, or of the wrong kind. The effect
    // checks below read null as "no trail names exist", so an effect that names one is then
    // reported.
    const EntryDict* trails = nullptr;
    if (aShared.contains("DebrisTrail")) {
        trails = pCheckDict(aProblems, "", aShared, "DebrisTrail");
        // The conditional yields a copy of the table, or an empty one when pCheckDict failed, and
        // the range-for keeps that copy alive. With the empty one the body does not run, so trails
        // is not dereferenced while null.
        for (const auto& [key, entry] : trails ? *trails : EntryDict()) {
            if (const EntryDict* t = pCheckDict(aProblems, "DebrisTrail", *trails, key.c_str())) {
                pCheckAll(
                    aProblems, "DebrisTrail/" + key, *t,
                    {{"ParticleSystem", E::STRING}, {"Scale", E::FLOAT}, {"Duration", E::FLOAT}});
            }
        }
    }
    // Handled like trails: null is fine as long as no effect names an entry of this table.
    const EntryDict* debris = nullptr;
    if (aShared.contains("BuildingDebris")) {
        debris = pCheckDict(aProblems, "", aShared, "BuildingDebris");
        for (const auto& [key, entry] : debris ? *debris : EntryDict()) {
            if (const EntryDict* b =
                    pCheckDict(aProblems, "BuildingDebris", *debris, key.c_str())) {
                pCheckAll(
                    aProblems, "BuildingDebris/" + key, *b,
                    {{"Pieces", E::FLOAT}, {"Prefab", E::STRING}, {"ParticleSystem", E::STRING}});
            }
        }
    }
    static const char* const kBuildings[] = {"OfficeBuilding", "CarDealer", "Crane",
                                             "Bridge",         "Warehouse", "Kiosk",
                                             "PoliceHangar",   "Parking",   "WaterTower"};
    for (const char* name : kBuildings) {
        const DicEntry* buildingEntry = aShared.find(name);
        // An entry of the wrong kind is also skipped here; CheckShared reports it when it checks
        // the camera offsets of the same nine buildings.
        if (buildingEntry == nullptr || buildingEntry->type != E::DICT) {
            continue; // a building without an entry is never built
        }
        const EntryDict& building = buildingEntry->d();
        pCheckAll(aProblems, name, building, {{"MainSound", E::STRING}, {"Score", E::INT}});
        for (const auto& [key, entry] : building) {
            // Effects are recognised by "Effect" appearing anywhere in the key, so a building key
            // with that word in it must be an effect dictionary. Other keys, such as
            // CameraOffSets, are passed over.
            if (key.find("Effect") == std::string::npos) {
                continue;
            }
            const EntryDict* effect = pCheckDict(aProblems, name, building, key.c_str());
            if (effect == nullptr) {
                continue;
            }
            const std::string path = std::string(name) + "/" + key;
            // The five keys are required even when an effect has no trail: DebrisTrail then holds
            // the string "None".
            pCheckAll(aProblems, path, *effect,
                      {{"Name", E::STRING},
                       {"Sound", E::STRING},
                       {"ParticleSystem", E::STRING},
                       {"DebrisTrail", E::STRING},
                       {"Force", E::INT}});
            // Time may take two forms, a FLOAT or a LIST of two FLOAT values, which a single
            // SchemaKey cannot express, so the kind is branched on by hand.
            const DicEntry* time = effect->find("Time");
            if (time == nullptr) {
                aProblems.push_back(path + "/Time: missing");
            } else if (time->type == E::LIST) {
                // The length is tested apart from the elements, so a list of three values with one
                // of the wrong kind gives two lines: one for the element and one for "expected 2
                // numbers, found 3".
                pCheck(aProblems, path, *effect, SchemaKey{"Time", E::LIST, E::FLOAT});
                if (time->l().size() != 2) {
                    aProblems.push_back(path + "/Time: expected 2 numbers, found " +
                                        std::to_string(time->l().size()));
                }
            } else if (time->type != E::FLOAT) {
                aProblems.push_back(path + "/Time: expected FLOAT or LIST, found " +
                                    pKind(time->type));
            }
            if (effect->contains("Saturation")) {
                pCheck(aProblems, path, *effect, SchemaKey{"Saturation", E::FLOAT});
            }
            // The lookup is repeated with its own kind test because pCheckAll does not say whether
            // DebrisTrail was a STRING. "None" needs no entry in the table.
            const DicEntry* trail = effect->find("DebrisTrail");
            if (trail != nullptr && trail->type == E::STRING && trail->s() != "None" &&
                (trails == nullptr || !trails->contains(trail->s()))) {
                aProblems.push_back(path + "/DebrisTrail: " + trail->s() +
                                    " is not a key of DebrisTrail");
            }
            // Unlike DebrisTrail this key may be left out, so it has no "None" form: a value that
            // is present must name an entry of BuildingDebris.
            if (effect->contains("BuildingDebris")) {
                const DicEntry* shatter =
                    pCheck(aProblems, path, *effect, SchemaKey{"BuildingDebris", E::STRING});
                if (shatter != nullptr && (debris == nullptr || !debris->contains(shatter->s()))) {
                    aProblems.push_back(path + "/BuildingDebris: " + shatter->s() +
                                        " is not a key of BuildingDebris");
                }
            }
        }
    }
}

// What the traffic reads: every type's settings, the layouts "TrafficSetting" +
// k with their lanes, gaps, trigger lines and light lanes, and the burst fade.
void pCheckTraffic(std::vector<std::string>& aProblems, const EntryDict& aShared) {
    const DicEntry* miscEntry = aShared.find("Misc");
    if (miscEntry != nullptr && miscEntry->type == E::DICT) {
        pCheck(aProblems, "Misc", miscEntry->d(), SchemaKey{"ParticleSysDestroyTime", E::FLOAT});
    }
    // Kept for the lane checks at the end of this function, where null means that vehicle names
    // cannot be compared with anything.
    const EntryDict* types = pCheckDict(aProblems, "", aShared, "Traffic");
    for (const auto& [type, entry] : types ? *types : EntryDict()) {
        if (const EntryDict* t = pCheckDict(aProblems, "Traffic", *types, type.c_str())) {
            pCheckAll(aProblems, "Traffic/" + type, *t,
                      {{"Spacing", E::FLOAT},
                       {"Mass", E::INT},
                       {"HornSound", E::STRING},
                       {"LoopSound", E::INT},
                       {"SpawnCoins", E::INT},
                       {"SpawnCoinRadius", E::FLOAT},
                       {"Score", E::INT}});
        }
    }
    // Layouts are counted from 1 up to the first missing number.
    int count = 0;
    // With layouts 1, 2 and 4 present, count stops at 2.
    while (aShared.contains("TrafficSetting" + std::to_string(count + 1))) {
        ++count;
    }
    if (count == 0) {
        aProblems.push_back("TrafficSetting1: missing (a track needs at least one traffic layout)");
    }
    for (const auto& [key, entry] : aShared) {
        // 14 is the length of "TrafficSetting". Requiring at least one more character, and only
        // digits, keeps std::stoi from being called on text it cannot convert. For layouts 1, 2
        // and 4 this reports TrafficSetting4, because TrafficSetting3 is missing.
        if (key.rfind("TrafficSetting", 0) == 0 && key.size() > 14 &&
            std::all_of(key.begin() + 14, key.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            std::stoi(key.substr(14)) > count) {
            aProblems.push_back(key + ": never used, TrafficSetting" + std::to_string(count + 1) +
                                " is missing");
        }
    }
    // Accepts the two bridge lanes by full name, or exactly seven characters: "Lane_", one of S,
    // E, N, W, and a digit from 1 to 8. Lane_S3 passes, while Lane_S9 and Lane_S10 fail. The size
    // test comes first so that indexes 5 and 6 exist.
    auto isLane = [](const std::string& aKey) {
        if (aKey == "BridgeLane_E1" || aKey == "BridgeLane_W1") {
            return true;
        }
        return aKey.size() == 7 && aKey.rfind("Lane_", 0) == 0 &&
               std::string_view("SENW").find(aKey[5]) != std::string_view::npos && aKey[6] >= '1' &&
               aKey[6] <= '8';
    };
    // Every track after the first draws from its own layouts, Track<n>TrafficSetting<k>.
    std::vector<std::string> layouts;
    for (int k = 1; k <= count; ++k) {
        layouts.push_back("TrafficSetting" + std::to_string(k));
    }
    if (const DicEntry* tracks = aShared.find("TrackSettings"); tracks && tracks->type == E::DICT) {
        // Tracks are followed upwards from Track2 until a number is missing, so the loop ends at
        // the first gap. Track1 uses the layouts without a prefix, already in the list.
        for (int n = 2; tracks->d().contains("Track" + std::to_string(n)); ++n) {
            const std::string prefix = "Track" + std::to_string(n) + "TrafficSetting";
            // For Track2 this demands Track2TrafficSetting1. The missing key is reported, and the
            // loop after it then adds nothing for that track.
            if (!aShared.contains(prefix + "1")) {
                aProblems.push_back(prefix +
                                    "1: missing (a track needs at least one traffic layout)");
            }
            for (int k = 1; aShared.contains(prefix + std::to_string(k)); ++k) {
                layouts.push_back(prefix + std::to_string(k));
            }
        }
    }
    // From here on the layouts of the first track and those of later tracks get the same checks,
    // with the layout's name as the root of the path.
    for (const std::string& name : layouts) {
        const EntryDict* layout = pCheckDict(aProblems, "", aShared, name.c_str());
        if (layout == nullptr) {
            continue;
        }
        // The lanes that get moving. The two bridge lanes belong to the set from the start, so
        // they need a Speed even if no traffic light lists them; the light's lanes are added next,
        // before the lane loop reads the set.
        std::set<std::string> started{"BridgeLane_E1", "BridgeLane_W1"};
        if (const EntryDict* light = pCheckDict(aProblems, name, *layout, "TrafficLight")) {
            if (const DicEntry* lanes = pCheck(aProblems, name + "/TrafficLight", *light,
                                               SchemaKey{"Lanes", E::LIST, E::STRING})) {
                for (const DicEntryPtr& lane : lanes->l()) {
                    started.insert(lane->s());
                    // A light may name only lanes of its own layout. The name has been added to
                    // the set anyway, which does no harm, as the set is only asked about keys the
                    // layout has.
                    if (!layout->contains(lane->s())) {
                        aProblems.push_back(name + "/TrafficLight/Lanes: " + lane->s() +
                                            " is not a lane of this layout");
                    }
                }
            }
        }
        if (const EntryDict* trigger = pCheckDict(aProblems, name, *layout, "TrafficTrigger")) {
            // A second look at the same entry, now with the element kind. Asking for both at once
            // would return null for one bad number and skip the Mustang test below.
            pCheckEntry(aProblems, name + "/TrafficTrigger", layout->find("TrafficTrigger"),
                        SchemaKey{"TrafficTrigger", E::DICT, E::FLOAT});
            if (!trigger->contains("Mustang")) {
                aProblems.push_back(name + "/TrafficTrigger/Mustang: missing");
            }
        }
        for (const auto& [key, entry] : *layout) {
            // Matches "Lane_" anywhere in the key, which takes in the BridgeLane names and also
            // misnumbered lanes such as Lane_S9, so those are reported by isLane and not ignored.
            if (key.find("Lane_") == std::string::npos) {
                continue;
            }
            const std::string path = name + "/" + key;
            // A bad lane name does not end the check of that lane; its contents are still
            // examined, so both kinds of mistake show in one run.
            if (!isLane(key)) {
                aProblems.push_back(path + ": not a lane of the track (Lane_ + S, E, N or W + 1 "
                                           "to 8, BridgeLane_E1 or BridgeLane_W1)");
            }
            const EntryDict* lane = pCheckDict(aProblems, name, *layout, key.c_str());
            if (lane == nullptr) {
                continue;
            }
            const DicEntry* cars =
                pCheck(aProblems, path, *lane, SchemaKey{"Cars", E::LIST, E::STRING});
            const bool moving = started.count(key) > 0;
            // Speed and at least one car are demanded only of lanes that are started. A lane
            // outside the set may have an empty Cars list and no Speed.
            if (moving) {
                pCheck(aProblems, path, *lane, SchemaKey{"Speed", E::FLOAT});
                if (cars != nullptr && cars->l().empty()) {
                    aProblems.push_back(path + "/Cars: empty, but the lane is started");
                }
            }
            // The null test sits in the loop condition, so a missing or mistyped Cars list gives
            // no passes.
            for (std::size_t n = 0; cars != nullptr && n < cars->l().size(); ++n) {
                const std::string& car = cars->l()[n]->s();
                // Any name containing "Space" is read as a gap, not a vehicle. What follows the
                // first five characters must be a whole number with an optional minus sign, and a
                // Traffic type with that word in its name would be refused here.
                if (car.find("Space") != std::string::npos) {
                    const std::string number = car.size() > 5 ? car.substr(5) : std::string();
                    const std::size_t digits = number.rfind('-', 0) == 0 ? 1 : 0;
                    // The comparison catches a number without digits: "Space" leaves 0 characters
                    // against 0, and "Space-" leaves 1 against 1, so both are reported. "Space12"
                    // and "Space-3" have at least one digit left and go on to the digit test.
                    if (number.size() <= digits ||
                        !std::all_of(number.begin() + static_cast<std::ptrdiff_t>(digits),
                                     number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                        aProblems.push_back(path + "/Cars/" + std::to_string(n) + ": " + car +
                                            " is not Space followed by a whole number");
                    }
                } else if (types != nullptr && !types->contains(car)) {
                    // Reached only when the Traffic table was read; without it each car would add
                    // a line on top of the one for the table.
                    aProblems.push_back(path + "/Cars/" + std::to_string(n) + ": " + car +
                                        " is not a key of Traffic");
                }
            }
        }
    }
}

// Every unlocked traffic kind needs its settings.
void pCheckTrafficAcross(std::vector<std::string>& aProblems, const EntryDict& aGlobals,
                         const EntryDict& aShared) {
    const DicEntry* unlocked = aGlobals.find("UnlockedTraffic");
    const DicEntry* types = aShared.find("Traffic");
    // Returns quietly when either side is absent or of the wrong kind, because there is nothing to
    // compare.
    if (unlocked == nullptr || unlocked->type != E::LIST || types == nullptr ||
        types->type != E::DICT) {
        return;
    }
    for (const DicEntryPtr& kind : unlocked->l()) {
        // The kind is tested first, so s() is called only on strings; elements of another kind add
        // no line here.
        if (kind->type == E::STRING && !types->d().contains(kind->s())) {
            aProblems.push_back("UnlockedTraffic: " + kind->s() + " is not a key of Traffic");
        }
    }
}

// The progression tables: missions, levels, medal thresholds and every reward
// string they and the secret crates hold (a bad one would only stop a race finish).
std::string pRewardProblem(const std::string& aReward, const EntryDict& aShared) {
    // The text is split at its first and last underscore. Unlock_Vehicle_Mustang has them at 6 and
    // 14, which gives Unlock, Vehicle and Mustang. An empty result from this function means that
    // the reward passed.
    const std::size_t first = aReward.find('_');
    const std::size_t last = aReward.rfind('_');
    // With a single underscore both searches find the same place, so Give_Coins is refused for
    // having no item.
    if (first == std::string::npos || last == first) {
        return aReward + ": not Type_Category_Item";
    }
    const std::string type = aReward.substr(0, first);
    // Extra underscores end up in the category: Unlock_Vehicle_A_B gives the category Vehicle_A
    // and is reported as unknown. Item names in rewards therefore cannot contain an underscore.
    const std::string category = aReward.substr(first + 1, last - first - 1);
    const std::string item = aReward.substr(last + 1);
    // True when the item is a key of the given Shared table. A table that is missing or of the
    // wrong kind counts as not having it, so the rewards that point there are reported too.
    auto has = [&](const char* aTable) {
        const DicEntry* table = aShared.find(aTable);
        return table != nullptr && table->type == E::DICT && table->d().contains(item);
    };
    if (type == "OneRun") {
        if (category == "Vehicle") {
            return has("Car") ? "" : aReward + ": " + item + " is not a key of Car";
        }
        if (category == "Pimp") {
            return has("Pimps") ? "" : aReward + ": " + item + " is not a key of Pimps";
        }
        return aReward + ": OneRun lends only a Vehicle or a Pimp";
    }
    if (type == "Give") {
        // For coins the item is not a number but a key of Misc.
        if (category == "Coins") {
            return has("Misc") ? "" : aReward + ": " + item + " is not a key of Misc";
        }
        if (category == "Gadget") {
            return has("Gadgets") ? "" : aReward + ": " + item + " is not a key of Gadgets";
        }
        return aReward + ": Give hands out only Coins or a Gadget";
    }
    if (type != "Unlock") {
        return aReward + ": unknown type " + type;
    }
    // Maps an unlock category to the table that must hold its item. Trigger and Track follow other
    // rules and are handled after the loop.
    static const std::pair<const char*, const char*> kTables[] = {{"Vehicle", "Car"},
                                                                  {"Pimp", "Pimps"},
                                                                  {"Gadget", "Gadgets"},
                                                                  {"Upgrade", "Upgrades"},
                                                                  {"Traffic", "Traffic"}};
    for (const auto& [name, table] : kTables) {
        if (category == name) {
            return has(table) ? "" : aReward + ": " + item + " is not a key of " + table;
        }
    }
    if (category == "Trigger") {
        // A trigger is tested only as a top-level key of Shared, since buildings are stored there
        // and not in a table of their own.
        return aShared.contains(item) ? "" : aReward + ": " + item + " is not a building";
    }
    if (category == "Track") {
        // Track2 passes and plain Track does not, because at least one digit must follow the five
        // letters. The number is not looked up in TrackSettings.
        const bool numbered =
            item.size() > 5 && item.rfind("Track", 0) == 0 &&
            std::all_of(item.begin() + 5, item.end(), [](char c) { return c >= '0' && c <= '9'; });
        return numbered ? "" : aReward + ": a track is Track followed by its number";
    }
    return aReward + ": unknown category " + category;
}

void pCheckRewards(std::vector<std::string>& aProblems, const std::string& aPath,
                   const DicEntry* aList, const EntryDict& aShared) {
    // Takes the result of pCheck directly. Null means that the list was already reported, and
    // non-null means that its elements are strings, so s() needs no test here.
    if (aList == nullptr) {
        return;
    }
    for (const DicEntryPtr& reward : aList->l()) {
        if (std::string problem = pRewardProblem(reward->s(), aShared); !problem.empty()) {
            aProblems.push_back(aPath + ": " + problem);
        }
    }
}

void pCheckProgression(std::vector<std::string>& aProblems, const EntryDict& aShared) {
    // One row for each mission table: its name, the prefix of its numbered keys, the goal it must
    // have, and the list of objects that count towards it. The null key in the first row marks a
    // table without such a list, and the loop tests it before using the key.
    static const struct {
        const char* table;
        const char* prefix;
        SchemaKey goal;
        SchemaKey objects;
    } kKinds[] = {
        {"ScoreMissions", "ScoreMission_", {"Score", E::INT}, {nullptr, E::LIST}},
        {"WreckMissions", "WreckMission_", {"Amount", E::INT}, {"WreckObject", E::LIST, E::STRING}},
        {"MiscMissions", "MiscMission_", {"Amount", E::INT}, {"CollectObject", E::LIST, E::STRING}},
    };
    for (const auto& kind : kKinds) {
        const EntryDict* table = pCheckDict(aProblems, "", aShared, kind.table);
        if (table == nullptr) {
            continue;
        }
        // An empty table would pass the numbered loop unnoticed, because that loop would not run
        // at all.
        if (table->empty()) {
            aProblems.push_back(std::string(kind.table) + ": needs at least one mission");
        }
        // Numbered from 1 with no gaps: the count of entries is the last number.
        for (std::size_t n = 1; n <= table->size(); ++n) {
            const std::string key = kind.prefix + std::to_string(n);
            const EntryDict* mission = pCheckDict(aProblems, kind.table, *table, key.c_str());
            if (mission == nullptr) {
                continue;
            }
            const std::string path = std::string(kind.table) + "/" + key;
            pCheck(aProblems, path, *mission, {"XP", E::INT});
            pCheck(aProblems, path, *mission, kind.goal);
            if (kind.objects.key != nullptr) {
                const DicEntry* objects = pCheck(aProblems, path, *mission, kind.objects);
                // pCheck accepts an empty list as a LIST of STRING, so emptiness needs its own
                // test.
                if (objects != nullptr && objects->l().empty()) {
                    aProblems.push_back(path + "/" + kind.objects.key + ": empty");
                }
            }
            // The inner pCheck runs before pCheckRewards starts, so problems with the list itself
            // come ahead of those with single rewards.
            pCheckRewards(aProblems, path + "/Reward",
                          pCheck(aProblems, path, *mission, {"Reward", E::LIST, E::STRING}),
                          aShared);
        }
    }
    if (const EntryDict* levels = pCheckDict(aProblems, "", aShared, "Levels")) {
        // Level1 .. LevelN; the last one is only ever the requirement above the top level.
        for (std::size_t n = 1; n <= levels->size(); ++n) {
            const std::string key = "Level" + std::to_string(n);
            if (const EntryDict* level = pCheckDict(aProblems, "Levels", *levels, key.c_str())) {
                pCheck(aProblems, "Levels/" + key, *level, {"XP", E::INT});
                pCheckRewards(
                    aProblems, "Levels/" + key + "/Rewards",
                    pCheck(aProblems, "Levels/" + key, *level, {"Rewards", E::LIST, E::STRING}),
                    aShared);
            }
        }
    }
    if (const EntryDict* medals = pCheckDict(aProblems, "", aShared, "Medals")) {
        // Exactly Medal0 to Medal9. Check asks for ten MedalProgression numbers to match, so a
        // change to the number of medals has to be made in both places.
        for (int n = 0; n < 10; ++n) {
            const std::string key = "Medal" + std::to_string(n);
            pCheck(aProblems, "Medals", *medals, {key.c_str(), E::INT});
        }
    }
    // Goes through all crate entries, whereas pCheckRaceTables tries only the numbers 1 to size. A
    // crate of the wrong kind is skipped because s() needs a string.
    if (const DicEntry* crates = aShared.find("SecretCrate"); crates && crates->type == E::DICT) {
        for (const auto& [key, entry] : crates->d()) {
            if (entry->type == E::STRING) {
                if (std::string problem = pRewardProblem(entry->s(), aShared); !problem.empty()) {
                    aProblems.push_back("SecretCrate/" + key + ": " + problem);
                }
            }
        }
    }
}

} // namespace

// Expands the same table that declares the fields of Data, so a new row is checked without an edit
// here. The kind and element columns become the expected kinds.
const std::vector<SchemaKey>& DataSchema::PlayerDataKeys() {
#define PILEUP_SCHEMA_KEY(key, name, Type, kind, element, start)                                   \
    {key, E::kind, playerdata::element},
    static const std::vector<SchemaKey> keys{PILEUP_PLAYER_DATA(PILEUP_SCHEMA_KEY)};
#undef PILEUP_SCHEMA_KEY
    return keys;
}

// Returns a pointer into the static list, which stays valid while the program runs and must not be
// freed. The match is exact, and an unknown key gives null, so callers have to test for it.
const SchemaKey* DataSchema::FindPlayerDataKey(std::string_view aKey) {
    for (const SchemaKey& key : PlayerDataKeys()) {
        if (aKey == key.key) {
            return &key;
        }
    }
    return nullptr;
}

// A short list of its own for the camera settings. Data::Init reads CarFoV after the check has
// passed.
const std::vector<SchemaKey>& DataSchema::MiscKeys() {
    static const std::vector<SchemaKey> keys{{"CarFoV", E::FLOAT}, {"BuildingCamFoV", E::FLOAT}};
    return keys;
}

// Setting holds the name of an entry in CarSetting, and CheckShared follows it from there.
const std::vector<SchemaKey>& DataSchema::CarKeys() {
    static const std::vector<SchemaKey> keys{
        {"Model", E::STRING}, {"Skin", E::INT}, {"Setting", E::STRING}};
    return keys;
}

// Kinds are compared exactly, with no conversion from INT to FLOAT. Mass is a FLOAT here but an
// INT in the Traffic table, so copying values between the two tables can fail the check.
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

// Vehicle names the car a paint job belongs to; Check compares it with the car that has it
// equipped.
const std::vector<SchemaKey>& DataSchema::PimpKeys() {
    static const std::vector<SchemaKey> keys{
        {"Vehicle", E::STRING}, {"Skin", E::INT}, {"Cost", E::INT}};
    return keys;
}

std::vector<std::string> DataSchema::CheckGlobals(const EntryDict& aGlobals) {
    std::vector<std::string> problems;
    // The empty path makes these top-level keys.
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
            // Once found the flag stays true, whatever names follow. An empty list therefore ends
            // with the VersionNumber line.
            hasVersion = hasVersion || names[n]->s() == "VersionNumber";
            // The line carries the position in the list, counted from 0, as well as the name.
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
    // These three stay null if Car is unusable or if their own table is, and the vehicle loop
    // tests each one before use, so a single missing table does not hide problems in the others.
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
        // Vehicles may share a setting. insert reports whether the name is new, so each CarSetting
        // entry is checked only for the first vehicle that names it.
        std::set<std::string> settingsChecked;
        for (const auto& [vehicle, entry] : *cars) {
            const EntryDict* car = pCheckDict(problems, "Car", *cars, vehicle.c_str());
            if (car == nullptr) {
                continue;
            }
            pCheckAll(problems, "Car/" + vehicle, *car, CarKeys());
            // The kind is tested again because pCheckAll only reports. The insert stands last in
            // the condition, so a name is marked as done only when there is a table to check it
            // in.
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
                // Only asks for a dictionary per vehicle; pCheckVehicleExtras checks the three
                // debris lists inside it.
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
    pCheckRaceTables(problems, aShared);
    // The building view places the camera from <building>/CameraOffSets/<vehicle>: three numbers.
    static const char* const kBuildings[] = {"OfficeBuilding", "CarDealer", "Crane",
                                             "Bridge",         "Warehouse", "Kiosk",
                                             "PoliceHangar",   "Parking",   "WaterTower"};
    for (const char* building : kBuildings) {
        if (!aShared.contains(building)) {
            continue;
        }
        const EntryDict* entry = pCheckDict(problems, "", aShared, building);
        const EntryDict* offsets =
            entry != nullptr ? pCheckDict(problems, building, *entry, "CameraOffSets") : nullptr;
        // Without the Car table there are no vehicle names to ask for, so the offsets cannot be
        // checked.
        if (offsets == nullptr || cars == nullptr) {
            continue;
        }
        const std::string path = std::string(building) + "/CameraOffSets";
        // The names come from Car, not from the offsets, so adding a vehicle means adding an
        // offset to each building present in the data.
        for (const auto& [vehicle, car] : *cars) {
            const DicEntry* offset =
                pCheck(problems, path, *offsets, SchemaKey{vehicle.c_str(), E::LIST, E::FLOAT});
            if (offset != nullptr && offset->l().size() != 3) {
                problems.push_back(path + "/" + vehicle + ": expected 3 numbers, found " +
                                   std::to_string(offset->l().size()));
            }
        }
    }
    pCheckVehicleExtras(problems, aShared);
    pCheckWorldProps(problems, aShared);
    pCheckTraffic(problems, aShared);
    pCheckProgression(problems, aShared);
    // Several checks reach the same table: report each problem once, in order found.
    std::vector<std::string> unique;
    for (std::string& line : problems) {
        // Compares with the lines kept so far, so the first of several equal lines survives in its
        // place. Moving the string is fine because problems is dropped afterwards.
        if (std::find(unique.begin(), unique.end(), line) == unique.end()) {
            unique.push_back(std::move(line));
        }
    }
    return unique;
}

// The order of the result is fixed: problems of Globals, then of Shared, then those that need both
// trees. Data::Init refuses to go on unless the list is empty.
std::vector<std::string> DataSchema::Check(const EntryDict& aGlobals, const EntryDict& aShared) {
    std::vector<std::string> problems = CheckGlobals(aGlobals);
    std::vector<std::string> shared = CheckShared(aShared);
    problems.insert(problems.end(), shared.begin(), shared.end());
    pCheckRaceAcross(problems, aGlobals, aShared);
    pCheckTrafficAcross(problems, aGlobals, aShared);
    // The missions a new player starts with, and one progress number per medal.
    if (const DicEntry* missions = aGlobals.find("CurrentMissions");
        missions != nullptr && missions->type == E::LIST) {
        static const char* const kTables[] = {"ScoreMissions", "WreckMissions", "MiscMissions"};
        const EntryList& numbers = missions->l();
        if (numbers.size() != 3) {
            problems.push_back("CurrentMissions: expected 3 numbers (score, wreck, misc), found " +
                               std::to_string(numbers.size()));
        }
        // The position of a number chooses its table: 0 for score, 1 for wreck, 2 for misc. The
        // bound of 3 keeps a longer list, already reported above, from reading past kTables.
        for (std::size_t n = 0; n < numbers.size() && n < 3; ++n) {
            const DicEntry* table = aShared.find(kTables[n]);
            if (numbers[n]->type != E::INT || table == nullptr || table->type != E::DICT) {
                continue;
            }
            // Missions are numbered from 1 without gaps, so the table's size is the highest number
            // allowed. With five wreck missions, a 6 in second place gives "CurrentMissions/1: 6
            // is not a mission of WreckMissions".
            if (numbers[n]->i() < 1 || numbers[n]->i() > static_cast<int>(table->d().size())) {
                problems.push_back("CurrentMissions/" + std::to_string(n) + ": " +
                                   std::to_string(numbers[n]->i()) + " is not a mission of " +
                                   kTables[n]);
            }
        }
    }
    if (const DicEntry* medals = aGlobals.find("MedalProgression");
        medals != nullptr && medals->type == E::LIST && medals->l().size() != 10) {
        problems.push_back("MedalProgression: expected 10 numbers, found " +
                           std::to_string(medals->l().size()));
    }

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
        // Each key is a vehicle and each value the paint job it wears. The job must exist in Pimps
        // and name that same vehicle as its owner.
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
            // A paint job that is not a dictionary was reported by CheckShared, and its owner
            // cannot be read.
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
    // Tables read by two parts of the game are checked twice: each line once.
    std::set<std::string> seen;
    // A line is erased when the set already holds it. The lambda refers to the set outside it, so
    // copies made of the lambda inside the algorithm still share one record of lines seen.
    std::erase_if(problems, [&](const std::string& aLine) { return !seen.insert(aLine).second; });
    return problems;
}

// Applies the rules of the full check to one entry and returns the first problem, or an empty
// string when the kinds match. A list with several bad elements yields only the line for the first
// of them. The entry comes as a reference, so "missing" cannot occur.
std::string DataSchema::KindProblem(const std::string& aPath, const DicEntry& anEntry,
                                    const SchemaKey& aKey) {
    std::vector<std::string> problems;
    pCheckEntry(problems, aPath, &anEntry, aKey);
    return problems.empty() ? std::string() : problems.front();
}
