// Reward: one thing the player can win, parsed from a reward string
// "<Type>_<Category>_<Item>": type "Unlock", "OneRun" or "Give"; the item is
// the text after the last "_". Apply() unlocks it, lends it for the next run
// or hands it out. Kept in Data's reward lists until the unlock screen has
// shown it. Not the unlocking itself (Unlocks).
#pragma once

#include <string>

class Reward {
public:
    // Raises GameError "Unknown reward type: X" or "Unknown reward category: X".
    explicit Reward(const std::string& aRewardString);

    std::string type; // "OneRun", "Unlock" or "Give"
    std::string
        category; // "Vehicle", "Pimp", "Gadget", "Upgrade", "Traffic", "Trigger", "Coins", "Track"
    std::string item;     // e.g. "Schoolbus"
    std::string hashName; // the whole string; the key of its picture

    // Applies it now. Raises GameError for a combination the type does not
    // allow; a "Give_Coins" whose amount is missing only logs.
    void Apply() const;
};
