// libFuzzer target for loading the save game (UserData::Load) against the
// shipped Globals and Shared. Any save text may be discarded or repaired;
// nothing else may happen: no crash, no sanitizer report, no exception out of
// the load. Whatever the load keeps names a track, a vehicle and paint jobs
// the game has, and saves again.
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "game/core/Data.h"
#include "game/core/TextLoader.h"
#include "game/core/UserData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string pReadFile(const std::string& aPath) {
    std::ifstream in(aPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const std::string& pGlobalsText() {
    static const std::string text = pReadFile(PILEUP_SOURCE_DIR "/content/data/Globals.txt");
    return text;
}

void pCheck(bool aHolds) {
    if (!aHolds) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Prefs::instance().openInMemory();
    Data::Init(pGlobalsText(), pReadFile(PILEUP_SOURCE_DIR "/content/data/Shared.txt"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
    static engine::log::Capture quiet;
    quiet.clear();
    // Fresh defaults each time: the load replaces entries of Globals.
    Data::Globals = EntryDict();
    TextLoader::LoadText(pGlobalsText(), Data::Globals);
    Data::CopyFromGlobalsToData();
    engine::Prefs& prefs = engine::Prefs::instance();
    prefs.openInMemory();
    prefs.setString(UserData::kSaveKey, std::string(reinterpret_cast<const char*>(aData), aSize));
    UserData::Load();

    const EntryDict& shared = Data::Shared;
    pCheck(shared.at("Car")->d().contains(Data::playerCar));
    pCheck(shared.at("TrackSettings")->d().contains("Track" + std::to_string(Data::track)));
    for (const auto& [vehicle, pimp] : Data::equippedPimps) {
        const DicEntry* entry = shared.at("Pimps")->d().find(pimp);
        pCheck(entry != nullptr && entry->d().at("Vehicle")->s() == vehicle);
    }
    pCheck(Data::equippedPimps.contains("Mustang"));
    UserData::Save(); // raises nothing: every saved key is there with its kind
    return 0;
}
