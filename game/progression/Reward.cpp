/*
 * Splits a reward string into type, category and item, rejects unknown words at once, and later
 * carries the reward out on Data or through Unlocks. The constructor checks type and category
 * separately; whether they fit together is found out only in Apply. Apply keeps no record of
 * having run, so a second call adds coins or gadgets again.
 */
#include "game/progression/Reward.h"

#include "engine/core/Log.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/core/RunConfiguration.h"
#include "game/progression/Unlocks.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 3> kTypes{"Unlock", "OneRun", "Give"};
// Tracks are won like any other unlock, by level.
constexpr std::array<std::string_view, 8> kCategories{"Upgrade", "Gadget",  "Coins",   "Traffic",
                                                      "Pimp",    "Vehicle", "Trigger", "Track"};

template <std::size_t N>
bool pOneOf(const std::array<std::string_view, N>& aList, const std::string& aName) {
    return std::find(aList.begin(), aList.end(), aName) != aList.end();
}

} // namespace

Reward::Reward(const std::string& aRewardString) : hashName(aRewardString) {
    // "Unlock_Vehicle_Schoolbus" has its underscores at 6 and 14, which gives "Vehicle" as the 7
    // characters from 7 and "Schoolbus" from 15 on. With a single underscore both positions are
    // equal, category stays empty and the check below throws.
    const std::size_t first = aRewardString.find('_');
    const std::size_t last = aRewardString.rfind('_');
    type = aRewardString.substr(0, first);
    if (first != std::string::npos) {
        item = aRewardString.substr(last + 1);
        if (last > first) {
            category = aRewardString.substr(first + 1, last - first - 1);
        }
    }
    if (!pOneOf(kTypes, type)) {
        throw GameError("Unknown reward type: " + type);
    }
    if (!pOneOf(kCategories, category)) {
        throw GameError("Unknown reward category: " + category);
    }
}

void Reward::Apply() const {
    engine::log::info("Applying reward: " + type + " - " + category + " - " + item);
    if (type == "OneRun") {
        // An existing configuration is kept, so a vehicle and a pimp won together end up in the
        // same run.
        if (!Data::nextRunConfig) {
            Data::nextRunConfig = std::make_shared<RunConfiguration>();
        }
        if (category == "Vehicle") {
            Data::nextRunConfig->vehicle = item;
        } else if (category == "Pimp") {
            // A pimp whose name contains "Mustang" brings that vehicle along, replacing one set by
            // an earlier reward.
            if (item.find("Mustang") != std::string::npos) {
                Data::nextRunConfig->vehicle = "Mustang";
            }
            Data::nextRunConfig->pimp = item;
        } else {
            throw GameError("Category " + category + " was combined with Type OneRun. This is " +
                            "not a valid combination.");
        }
    } else if (type == "Unlock") {
        Unlocks::UnlockObject(category, item);
    } else if (type == "Give") {
        if (category == "Coins") {
            const EntryDict& misc = Data::Shared.at("Misc")->d();
            // item names the entry that holds the amount; it is not the amount itself.
            if (const DicEntry* amount = misc.find(item)) {
                Data::coins += amount->i();
            } else {
                engine::log::error("Error: item - " + item + " was not found in misc");
            }
        } else if (category == "Gadget") {
            Data::queuedGadgets.at(item) += 1;
        } else {
            throw GameError("Reward was invalid: Type Give was combined with category other than "
                            "Coins or Gadget, with: " +
                            category);
        }
    } else {
        throw GameError("Unknown reward type: " + type);
    }
}
