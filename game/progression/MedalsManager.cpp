/*
 * Turns game events into medal progress and compares it with thresholds. The progress numbers live
 * in Data::medalProgression; the object itself holds only the index-to-enum table and the shop
 * item count. An event enters through updateMedal, which changes the number by that medal's rule
 * and shows the notice when progress equals the threshold. The player data must be loaded before
 * construction, because the constructor recounts two medals from its lists.
 */
#include "game/progression/MedalsManager.h"

#include "engine/core/Log.h"
#include "game/core/Data.h"
#include "game/progression/Shop.h"
#include "game/progression/Unlocks.h"
#include "game/ui/GenericFunctionsScript.h"

#include <algorithm>

namespace {

int pThresholdOf(int aMedal) {
    return Data::Shared.at("Medals")->d().at("Medal" + std::to_string(aMedal))->i();
}

bool pInRange(int aMedal) {
    return aMedal >= 0 && aMedal < MedalsManager::kMedalCount;
}

} // namespace

MedalsManager::MedalsManager() {
    for (int n = 0; n < kMedalCount; ++n) {
        pConvertIntToMedal[static_cast<std::size_t>(n)] = static_cast<Medal>(n);
    }
    // A save with fewer entries (an older shape) would be read past its end.
    if (Data::medalProgression.size() < kMedalCount) {
        Data::medalProgression.resize(kMedalCount, 0);
    }
    // The unlock lists are the source here, so whatever the save stored for this medal is
    // overwritten.
    pProgressRef(SHOPMASTER) = pUnlockedShopItems();
    // Counted once, at construction; Threshold hands out this sum for the shop medal instead of
    // reading the "Medals" table.
    pCountShopUnlockables =
        static_cast<int>(Shop::GetAllVehicles().size() + Shop::GetAllPimps().size() +
                         Shop::GetAllGadgets().size() + Shop::GetAllUpgrades().size());
    pProgressRef(GOLDENMECHANIC) = static_cast<int>(Data::obtainedHiddenPackages.size());
}

int MedalsManager::pUnlockedShopItems() {
    return static_cast<int>(Data::unlockedVehicles.size() + Data::unlockedPimps.size() +
                            Data::unlockedGadgets.size() + Data::unlockedUpgrades.size());
}

int MedalsManager::pProgress(Medal aMedal) const {
    return Data::medalProgression.at(static_cast<std::size_t>(aMedal));
}

int& MedalsManager::pProgressRef(Medal aMedal) {
    return Data::medalProgression.at(static_cast<std::size_t>(aMedal));
}

int MedalsManager::Threshold(Medal aMedal) const {
    return aMedal == SHOPMASTER ? pCountShopUnlockables : pThresholdOf(aMedal);
}

// Writes the level straight in, without updateMedal, so no notice appears even when this reaches
// the threshold.
void MedalsManager::FixMedalTerrorOfTrafficHack() {
    pProgressRef(TERROROFTRAFFFIC) = Data::playerLevel;
}

bool MedalsManager::isMedalObtained(Medal aMedal) const {
    if (!pInRange(aMedal)) {
        return false;
    }
    // The test is equality, so a counting medal must stop at its threshold. updateMedal sees to
    // that by returning early once the medal is obtained, which also keeps the notice from showing
    // twice.
    return pProgress(aMedal) == Threshold(aMedal);
}

bool MedalsManager::isMedalObtained(int aMedal) const {
    return pInRange(aMedal) &&
           isMedalObtained(pConvertIntToMedal[static_cast<std::size_t>(aMedal)]);
}

std::string MedalsManager::getMedalProgression(Medal aMedal) const {
    if (!pInRange(aMedal)) {
        return "";
    }
    if (aMedal == ULTRASLAM) {
        return GenericFunctionsScript::AddCommasInMoney(pProgress(aMedal));
    }
    return std::to_string(pProgress(aMedal)) + "/" + std::to_string(Threshold(aMedal));
}

std::string MedalsManager::getMedalProgression(int aMedal) const {
    return pInRange(aMedal)
               ? getMedalProgression(pConvertIntToMedal[static_cast<std::size_t>(aMedal)])
               : std::string();
}

void MedalsManager::updateMedal(int aMedal, int aValue) {
    if (!pInRange(aMedal)) {
        engine::log::error("MedalsManager: no medal " + std::to_string(aMedal));
        return;
    }
    updateMedal(pConvertIntToMedal[static_cast<std::size_t>(aMedal)], aValue);
}

void MedalsManager::updateMedal(Medal aMedal, int aValue, const std::string& anIgnored) {
    (void)anIgnored;
    if (!pInRange(aMedal) || isMedalObtained(aMedal)) {
        return;
    }
    int& progress = pProgressRef(aMedal);
    switch (aMedal) {
    case ULTRASLAM:
        // Keeps the best value and caps it so that the equality test can hold: with a threshold of
        // 1000, progress 400 and value 1500 give 1000, while value 300 leaves 400.
        progress = std::min(std::max(progress, aValue), pThresholdOf(ULTRASLAM));
        break;
    case SHOPMASTER:
        // aValue is not used: the lists are counted again, so the unlock must already be recorded
        // when this is called.
        progress = pUnlockedShopItems();
        break;
    case TERROROFTRAFFFIC:
        progress = aValue;
        break;
    case GOLDENMECHANIC:
        // Data refuses (and logs) a package already found.
        if (Data::RecordHiddenPackage(aValue)) {
            // Grows only with a new package, which keeps it in step with the size of
            // obtainedHiddenPackages.
            progress += 1;
        }
        break;
    default:
        progress += 1;
        break;
    }
    if (isMedalObtained(aMedal)) {
        // The notice counts medals from one, while the enum and the "Medals" keys start at zero:
        // medal 3 is shown as 4.
        GenericFunctionsScript::Medal(static_cast<int>(aMedal) + 1);
    }
}

int MedalsManager::ObtainedCount() const {
    int count = 0;
    for (int n = 0; n < kMedalCount; ++n) {
        count += isMedalObtained(n) ? 1 : 0;
    }
    return count;
}

void MedalsManager::cheatNearlyGetAllMedals() {
    engine::log::info("Cheat: nearly get all medals");
    for (int n = 0; n < kMedalCount; ++n) {
        const Medal medal = pConvertIntToMedal[static_cast<std::size_t>(n)];
        if (medal == SHOPMASTER) {
            CheatUnlockExceptChevyNova();
            pProgressRef(medal) = pUnlockedShopItems();
        } else if (medal == GOLDENMECHANIC) {
            Data::obtainedHiddenPackages.clear();
            // Nine numbers, 1 to 10 without 8, match the progress of 9 set below; the constructor
            // would recount the same value from this list.
            for (int package = 1; package <= 10; ++package) {
                if (package != 8) {
                    Data::obtainedHiddenPackages.push_back(package);
                }
            }
            pProgressRef(medal) = 9;
        } else {
            pProgressRef(medal) = pThresholdOf(medal) - 1;
        }
    }
    Data::playerLevel = pThresholdOf(TERROROFTRAFFFIC) - 1;
}

void MedalsManager::CheatUnlockExceptChevyNova() {
    for (const std::string& gadget : Shop::GetAllGadgets()) {
        Unlocks::UnlockGadget(gadget);
    }
    for (const std::string& upgrade : Shop::GetAllUpgrades()) {
        Unlocks::UnlockUpgrade(upgrade);
    }
    for (const std::string& vehicle : Shop::GetAllVehicles()) {
        if (vehicle != "ChevyNova") {
            Unlocks::UnlockVehicle(vehicle);
        }
    }
    for (const std::string& pimp : Shop::GetAllPimps()) {
        Unlocks::UnlockPimp(pimp);
    }
}
