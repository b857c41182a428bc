/*
 * Answers the shop's questions and carries out its purchases on the lists, levels and coins in
 * Data and on the prices in the Shared tables. Each buy method first asks its CanBuy counterpart,
 * then takes the price from the coins, records the item and drops it from the new list. The CanBuy
 * checks go from unlocked to owned or maxed out to the price, so only the last step compares
 * coins. Equipment sits in the current run configuration, which is created on first use. Equipping
 * also reaches into the running track when there is one; otherwise the choice is only stored.
 */
#include "game/progression/Shop.h"

#include "engine/core/Log.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/Data.h"
#include "game/core/RunConfiguration.h"
#include "game/core/Scripts.h"
#include "game/progression/Reward.h"
#include "game/race/TrackManager.h"
#include "game/race/TrackScript.h"

#include <algorithm>

namespace {

// Returns a reference into Data::Shared, not a copy. There is no fallback here: the table has to
// exist, while GetUnlockLevel uses find and copes without one.
const EntryDict& pTable(const char* aName) {
    return Data::Shared.at(aName)->d();
}

bool pContains(const std::vector<std::string>& aList, const std::string& aName) {
    return std::find(aList.begin(), aList.end(), aName) != aList.end();
}

// Erases every copy of the name and does nothing when it is absent, so a buy method can call it
// for an item that was never marked new.
void pRemoveNew(const std::string& aName) {
    std::erase(Data::newItemList, aName);
}

// Takes the shared pointer by reference so that a configuration made here is stored back in Data.
// A later call then finds the same object, and callers need no null check.
RunConfiguration& pConfig(std::shared_ptr<RunConfiguration>& aConfig) {
    if (!aConfig) {
        aConfig = std::make_shared<RunConfiguration>();
    }
    return *aConfig;
}

RunConfiguration& pCurrent() {
    return pConfig(Data::currRunConfig);
}

// All categories share one new list, so the names of a category are picked out by its full item
// list. The result keeps the order of the new list, not that of the table.
std::vector<std::string> pNewOf(const std::vector<std::string>& anAll) {
    std::vector<std::string> out;
    for (const std::string& name : Data::newItemList) {
        if (pContains(anAll, name)) {
            out.push_back(name);
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- vehicles

std::vector<std::string> Shop::pGetAllVehicles() {
    return pTable("Car").keys();
}

const std::vector<std::string>& Shop::GetBoughtVehicles() {
    return Data::boughtVehicles;
}

const std::vector<std::string>& Shop::GetUnlockedVehicles() {
    return Data::unlockedVehicles;
}

std::string Shop::GetCurrentVehicle() {
    return pCurrent().vehicle;
}

int Shop::GetVehicleCost(const std::string& aVehicle) {
    return pTable("CarSetting").at(aVehicle)->d().at("Cost")->i();
}

// The two logged refusals mean that the caller asked about an item it should not offer. Too few
// coins is an ordinary answer and logs nothing here.
bool Shop::pCanBuyVehicle(const std::string& aVehicle) {
    if (!pContains(Data::unlockedVehicles, aVehicle)) {
        engine::log::error("Shop::CanBuyVehicle was called while player didn't unlock! Vehicle: " +
                           aVehicle);
        return false;
    }
    if (pContains(Data::boughtVehicles, aVehicle)) {
        engine::log::error(
            "Shop::CanBuyVehicle was called while player already bought the vehicle! Vehicle: " +
            aVehicle);
        return false;
    }
    return Data::coins >= GetVehicleCost(aVehicle);
}

// Buying does not equip: the vehicle only becomes eligible for pSetCurrentVehicle. A refusal for a
// locked or owned vehicle logs two lines, one from the check and one from here.
void Shop::pBuyVehicle(const std::string& aVehicle) {
    if (!CanBuyVehicle(aVehicle)) {
        engine::log::error(
            "Shop::BuyVehicle was called while player cannot buy the vehicle! Vehicle: " +
            aVehicle);
        return;
    }
    Data::coins -= GetVehicleCost(aVehicle);
    Data::boughtVehicles.push_back(aVehicle);
    pRemoveNew(aVehicle);
}

void Shop::pSetCurrentVehicle(const std::string& aVehicle) {
    if (!pContains(Data::boughtVehicles, aVehicle)) {
        engine::log::error("Shop::SetCurrentVehicle was called while player has not yet bought "
                           "the vehicle! Vehicle: " +
                           aVehicle);
        return;
    }
    RunConfiguration& config = pCurrent();
    config.vehicle = aVehicle;
    // Each vehicle remembers its own paint job, so the configuration's pimp has to change together
    // with its vehicle. equippedPimps needs an entry for the vehicle.
    config.pimp = Data::equippedPimps.at(aVehicle);
    Data::lastPlayerSelectVehicle = aVehicle;
    Data::playerCar = aVehicle;
    const std::string model = pTable("Car").at(aVehicle)->d().at("Model")->s();
    // With a track running, the model is handed to the track manager for the swap. Without one,
    // the model name is only noted in Data.
    if (Scripts::trackScript != nullptr && Scripts::trackScript->trackManager) {
        Scripts::trackScript->trackManager->SwitchPlayerVehicle(model);
    } else {
        Data::playerCarModel = model;
    }
}

// ---------------------------------------------------------------- gadgets

std::vector<std::string> Shop::pGetAllGadgets() {
    return pTable("Gadgets").keys();
}

const std::vector<std::string>& Shop::GetUnlockedGadgets() {
    return Data::unlockedGadgets;
}

// The reference points into the current run configuration, so it must not be kept after that
// configuration is replaced.
const std::vector<std::string>& Shop::GetCurrentGadgets() {
    return pCurrent().gadgets;
}

int Shop::GetGadgetCost(const std::string& aGadget) {
    return pTable("Gadgets").at(aGadget)->d().at("Cost")->i();
}

// Owning the gadget already is no reason to refuse, unlike with vehicles and pimps, because
// further uses can be queued.
bool Shop::pCanBuyGadget(const std::string& aGadget) {
    if (!pContains(Data::unlockedGadgets, aGadget)) {
        engine::log::error("Shop::CanBuyGadget was called while player didn't unlock! Gadget: " +
                           aGadget);
        return false;
    }
    return Data::coins >= GetGadgetCost(aGadget);
}

int Shop::GetNumOwnedGadgets(const std::string& aGadget) {
    return Data::queuedGadgets.at(aGadget) + (pContains(pCurrent().gadgets, aGadget) ? 1 : 0);
}

// The first use goes into the current configuration and the rest into the queue; each is paid for
// at once. With 120 coins, a price of 50 and none owned, the first purchase leaves 70 coins and
// adds 50 to coinCost, the second leaves 20 and queues one use, and a third is refused.
void Shop::pBuyGadget(const std::string& aGadget) {
    if (!CanBuyGadget(aGadget)) {
        engine::log::error("Shop::AddGadget was called while player does not have enough money "
                           "or did not unlock! Gadget: " +
                           aGadget);
        return;
    }
    const int price = GetGadgetCost(aGadget);
    RunConfiguration& config = pCurrent();
    if (pContains(config.gadgets, aGadget)) {
        // coinCost stays as it is for a queued use; pUpdateGadgetQueueIntoConfig adds the price
        // when the use enters a configuration.
        Data::queuedGadgets.at(aGadget) += 1;
    } else {
        config.gadgets.push_back(aGadget);
        config.coinCost += price;
    }
    Data::coins -= price;
    pRemoveNew(aGadget);
}

// ---------------------------------------------------------------- upgrades

std::vector<std::string> Shop::pGetAllUpgrades() {
    return pTable("Upgrades").keys();
}

const std::vector<std::string>& Shop::GetUnlockedUpgrades() {
    return Data::unlockedUpgrades;
}

int Shop::GetUpgradeLevel(const std::string& anUpgrade) {
    return Data::upgradedLevels.at(anUpgrade);
}

// The price columns count from 1, the level from 0: at level 2 the price is read from "Cost3", at
// level 4 from "Cost5".
int Shop::GetUpgradeCost(const std::string& anUpgrade) {
    const int level = GetUpgradeLevel(anUpgrade);
    if (level >= 5) {
        return 0;
    }
    return pTable("Upgrades").at(anUpgrade)->d().at("Cost" + std::to_string(level + 1))->i();
}

bool Shop::pCanBuyUpgrade(const std::string& anUpgrade) {
    if (!pContains(Data::unlockedUpgrades, anUpgrade)) {
        engine::log::error("Shop::CanBuyUpgrade was called while player didn't unlock! Upgrade: " +
                           anUpgrade);
        return false;
    }
    // This must come before the price test: GetUpgradeCost returns 0 at level 5, and any balance
    // of 0 or more would pass.
    if (GetUpgradeLevel(anUpgrade) >= 5) {
        return false;
    }
    return Data::coins >= GetUpgradeCost(anUpgrade);
}

void Shop::pBuyUpgrade(const std::string& anUpgrade) {
    if (!CanBuyUpgrade(anUpgrade)) {
        engine::log::error("Shop::AddUpgrade was called while player does not have enough money "
                           "or did not unlock or maxed out! Upgrade: " +
                           anUpgrade);
        return;
    }
    // The price depends on the level, so it is taken before the level rises. At level 2 this
    // charges "Cost3"; after the increment it would charge "Cost4".
    Data::coins -= GetUpgradeCost(anUpgrade);
    Data::upgradedLevels.at(anUpgrade) += 1;
    pRemoveNew(anUpgrade);
}

// ---------------------------------------------------------------- pimps

std::vector<std::string> Shop::pGetAllPimps() {
    const EntryDict& pimps = pTable("Pimps");
    std::vector<std::string> out;
    for (const auto& [name, entry] : pimps) {
        const std::string& vehicle = entry->d().at("Vehicle")->s();
        // The count includes the entry itself, so 2 means that the vehicle has at least one other
        // paint job. A vehicle with three gives all three names, a vehicle with one gives none.
        const auto count = std::count_if(pimps.begin(), pimps.end(), [&](const auto& anOther) {
            return anOther.second->d().at("Vehicle")->s() == vehicle;
        });
        if (count >= 2) {
            out.push_back(name);
        }
    }
    return out;
}

const std::vector<std::string>& Shop::GetBoughtPimps() {
    return Data::boughtPimps;
}

const std::vector<std::string>& Shop::GetUnlockedPimps() {
    return Data::unlockedPimps;
}

// For the vehicle in the current configuration that configuration decides; for others the
// remembered paint job does.
std::string Shop::GetCurrentPimp(const std::string& aVehicle) {
    const RunConfiguration& config = pCurrent();
    return aVehicle == config.vehicle ? config.pimp : Data::equippedPimps.at(aVehicle);
}

// Unlike pGetAllPimps, this also returns the paint job of a vehicle that has just one.
std::vector<std::string> Shop::GetAvailablePimps(const std::string& aVehicle) {
    std::vector<std::string> out;
    for (const auto& [name, entry] : pTable("Pimps")) {
        if (entry->d().at("Vehicle")->s() == aVehicle) {
            out.push_back(name);
        }
    }
    return out;
}

int Shop::GetPimpCost(const std::string& aPimp) {
    return pTable("Pimps").at(aPimp)->d().at("Cost")->i();
}

bool Shop::pCanBuyPimp(const std::string& aPimp) {
    if (!pContains(Data::unlockedPimps, aPimp)) {
        engine::log::error("Shop::CanBuyPimp was called while player didn't unlock! Pimp: " +
                           aPimp);
        return false;
    }
    if (pContains(Data::boughtPimps, aPimp)) {
        engine::log::error(
            "Shop::CanBuyPimp was called while player already has this pimp! Pimp: " + aPimp);
        return false;
    }
    return Data::coins >= GetPimpCost(aPimp);
}

void Shop::pBuyPimp(const std::string& aPimp) {
    if (!CanBuyPimp(aPimp)) {
        engine::log::error("Shop::BuyPimp was called while player cannot buy the pimp! Pimp: " +
                           aPimp);
        return;
    }
    Data::coins -= GetPimpCost(aPimp);
    Data::boughtPimps.push_back(aPimp);
    pRemoveNew(aPimp);
}

void Shop::pSetPimp(const std::string& aPimp) {
    const std::string vehicle = pTable("Pimps").at(aPimp)->d().at("Vehicle")->s();
    // Kept per vehicle, so that pSetCurrentVehicle restores this paint job when the vehicle is
    // chosen again.
    Data::equippedPimps.set(vehicle, aPimp);
    pCurrent().pimp = aPimp;
    // Written to the next run's configuration as well, so the choice is not limited to the present
    // run.
    pConfig(Data::nextRunConfig).pimp = aPimp;
    if (Scripts::trackScript != nullptr && Scripts::trackScript->trackManager) {
        Scripts::trackScript->UpdateCarPimp();
    } else {
        engine::log::info(
            "Was unable to set the texture on the car because the track script does not exist");
    }
}

// ---------------------------------------------------------------- run configurations

int Shop::GetCurrentConfigCoins() {
    return pCurrent().coinCost;
}

// Negative when the previous configuration was cheaper: 300 before and 500 now gives -200.
// CanBuyPrevConfiguration then accepts, and pUsePrevConfig pays 200 coins back.
int Shop::GetCoinDifferenceWithPrevConf() {
    return pConfig(Data::prevRunConfig).coinCost - pCurrent().coinCost;
}

bool Shop::CanBuyPrevConfiguration() {
    return Data::coins >= GetCoinDifferenceWithPrevConf();
}

void Shop::pUsePrevConfig() {
    if (!CanBuyPrevConfiguration()) {
        engine::log::error(
            "Shop::UsePrevConfig was called while player does not have enough money");
        return;
    }
    // The charge comes before the copy because the difference is worked out from the current
    // configuration, which the copy writes to.
    Data::coins -= GetCoinDifferenceWithPrevConf();
    pConfig(Data::prevRunConfig).CopyToRunConfiguration(pCurrent());
}

// Moves one use of each queued gadget that the configuration lacks. A queue of 2 drops to 1; a
// gadget already in the configuration keeps its queue. Coins are untouched, since the use was paid
// for when bought.
void Shop::pUpdateGadgetQueueIntoConfig() {
    RunConfiguration& config = pCurrent();
    // The names are collected first, so the queue is not changed while it is being walked.
    std::vector<std::string> moving;
    for (const auto& [gadget, count] : Data::queuedGadgets) {
        if (count > 0 && !pContains(config.gadgets, gadget)) {
            moving.push_back(gadget);
        }
    }
    for (const std::string& gadget : moving) {
        config.gadgets.push_back(gadget);
        Data::queuedGadgets.at(gadget) -= 1;
        config.coinCost += GetGadgetCost(gadget);
    }
}

// ---------------------------------------------------------------- new items

std::vector<std::string> Shop::GetNewVehicles() {
    return pNewOf(GetAllVehicles());
}

std::vector<std::string> Shop::GetNewPimps() {
    return pNewOf(GetAllPimps());
}

std::vector<std::string> Shop::GetNewGadgets() {
    return pNewOf(GetAllGadgets());
}

std::vector<std::string> Shop::GetNewUpgrades() {
    return pNewOf(GetAllUpgrades());
}

int Shop::GetUnlockLevel(const std::string& anItem) {
    const DicEntry* levels = Data::Shared.find("Levels");
    if (levels == nullptr) {
        return 0;
    }
    for (const auto& [key, entry] : levels->d()) {
        for (const DicEntryPtr& text : entry->d().at("Rewards")->l()) {
            const std::string& reward = text->s();
            // The reward must start with "Unlock_" and end in "_" plus the item. For "Tank",
            // "Unlock_Vehicle_Tank" has 19 characters and is compared from position 14, "_Tank".
            // The length test keeps that position from wrapping below zero.
            if (reward.rfind("Unlock_", 0) == 0 && reward.size() > anItem.size() &&
                reward.compare(reward.size() - anItem.size() - 1, std::string::npos,
                               "_" + anItem) == 0) {
                // Skips the first five characters of the level's key; the rest must begin with a
                // number, or std::stoi throws.
                return std::stoi(key.substr(5));
            }
        }
    }
    return 0;
}

// Stays silent when there is no audio manager.
void Shop::PlayRefusal() {
    if (Scripts::audioManager != nullptr) {
        Scripts::audioManager->PlaySFX("CannotBuy_SFX");
    }
}
