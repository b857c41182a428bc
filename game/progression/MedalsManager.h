// MedalsManager: the ten medals. Keeps one progress number per medal in
// Data::medalProgression, raises it when the game reports an event, and
// tells whether a medal is obtained (progress equal to its threshold from the
// shared "Medals" table; the shop medal's threshold is the number of shop
// items). One instance for the whole program, held by Scripts. Not the medal
// list on screen (MedalsScript).
#pragma once

#include <array>
#include <string>

class MedalsManager {
public:
    enum Medal {
        ULTRASLAM = 0,
        CARCRASHER = 1,
        BUILDINGBUSTER = 2,
        FIRESTARTER = 3,
        DEATHFROMABOVE = 4,
        SUPERCRASHER = 5,
        SHOPMASTER = 6,
        APOCALYPSENOW = 7,
        TERROROFTRAFFFIC = 8,
        GOLDENMECHANIC = 9,
    };
    static constexpr int kMedalCount = 10;

    // Recounts the shop medal and the hidden packages from the player data.
    MedalsManager();

    // The level medal follows the level: called at start-up after the level
    // recomputation.
    void FixMedalTerrorOfTrafficHack();
    bool isMedalObtained(Medal aMedal) const;
    bool isMedalObtained(int aMedal) const;
    // "1,234,567" for ULTRASLAM; "12/500" for the others; "" out of range.
    std::string getMedalProgression(Medal aMedal) const;
    std::string getMedalProgression(int aMedal) const;
    void updateMedal(Medal aMedal, int aValue) { updateMedal(aMedal, aValue, ""); }
    void updateMedal(Medal aMedal, int aValue, const std::string& anIgnored);
    void updateMedal(Medal aMedal, const std::string& aString) {
        updateMedal(aMedal, -999, aString);
    }
    void updateMedal(int aMedal, int aValue);
    // Number of medals obtained.
    int ObtainedCount() const;
    // The threshold of a medal (the shop medal's is the shop item count).
    int Threshold(Medal aMedal) const;

    // Developer cheats (--dev keys).
    void cheatNearlyGetAllMedals();
    void CheatUnlockExceptChevyNova();

private:
    int pProgress(Medal aMedal) const;
    int& pProgressRef(Medal aMedal);
    static int pUnlockedShopItems();

    std::array<Medal, kMedalCount> pConvertIntToMedal{};
    int pCountShopUnlockables = 0;
};
