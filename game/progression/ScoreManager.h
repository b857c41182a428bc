// ScoreManager: turns the events of a run into points. Every wrecked traffic
// vehicle, broken prop, fallen building, cash pick-up, multiplier, stunt bonus
// and chain combo becomes a ScoreEntry in one of the five run lists of Data,
// and its points go into the matching sum and the run total. Points come from
// the Shared data; the manager keeps no table of its own. Destroyed objects
// and chain combos stop counting once the race has finished; cash, multipliers
// and stunt bonuses still count. One instance for the whole program, held by
// Scripts. Not the chain window's countdown (the run manager runs it).
#pragma once

#include <set>
#include <string>

class ScoreManager {
public:
    enum class Bonus { SPEED = 1, JUMPHEIGHT = 2, JUMPDISTANCE = 3 };

    // Starts with no bonuses and a clean run (Reset).
    ScoreManager();

    void DestroyedTraffic(const std::string& aTrafficName);
    void DestroyedDestructible(const std::string& aDestructibleName);
    void DestroyedBuilding(const std::string& aBuildingName);
    void ObtainedCashBonus();
    void ObtainedCashBonusBig();
    // The multipliers apply to the whole run total and compound.
    void Obtained2XMultiplier();
    void Obtained4XMultiplier();
    // Does not refuse a repeat: the run manager asks HasBonus first.
    // Raises GameError for a value that is not a Bonus.
    void AddBonus(Bonus aBonus);
    // aChainSizeBonus: "ChainReactionSmall", "ChainReactionMedium" or "ChainReactionBig".
    void AddChainComboBonus(const std::string& aChainSizeBonus);
    bool HasBonus(Bonus aBonus) const;
    // Empties the bonuses, the five lists and the sums; the multiplier back to 1.
    // The chain counter and its window are left to the run manager.
    void Reset();

private:
    static bool pRaceFinished();

    std::set<Bonus> pBonusSet;
};
