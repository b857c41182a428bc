#include "game/core/UserData.h"

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "game/core/Data.h"
#include "game/core/DataSchema.h"
#include "game/core/GameError.h"
#include "game/core/TextLoader.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace {

std::string pUtcStamp() {
    auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Copies the stored text aside as "save.bad-<UTC time>" beside the store;
// says what became of the copy.
std::string pKeepCopy(const std::string& aText) {
    engine::Prefs& prefs = engine::Prefs::instance();
    std::string dir = prefs.directory();
    std::string kept = "the store is in memory, no copy kept";
    if (!dir.empty()) {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::create_directories(dir, ec);
        fs::path path = fs::path(dir) / ("save.bad-" + pUtcStamp());
        for (int n = 1; fs::exists(path, ec); ++n) {
            path = fs::path(dir) / ("save.bad-" + pUtcStamp() + "-" + std::to_string(n));
        }
        std::ofstream out(path, std::ios::binary);
        out.write(aText.data(), static_cast<std::streamsize>(aText.size()));
        out.close();
        kept =
            out ? "kept a copy as " + path.string() : "could not keep a copy as " + path.string();
    }
    return kept;
}

// Copies the stored text aside, logs a warning, then starts anew as after a
// version mismatch: store cleared, data saved.
void pDiscardUnusable(const std::string& aText, const std::string& aReason) {
    engine::Prefs& prefs = engine::Prefs::instance();
    const std::string kept = pKeepCopy(aText);
    engine::log::warning("Loading: the stored save cannot be used (" + aReason + "); " + kept +
                         "; starting from the Globals data");
    prefs.deleteAll();
    UserData::Save();
}

// The first kind problem of a stored entry against what Globals expects, or "".
std::string pKindProblem(const std::string& aName, const DicEntry& aStored) {
    if (const SchemaKey* key = DataSchema::FindPlayerDataKey(aName)) {
        return DataSchema::KindProblem(aName, aStored, *key);
    }
    const DicEntry* reference = Data::Globals.find(aName);
    if (reference == nullptr) {
        return "";
    }
    SchemaKey key{aName.c_str(), reference->type};
    if (reference->type == DicEntry::LIST && !reference->l().empty()) {
        key.elementKind = reference->l().front()->type;
    }
    return DataSchema::KindProblem(aName, aStored, key);
}

const EntryDict* pSharedTable(const char* aName) {
    const DicEntry* table = Data::Shared.find(aName);
    return table != nullptr && table->type == DicEntry::DICT ? &table->d() : nullptr;
}

// The paint job names a pimp of Shared that belongs to that vehicle.
bool pPimpFits(const std::string& aVehicle, const DicEntry& aPimp) {
    const EntryDict* pimps = pSharedTable("Pimps");
    if (pimps == nullptr || aPimp.type != DicEntry::STRING) {
        return false;
    }
    const DicEntry* pimp = pimps->find(aPimp.s());
    if (pimp == nullptr || pimp->type != DicEntry::DICT) {
        return false;
    }
    const DicEntry* owner = pimp->d().find("Vehicle");
    return owner != nullptr && owner->type == DicEntry::STRING && owner->s() == aVehicle;
}

// Values of the right kind that name nothing the game has (a track, a
// vehicle, a paint job) and tables that lack an entry the game reads are
// replaced by the Globals default, each with a warning. The rest of the save
// stays. Returns the number of values replaced.
int pRepairMeanings(EntryDict& aLoaded) {
    int repaired = 0;
    // aWas by value: it is read from the entry that is replaced.
    auto replace = [&](const std::string& aName, std::string aWas) {
        const DicEntry* fallback = Data::Globals.find(aName);
        if (fallback == nullptr) {
            return;
        }
        aLoaded.set(aName, std::make_shared<DicEntry>(*fallback));
        engine::log::warning("Loading: the saved " + aName + " " + aWas +
                             " is not in the game's data; using the default " +
                             TextLoader::ValueText(*fallback));
        ++repaired;
    };
    const EntryDict* cars = pSharedTable("Car");
    const EntryDict* tracks = pSharedTable("TrackSettings");
    if (const DicEntry* track = aLoaded.find("Track"); track != nullptr && tracks != nullptr) {
        if (!tracks->contains("Track" + std::to_string(track->i()))) {
            replace("Track", std::to_string(track->i()));
        }
    }
    if (const DicEntry* car = aLoaded.find("PlayerCar"); car != nullptr && cars != nullptr) {
        if (!cars->contains(car->s())) {
            replace("PlayerCar", car->s());
        }
    }
    // Paint jobs: each vehicle of the defaults keeps one of its own.
    const DicEntry* defaults = Data::Globals.find("EquippedPimps");
    if (DicEntry* equipped = aLoaded.find("EquippedPimps");
        equipped != nullptr && defaults != nullptr && defaults->type == DicEntry::DICT) {
        EntryDict& saved = equipped->d();
        for (const std::string& vehicle : saved.keys()) {
            const bool known = cars == nullptr || cars->contains(vehicle);
            const DicEntry& pimp = *saved.find(vehicle);
            if (known && pPimpFits(vehicle, pimp)) {
                continue;
            }
            const DicEntry* fallback = defaults->d().find(vehicle);
            engine::log::warning("Loading: the saved paint job " + vehicle + ":" +
                                 TextLoader::ValueText(pimp) + " is not in the game's data; " +
                                 (fallback ? "using the default " + TextLoader::ValueText(*fallback)
                                           : std::string("dropped")));
            if (fallback != nullptr) {
                saved.set(vehicle, std::make_shared<DicEntry>(*fallback));
            } else {
                saved.erase(vehicle);
            }
            ++repaired;
        }
    }
    // Mission numbers: three, each one of its table (a table may have shrunk since);
    // medal progress: one number per medal.
    if (const DicEntry* missions = aLoaded.find("CurrentMissions"); missions != nullptr) {
        static const char* const kTables[] = {"ScoreMissions", "WreckMissions", "MiscMissions"};
        bool usable = missions->l().size() == 3;
        for (std::size_t n = 0; usable && n < 3; ++n) {
            const EntryDict* table = pSharedTable(kTables[n]);
            const DicEntry& number = *missions->l()[n];
            usable = number.type == DicEntry::INT && number.i() >= 1 &&
                     (table == nullptr || number.i() <= static_cast<int>(table->size()));
        }
        if (!usable) {
            replace("CurrentMissions", TextLoader::ValueText(*missions));
        }
    }
    if (const DicEntry* medals = aLoaded.find("MedalProgression");
        medals != nullptr && medals->l().size() != 10) {
        replace("MedalProgression", TextLoader::ValueText(*medals));
    }
    // Tables the game reads by key (paint jobs, gadget counts, upgrade levels):
    // an entry the save lacks comes from the defaults.
    for (const char* table : {"EquippedPimps", "QueuedGadgets", "UpgradedLevels"}) {
        DicEntry* saved = aLoaded.find(table);
        const DicEntry* fallback = Data::Globals.find(table);
        if (saved == nullptr || fallback == nullptr || fallback->type != DicEntry::DICT) {
            continue;
        }
        for (const auto& [key, value] : fallback->d()) {
            if (!saved->d().contains(key)) {
                engine::log::warning(std::string("Loading: the save has no ") + table + " entry " +
                                     key + "; using the default " + TextLoader::ValueText(*value));
                saved->d().set(key, std::make_shared<DicEntry>(*value));
                ++repaired;
            }
        }
    }
    return repaired;
}

void pStartAnew() {
    engine::Prefs::instance().deleteAll();
    UserData::Save();
}

} // namespace

void UserData::Save() {
    Data::CopyFromDataToGlobals();
    std::string text = TextLoader::SaveText(Data::Globals);
    engine::log::info("Saved string:\n" + text);
    engine::Prefs::instance().setString(kSaveKey, text);
}

void UserData::Load() {
    std::string text = engine::Prefs::instance().getString(kSaveKey, "");
    if (text.empty()) {
        engine::log::info("Loading: failed.");
        pStartAnew();
        return;
    }
    engine::log::info("Loaded: \n" + text);
    EntryDict loaded;
    try {
        TextLoader::LoadText(text, loaded);
    } catch (const GameError& e) {
        pDiscardUnusable(text, std::string("it cannot be read: ") + e.what());
        return;
    }
    const DicEntry* version = loaded.find("VersionNumber");
    if (version == nullptr || version->type != DicEntry::STRING) {
        pDiscardUnusable(text, version == nullptr ? "it has no VersionNumber"
                                                  : "its VersionNumber is not a text");
        return;
    }
    if (Data::versionNumber != version->s()) {
        engine::log::info("Loading: Version number did not match. Should be " +
                          Data::versionNumber + " but is " + version->s());
        pStartAnew();
        return;
    }
    // Kinds first, before anything is replaced: a stored value of another kind
    // would make the copy into the fields raise on every start.
    for (const std::string& name : Data::saveList) {
        if (const DicEntry* stored = loaded.find(name)) {
            std::string problem = pKindProblem(name, *stored);
            if (!problem.empty()) {
                pDiscardUnusable(text, "wrong kind at " + problem);
                return;
            }
        }
    }
    if (pRepairMeanings(loaded) > 0) {
        engine::log::warning("Loading: the save held values the game cannot use; " +
                             pKeepCopy(text) + "; the rest of the progress is kept");
    }
    // A key the save lacks (one a newer version added, say) starts from its value
    // in the Globals file; the rest of the player's progress is kept.
    bool lacking = false;
    for (const std::string& name : Data::saveList) {
        DicEntryPtr stored = loaded.get(name);
        if (!stored) {
            engine::log::warning("Loading: Property " + name + " not found in loaded text");
            lacking = true;
            continue;
        }
        Data::Globals.set(name, std::move(stored));
    }
    Data::CopyFromGlobalsToData();
    if (lacking) {
        Save();
    }
}

bool UserData::SaveProgress(const char* aWhen) {
    if (Data::saveList.empty() || !Data::Globals.find("SaveList")) {
        return false; // no data read yet: nothing of the player's to keep
    }
    try {
        Save();
    } catch (const GameError& e) {
        engine::log::error(std::string("Saving ") + aWhen + " failed: " + e.what());
        return false;
    }
    engine::log::info(std::string("Progress saved ") + aWhen);
    return engine::Prefs::instance().save();
}

void UserData::Reset() {
    engine::Prefs::instance().deleteAll();
    Save();
}
