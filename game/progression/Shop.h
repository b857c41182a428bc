// Shop: the shop rules for its four categories (vehicles, paint jobs called
// pimps, gadgets, upgrades): what exists, what may be bought with coins, what
// buying changes, what is equipped and new, and how the run's gadgets are
// priced. A static facade without state: everything lives in Data and the run
// configurations. Refusals log an error line and change nothing. Not the shop
// screen (ShopPanel).
#pragma once

#include <string>
#include <vector>

class Shop {
public:
    Shop() = delete;

    // ---- vehicles
    static std::vector<std::string> GetAllVehicles() { return pGetAllVehicles(); }
    static const std::vector<std::string>& GetBoughtVehicles();
    static const std::vector<std::string>& GetUnlockedVehicles();
    static std::string GetCurrentVehicle();
    static int GetVehicleCost(const std::string& aVehicle);
    static bool CanBuyVehicle(const std::string& aVehicle) { return pCanBuyVehicle(aVehicle); }
    static void BuyVehicle(const std::string& aVehicle) { pBuyVehicle(aVehicle); }
    // Equips a bought vehicle and swaps it in the scene when a track is running.
    static void SetCurrentVehicle(const std::string& aVehicle) { pSetCurrentVehicle(aVehicle); }

    // ---- gadgets
    static std::vector<std::string> GetAllGadgets() { return pGetAllGadgets(); }
    static const std::vector<std::string>& GetUnlockedGadgets();
    static const std::vector<std::string>& GetCurrentGadgets();
    static int GetGadgetCost(const std::string& aGadget);
    static bool CanBuyGadget(const std::string& aGadget) { return pCanBuyGadget(aGadget); }
    // queued uses + 1 when the gadget is in the current configuration
    static int GetNumOwnedGadgets(const std::string& aGadget);
    static void BuyGadget(const std::string& aGadget) { pBuyGadget(aGadget); }

    // ---- upgrades
    static std::vector<std::string> GetAllUpgrades() { return pGetAllUpgrades(); }
    static const std::vector<std::string>& GetUnlockedUpgrades();
    static int GetUpgradeLevel(const std::string& anUpgrade);
    // 0 at level 5, else the next level's price.
    static int GetUpgradeCost(const std::string& anUpgrade);
    static bool CanBuyUpgrade(const std::string& anUpgrade) { return pCanBuyUpgrade(anUpgrade); }
    static void BuyUpgrade(const std::string& anUpgrade) { pBuyUpgrade(anUpgrade); }

    // ---- pimps (only of vehicles with at least two)
    static std::vector<std::string> GetAllPimps() { return pGetAllPimps(); }
    static const std::vector<std::string>& GetBoughtPimps();
    static const std::vector<std::string>& GetUnlockedPimps();
    static std::string GetCurrentPimp(const std::string& aVehicle);
    static std::vector<std::string> GetAvailablePimps(const std::string& aVehicle);
    static int GetPimpCost(const std::string& aPimp);
    static bool CanBuyPimp(const std::string& aPimp) { return pCanBuyPimp(aPimp); }
    static void BuyPimp(const std::string& aPimp) { pBuyPimp(aPimp); }
    static void SetPimp(const std::string& aPimp) { pSetPimp(aPimp); }

    // ---- run configurations
    static int GetCurrentConfigCoins();
    static int GetCoinDifferenceWithPrevConf();
    static bool CanBuyPrevConfiguration();
    static void UsePrevConfig() { pUsePrevConfig(); }
    // Each run starts with one use of every queued gadget (called at track start).
    static void UpdateGadgetQueueIntoConfig() { pUpdateGadgetQueueIntoConfig(); }

    // ---- new items
    static std::vector<std::string> GetNewVehicles();
    static std::vector<std::string> GetNewPimps();
    static std::vector<std::string> GetNewGadgets();
    static std::vector<std::string> GetNewUpgrades();

    // The level at which a vehicle or paint job comes (the shop's lock
    // labels read it): the first level of "Levels" whose rewards unlock it,
    // 0 when no level does (then a mission or crate brings it, or it is
    // unlocked from the start).
    static int GetUnlockLevel(const std::string& anItem);

    // Plays the refusal sound (shop screen: a tap on something too dear).
    static void PlayRefusal();

private:
    static std::vector<std::string> pGetAllVehicles();
    static std::vector<std::string> pGetAllGadgets();
    static std::vector<std::string> pGetAllUpgrades();
    static std::vector<std::string> pGetAllPimps();
    static bool pCanBuyVehicle(const std::string& aVehicle);
    static bool pCanBuyGadget(const std::string& aGadget);
    static bool pCanBuyUpgrade(const std::string& anUpgrade);
    static bool pCanBuyPimp(const std::string& aPimp);
    static void pBuyVehicle(const std::string& aVehicle);
    static void pSetCurrentVehicle(const std::string& aVehicle);
    static void pBuyGadget(const std::string& aGadget);
    static void pBuyUpgrade(const std::string& anUpgrade);
    static void pBuyPimp(const std::string& aPimp);
    static void pSetPimp(const std::string& aPimp);
    static void pUsePrevConfig();
    static void pUpdateGadgetQueueIntoConfig();
};
