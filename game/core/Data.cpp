/*
 * Keeps the player's data in two shapes, the Globals tree and typed static fields, and carries
 * values between them. The PILEUP_PLAYER_DATA table is expanded into key-to-field bindings,
 * console printers and reset assignments, so a new row reaches those three without an edit here.
 * Init works in a fixed order: it fills the trees, copies Globals into the fields, checks both
 * trees, loads the save when asked, and then builds run state from the fields. The state is static
 * and shared by the whole program, so a second Init has to clear what the first one left.
 */
#include "game/core/Data.h"

#include "engine/core/Log.h"
#include "game/core/CarData.h"
#include "game/core/DataSchema.h"
#include "game/core/GameError.h"
#include "game/core/RunConfiguration.h"
#include "game/core/TextLoader.h"
#include "game/core/UserData.h"
#include "game/progression/Mission.h"
#include "game/progression/Missions.h"
#include "game/progression/Reward.h"
#include "game/progression/ScoreEntry.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <utility>
#include <variant>

// These cannot be inline in the header like the other statics: ScoreEntry and Reward are only
// declared there, and defining a vector needs its element type complete.
std::vector<ScoreEntry> Data::destroyedTrafficList;
std::vector<ScoreEntry> Data::destroyedDestructiblesList;
std::vector<ScoreEntry> Data::destroyedBuildingsList;
std::vector<ScoreEntry> Data::obtainedCashList;
std::vector<ScoreEntry> Data::obtainedExtrasList;
std::vector<std::shared_ptr<Mission>> Data::completedMissions;
std::vector<Reward> Data::missionRewards;
std::vector<Reward> Data::levelUpRewards;

namespace {

using FieldRef =
    std::variant<std::string*, int*, bool*, std::vector<int>*, std::vector<std::string>*,
                 OrderedMap<std::string>*, OrderedMap<int>*>;

// Ties one Globals key to the address of the static field that mirrors it. The field's type
// selects the variant alternative, so a table row of a new type needs an alternative in FieldRef
// and a branch in both copy functions before it compiles.
struct Binding {
    const char* key;
    FieldRef field;
};

// The player-data table, in its order.
const std::vector<Binding>& pBindings() {
#define PILEUP_BIND_FIELD(key, name, Type, kind, element, start) {key, &Data::name},
    // Built on the first call and then reused; the stored addresses stay good because the fields
    // are static.
    static const std::vector<Binding> bindings{PILEUP_PLAYER_DATA(PILEUP_BIND_FIELD)};
#undef PILEUP_BIND_FIELD
    return bindings;
}

// Returns a reference into the Globals tree rather than a copy, which is what lets
// CopyFromDataToGlobals write through it. A missing key throws here, so callers need no null test.
DicEntry& pGlobal(const char* aKey) {
    DicEntry* entry = Data::Globals.find(aKey);
    if (entry == nullptr) {
        throw GameError(std::string("Data: key ") + aKey + " not found in Globals");
    }
    return *entry;
}

// Joins several lambdas into one callable by inheriting from each of them, so std::visit picks the
// branch that matches the pointer type held in the variant.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
// Lets Overloaded{...} work out Ts from the lambdas, whose types cannot be written by hand.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Without a precision std::to_chars writes the shortest text that reads back as the same float,
// for example 47.0f as "47" and 0.1f as "0.1". That form fits well within 32 characters.
std::string pFloatText(float aValue) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, aValue);
    // std::to_chars writes no terminating zero, so the string is cut at the end pointer it
    // returned.
    return std::string(buf, r.ptr);
}

std::string pText(const std::string& v) {
    return v;
}
std::string pText(int v) {
    return std::to_string(v);
}
// A raw char pointer passed to pText would land in this overload, because pointer to bool is a
// built-in conversion and beats building a std::string. Pass real strings.
std::string pText(bool v) {
    return v ? "true" : "false";
}
std::string pText(float v) {
    return pFloatText(v);
}
std::string pText(const engine::Vec3& v) {
    return "(" + pFloatText(v.x) + ", " + pFloatText(v.y) + ", " + pFloatText(v.z) + ")";
}
// The separator goes before each element but the first, so 3 and 7 give "[3,7]" and an empty list
// gives "[]".
std::string pText(const std::vector<int>& v) {
    std::string out = "[";
    for (std::size_t n = 0; n < v.size(); ++n) {
        out += (n ? "," : "") + std::to_string(v[n]);
    }
    return out + "]";
}
std::string pText(const std::vector<std::string>& v) {
    std::string out = "[";
    for (std::size_t n = 0; n < v.size(); ++n) {
        out += (n ? "," : "") + v[n];
    }
    return out + "]";
}
// Two entries a=1 and b=2 give "[#a:1,#b:2]". The call to pText inside picks the overload for V,
// so string and int maps share this code.
template <typename V> std::string pText(const OrderedMap<V>& m) {
    std::string out = "[";
    bool first = true;
    for (const auto& [k, v] : m) {
        out += (first ? "#" : ",#") + k + ":" + pText(v);
        first = false;
    }
    return out + "]";
}

using FieldPrinter = std::pair<const char*, std::function<std::string()>>;

// The names and readers behind FieldText and FieldNames, whose order follows this list: the
// table's rows first, then the run state written out by hand. A run-state field added to Data can
// be printed only after it gets a line here, and its type needs a pText overload.
const std::vector<FieldPrinter>& pFieldPrinters() {
// The lambda reads the field when it is called, not when the table is built, so the cached list
// still prints current values.
#define PILEUP_FIELD(name)                                                                         \
    FieldPrinter {                                                                                 \
#name, [] { return pText(Data::name); }                                                    \
    }
    static const std::vector<FieldPrinter> printers{
#define PILEUP_PRINT_FIELD(key, name, Type, kind, element, start) PILEUP_FIELD(name),
        PILEUP_PLAYER_DATA(PILEUP_PRINT_FIELD)
#undef PILEUP_PRINT_FIELD
            PILEUP_FIELD(skipStart),
        PILEUP_FIELD(lastPlayerSelectVehicle),
        PILEUP_FIELD(firstRun),
        PILEUP_FIELD(muteAllSound),
        PILEUP_FIELD(pause),
        PILEUP_FIELD(time),
        PILEUP_FIELD(freezeTime),
        PILEUP_FIELD(timePassed),
        PILEUP_FIELD(afterBlast),
        PILEUP_FIELD(nuclearDetonator),
        PILEUP_FIELD(coinMagnet),
        PILEUP_FIELD(coinDuplicator),
        PILEUP_FIELD(retried),
        PILEUP_FIELD(raceInProgress),
        PILEUP_FIELD(playerCarModel),
        PILEUP_FIELD(playerCarName),
        PILEUP_FIELD(carFoV),
        PILEUP_FIELD(lastPlayerVelocity),
        PILEUP_FIELD(lastPlayerAngularVelocity),
        PILEUP_FIELD(gainedCoins),
        PILEUP_FIELD(showChainReaction),
        PILEUP_FIELD(currentChainReaction),
        PILEUP_FIELD(chainReactionTimeLeft),
        PILEUP_FIELD(trafficScore),
        PILEUP_FIELD(destructiblesScore),
        PILEUP_FIELD(buildingsScore),
        PILEUP_FIELD(cashScore),
        PILEUP_FIELD(extraScore),
        PILEUP_FIELD(scoreMultiplier),
        PILEUP_FIELD(totalScore),
    };
#undef PILEUP_FIELD
    return printers;
}

} // namespace

void Data::Init(std::string_view aGlobalsText, std::string_view aSharedText) {
    // 1-2: the two trees.
    Globals = EntryDict();
    // Both trees start empty, so nothing from an earlier Init can mix with the new texts.
    Shared = EntryDict();
    TextLoader::LoadText(aGlobalsText, Globals);
    TextLoader::LoadText(aSharedText, Shared);
    // 3-4: player data, then the save game when the data asks for it.
    CopyFromGlobalsToData();
    // Every key the game reads, as `pileup-data check` checks them: a key
    // missing or mistyped would only show when a run reaches it.
    if (std::vector<std::string> problems = DataSchema::Check(Globals, Shared); !problems.empty()) {
        // The problems are joined into a single exception, one indented line each, so the data can
        // be corrected in one pass. A player-data key that is absent or of the wrong kind has
        // already thrown from the copy above and does not get this far.
        std::string message = "Data: the data files do not pass the check";
        for (const std::string& line : problems) {
            message += "\n  " + line;
        }
        throw GameError(message);
    }
    // Runs after the copy, which sets loadUserData, and before the run state, which reads
    // playerCar from the fields.
    if (loadUserData) {
        UserData::Load();
    }
    // 5-8: run state.
    vehicles.clear();
    destroyedTrafficList.clear();
    destroyedDestructiblesList.clear();
    destroyedBuildingsList.clear();
    obtainedCashList.clear();
    obtainedExtrasList.clear();
    // Three separate objects, so changing one run's configuration leaves the others alone. Only
    // the next one is given a vehicle here.
    prevRunConfig = std::make_shared<RunConfiguration>();
    currRunConfig = std::make_shared<RunConfiguration>();
    nextRunConfig = std::make_shared<RunConfiguration>();
    nextRunConfig->vehicle = playerCar;
    lastPlayerSelectVehicle = playerCar;
    completedMissions.clear();
    missionRewards.clear();
    levelUpRewards.clear();
    newRewardFromCrate.reset();
    // 9: camera field of view.
    DicEntry* misc = Shared.find("Misc");
    // The schema check already demands Misc/CarFoV as a FLOAT; these two tests still stand between
    // the lookups and the pointers used below.
    if (misc == nullptr) {
        throw GameError("Data: key Misc not found in Shared");
    }
    DicEntry* fov = misc->d().find("CarFoV");
    if (fov == nullptr) {
        throw GameError("Data: key Misc/CarFoV not found in Shared");
    }
    carFoV = fov->f();
    // 10: the three current missions.
    Missions::InitMissions();
}

// A failure stops the copy at that binding: fields of earlier rows already hold the new values,
// later ones keep their old ones.
void Data::CopyFromGlobalsToData() {
    for (const Binding& binding : pBindings()) {
        const DicEntry& entry = pGlobal(binding.key);
        try {
            std::visit(Overloaded{
                           [&](std::string* f) { *f = entry.s(); },
                           [&](int* f) { *f = entry.i(); },
                           [&](bool* f) { *f = entry.b(); },
                           [&](std::vector<int>* f) {
                               // The values are gathered in a local and moved into the field at
                               // the end, so an element of the wrong kind leaves the field as it
                               // was. The map and string branches work the same way.
                               std::vector<int> v;
                               for (const DicEntryPtr& e : entry.l()) {
                                   v.push_back(e->i());
                               }
                               *f = std::move(v);
                           },
                           [&](std::vector<std::string>* f) {
                               std::vector<std::string> v;
                               for (const DicEntryPtr& e : entry.l()) {
                                   v.push_back(e->s());
                               }
                               *f = std::move(v);
                           },
                           [&](OrderedMap<std::string>* f) {
                               OrderedMap<std::string> m;
                               for (const auto& [k, e] : entry.d()) {
                                   m.set(k, e->s());
                               }
                               *f = std::move(m);
                           },
                           [&](OrderedMap<int>* f) {
                               OrderedMap<int> m;
                               for (const auto& [k, e] : entry.d()) {
                                   m.set(k, e->i());
                               }
                               *f = std::move(m);
                           },
                       },
                       binding.field);
        } catch (const GameError& e) {
            // The error keeps the entry's own message; the log names the key.
            engine::log::error(std::string("Data: Globals key ") + binding.key +
                               " is of the wrong kind (" + DicEntry::KindName(entry.type) +
                               "): " + e.what());
            // Rethrows the same exception object, so the caller gets the original message while
            // the key is found in the log.
            throw;
        }
    }
}

// Writes into the entries already in Globals, so keys without a binding, such as SaveList, stay
// untouched. A bound key that is missing throws, with the rows before it already written.
void Data::CopyFromDataToGlobals() {
    for (const Binding& binding : pBindings()) {
        DicEntry& entry = pGlobal(binding.key);
        std::visit(Overloaded{
                       [&](std::string* f) { entry.setS(*f); },
                       [&](int* f) { entry.setI(*f); },
                       [&](bool* f) { entry.setB(*f); },
                       [&](std::vector<int>* f) {
                           // A reference to the entry's own list: clearing and refilling it
                           // changes the tree in place. Each value gets a fresh DicEntry, so a
                           // pointer kept to an old element will not see the new value.
                           EntryList& list = entry.l();
                           list.clear();
                           for (int v : *f) {
                               list.push_back(std::make_shared<DicEntry>(v));
                           }
                       },
                       [&](std::vector<std::string>* f) {
                           EntryList& list = entry.l();
                           list.clear();
                           for (const std::string& v : *f) {
                               list.push_back(std::make_shared<DicEntry>(v));
                           }
                       },
                       [&](OrderedMap<std::string>* f) {
                           EntryDict& dict = entry.d();
                           dict.clear();
                           for (const auto& [k, v] : *f) {
                               dict.set(k, std::make_shared<DicEntry>(v));
                           }
                       },
                       [&](OrderedMap<int>* f) {
                           EntryDict& dict = entry.d();
                           dict.clear();
                           for (const auto& [k, v] : *f) {
                               dict.set(k, std::make_shared<DicEntry>(v));
                           }
                       },
                   },
                   binding.field);
    }
}

// The name must match the C++ field name exactly, upper and lower case included, since it is
// compared with the text the macro made from it.
std::string Data::FieldText(const std::string& aName) {
    for (const FieldPrinter& printer : pFieldPrinters()) {
        if (aName == printer.first) {
            return printer.second();
        }
    }
    throw GameError("Data has no field named '" + aName + "'");
}

std::vector<std::string> Data::FieldNames() {
    std::vector<std::string> names;
    for (const FieldPrinter& printer : pFieldPrinters()) {
        names.emplace_back(printer.first);
    }
    return names;
}

bool Data::RecordHiddenPackage(int aNumber) {
    if (std::find(obtainedHiddenPackages.begin(), obtainedHiddenPackages.end(), aNumber) !=
        obtainedHiddenPackages.end()) {
        engine::log::error("Hidden package was attempted to be entered twice in list!");
        return false;
    }
    obtainedHiddenPackages.push_back(aNumber);
    return true;
}

// The run-state values below repeat the initialisers in Data.h by hand; change both together or a
// reset will differ from a fresh start.
void Data::ResetToStartValues() {
    Globals = EntryDict();
    Shared = EntryDict();
// Uses the same start column as the declarations, so the player-data fields cannot drift from
// their initial values.
#define PILEUP_RESET_FIELD(key, name, Type, kind, element, start) name = start;
    PILEUP_PLAYER_DATA(PILEUP_RESET_FIELD)
#undef PILEUP_RESET_FIELD
    playerCarScript.reset();
    trackPhysicMaterial.reset();
    sharedTrafficMaterial.reset();
    skipStart = false;
    lastPlayerSelectVehicle = "Mustang";
    firstRun = true;
    muteAllSound = false;
    pause = false;
    time = 30.0f;
    freezeTime = 0.0f;
    timePassed = 0.0f;
    afterBlast = nuclearDetonator = coinMagnet = coinDuplicator = false;
    retried = false;
    raceInProgress = false;
    playerCarModel.clear();
    playerCarName = "Default";
    carFoV = 47.0f;
    lastPlayerVelocity = engine::Vec3(0.0f);
    lastPlayerAngularVelocity = engine::Vec3(0.0f);
    gainedCoins = 0;
    vehicles.clear();
    // Leaves the three configurations null; Init creates them again, so nothing may read them
    // between a reset and the next Init.
    prevRunConfig.reset();
    currRunConfig.reset();
    nextRunConfig.reset();
    showChainReaction = false;
    currentChainReaction = 0;
    chainReactionTimeLeft = -1.0f;
    trafficScore = destructiblesScore = buildingsScore = cashScore = extraScore = 0;
    scoreMultiplier = 1;
    totalScore = 0;
    scoreMission.reset();
    wreckMission.reset();
    miscMission.reset();
    completedMissions.clear();
    missionRewards.clear();
    levelUpRewards.clear();
    newRewardFromCrate.reset();
}

// The empty name is ruled out first, so a building without a name stays locked even when
// development runs unlock the rest.
bool Data::TriggerUnlocked(const std::string& aBuilding) {
    return !aBuilding.empty() &&
           (devAllTriggersUnlocked || std::find(unlockedTriggers.begin(), unlockedTriggers.end(),
                                                aBuilding) != unlockedTriggers.end());
}
