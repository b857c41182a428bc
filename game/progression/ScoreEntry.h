// ScoreEntry: one line of a run's score lists: what scored and its points
// (for a multiplier, the factor). Entries order by their item name, so the
// results screen can keep like entries together. Not a sum or a total.
#pragma once

#include <cstdint>
#include <string>

class ScoreEntry {
public:
    ScoreEntry(std::string anItem, std::int32_t aScore);

    std::string item;   // the object's type name, or a bonus name such as "CashBonusBig"
    std::int32_t score; // points added, or the factor of a multiplier

    // Negative, zero or positive as item sorts before, with or after anOther's.
    int CompareTo(const ScoreEntry& anOther) const;
    bool operator<(const ScoreEntry& anOther) const { return CompareTo(anOther) < 0; }
    bool operator==(const ScoreEntry& anOther) const = default;
};
