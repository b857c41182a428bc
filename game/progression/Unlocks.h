// Unlocks: adds items to the player's unlocked lists. Shop items (vehicles,
// paint jobs, gadgets, upgrades) are also marked new and recount the shop
// medal; traffic kinds, building triggers and tracks are not shop items. A
// static facade without state: the lists live in Data.
#pragma once

#include <string>

class Unlocks {
public:
    Unlocks() = delete;

    // By category: "Vehicle", "Pimp", "Gadget", "Upgrade", "Traffic", "Trigger",
    // "Track". Raises GameError "Unknown type in Unlock::pUnlockObject, type: X".
    static void UnlockObject(const std::string& aType, const std::string& anItem) {
        pUnlockObject(aType, anItem);
    }
    static void UnlockVehicle(const std::string& aVehicle) { pUnlockVehicle(aVehicle); }
    static void UnlockPimp(const std::string& aPimp) { pUnlockPimp(aPimp); }
    static void UnlockGadget(const std::string& aGadget) { pUnlockGadget(aGadget); }
    static void UnlockUpgrade(const std::string& anUpgrade) { pUnlockUpgrade(anUpgrade); }
    static void UnlockTraffic(const std::string& aTraffic) { pUnlockTraffic(aTraffic); }
    static void UnlockTrigger(const std::string& aTrigger) { pUnlockTrigger(aTrigger); }
    // A track by name ("Track2"); a track the game does not have is kept in
    // the list and simply not offered.
    static void UnlockTrack(const std::string& aTrack) { pUnlockTrack(aTrack); }
    static bool IsTrackUnlocked(int aTrackNumber);

private:
    static void pUnlockObject(const std::string& aType, const std::string& anItem);
    static void pUnlockVehicle(const std::string& aVehicle);
    static void pUnlockPimp(const std::string& aPimp);
    static void pUnlockGadget(const std::string& aGadget);
    static void pUnlockUpgrade(const std::string& anUpgrade);
    static void pUnlockTraffic(const std::string& aTraffic);
    static void pUnlockTrigger(const std::string& aTrigger);
    static void pUnlockTrack(const std::string& aTrack);
};
