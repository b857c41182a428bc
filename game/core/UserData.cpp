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

// Copies the stored text aside (not for an in-memory store), logs a warning,
// then starts anew as after a version mismatch: store cleared, data saved.
void pDiscardUnusable(const std::string& aText, const std::string& aReason) {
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
    for (const std::string& name : Data::saveList) {
        DicEntryPtr stored = loaded.get(name);
        if (!stored) {
            engine::log::warning("Loading: Property " + name + " not found in loaded text");
            pStartAnew();
            return;
        }
        Data::Globals.set(name, std::move(stored));
    }
    Data::CopyFromGlobalsToData();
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
