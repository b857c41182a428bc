/*
 * Adds names to the unlocked lists in Data, at most once per list. UnlockObject picks the list
 * from a type text and goes through the same per-category methods that other code can call
 * directly. Shop items also enter Data::newItemList, from which Shop removes them on purchase.
 */
#include "game/progression/Unlocks.h"

#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/core/Scripts.h"
#include "game/progression/MedalsManager.h"

#include <algorithm>
#include <vector>

namespace {

bool pContains(const std::vector<std::string>& aList, const std::string& aName) {
    return std::find(aList.begin(), aList.end(), aName) != aList.end();
}

// A shop item: unlocked once, and shown as new until bought.
void pUnlockShopItem(std::vector<std::string>& aList, const std::string& aName) {
    // One test guards both lists: unlocking an item again, even after it was bought, does not mark
    // it new a second time.
    if (!pContains(aList, aName)) {
        aList.push_back(aName);
        Data::newItemList.push_back(aName);
    }
}

// For traffic, triggers and tracks, which have no place in the new list.
void pUnlockOnce(std::vector<std::string>& aList, const std::string& aName) {
    if (!pContains(aList, aName)) {
        aList.push_back(aName);
    }
}

} // namespace

// The medal step belongs to this path only; a direct call such as UnlockVehicle does not reach it.
void Unlocks::pUnlockObject(const std::string& aType, const std::string& anItem) {
    bool shopItem = true;
    if (aType == "Vehicle") {
        UnlockVehicle(anItem);
    } else if (aType == "Pimp") {
        UnlockPimp(anItem);
    } else if (aType == "Gadget") {
        UnlockGadget(anItem);
    } else if (aType == "Upgrade") {
        UnlockUpgrade(anItem);
    } else if (aType == "Traffic") {
        UnlockTraffic(anItem);
        shopItem = false;
    } else if (aType == "Trigger") {
        UnlockTrigger(anItem);
        shopItem = false;
    } else if (aType == "Track") {
        UnlockTrack(anItem);
        shopItem = false;
    } else {
        // Thrown before any list or medal has changed.
        throw GameError("Unknown type in Unlock::pUnlockObject, type: " + aType);
    }
    // The medal manager may not exist; the unlock itself stands without it.
    if (shopItem && Scripts::medalManager) {
        Scripts::medalManager->updateMedal(MedalsManager::SHOPMASTER, 1);
    }
}

void Unlocks::pUnlockVehicle(const std::string& aVehicle) {
    pUnlockShopItem(Data::unlockedVehicles, aVehicle);
}

void Unlocks::pUnlockPimp(const std::string& aPimp) {
    pUnlockShopItem(Data::unlockedPimps, aPimp);
}

void Unlocks::pUnlockGadget(const std::string& aGadget) {
    pUnlockShopItem(Data::unlockedGadgets, aGadget);
}

void Unlocks::pUnlockUpgrade(const std::string& anUpgrade) {
    pUnlockShopItem(Data::unlockedUpgrades, anUpgrade);
}

void Unlocks::pUnlockTraffic(const std::string& aTraffic) {
    pUnlockOnce(Data::unlockedTraffic, aTraffic);
}

void Unlocks::pUnlockTrigger(const std::string& aTrigger) {
    pUnlockOnce(Data::unlockedTriggers, aTrigger);
}

void Unlocks::pUnlockTrack(const std::string& aTrack) {
    pUnlockOnce(Data::unlockedTracks, aTrack);
}

// Builds the stored name from the number, so 2 looks for "Track2".
bool Unlocks::IsTrackUnlocked(int aTrackNumber) {
    return pContains(Data::unlockedTracks, "Track" + std::to_string(aTrackNumber));
}
