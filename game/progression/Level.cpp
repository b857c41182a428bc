/*
 * Turns experience points into player levels, using the "Levels" table of Data::Shared. The entry
 * for level n holds the XP needed to rise to n and the rewards for it, so progress is measured
 * against the entry after the current level. Data::playerLevel and Data::XPWithinLevel hold the
 * state, the second counting only what was earned since the last level-up. One path adds points
 * during play and hands out every reward; the other rebuilds both fields from the completed
 * missions.
 */
#include "game/progression/Level.h"

#include "engine/core/Log.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/progression/MedalsManager.h"
#include "game/progression/Mission.h"
#include "game/progression/Missions.h"
#include "game/progression/Reward.h"

#include <string>

namespace {

const EntryDict& pLevels() {
    return Data::Shared.at("Levels")->d();
}

const EntryDict& pLevelEntry(int aLevel) {
    return pLevels().at("Level" + std::to_string(aLevel))->d();
}

} // namespace

int Level::pGetReqXPInCurLevel() {
    return pLevelEntry(Data::playerLevel + 1).at("XP")->i();
}

// Gains at most one level a call and returns true when it did. With 100 needed, 90 held and 30
// added, the level rises and 20 are carried over.
bool Level::pAddExperience(int aXP) {
    Data::XPWithinLevel += aXP;
    const EntryDict& entry = pLevelEntry(Data::playerLevel + 1);
    const int required = entry.at("XP")->i();
    engine::log::info("Added XP: " + std::to_string(aXP) + "- xp progress: " +
                      std::to_string(Data::XPWithinLevel) + "/" + std::to_string(required));
    if (Data::XPWithinLevel < required) {
        return false;
    }
    Data::playerLevel += 1;
    Data::XPWithinLevel -= required;
    for (const DicEntryPtr& reward : entry.at("Rewards")->l()) {
        Missions::pHandleReward(false, reward->s());
    }
    engine::log::info("Leveled up: Level " + std::to_string(Data::playerLevel) +
                      " and XP added into new level: " + std::to_string(Data::XPWithinLevel));
    if (Scripts::medalManager) {
        Scripts::medalManager->updateMedal(MedalsManager::TERROROFTRAFFFIC, Data::playerLevel);
    }
    return true;
}

void Level::pComputePlayerLevelAndXPBasedOnMissions() {
    // Only the missions below the current numbers count: a table's last
    // mission, completed again and again, adds nothing.
    int sum = 0;
    for (Mission::Type kind : {Mission::SCORE, Mission::WRECK, Mission::MISC}) {
        const EntryDict& table = Data::Shared.at(Mission::TableName(kind))->d();
        // With a current mission number of 4, missions 1 to 3 are summed; with 1, none are.
        for (int n = 1; n < Data::currentMissions.at(kind); ++n) {
            sum += table.at(Mission::NamePrefix(kind) + std::to_string(n))->d().at("XP")->i();
        }
    }
    int level = 1;
    const int entries = static_cast<int>(pLevels().size());
    for (int n = 2; n < entries; ++n) {
        const EntryDict& entry = pLevelEntry(n);
        const int required = entry.at("XP")->i();
        if (sum < required) {
            continue;
        }
        level += 1;
        sum -= required;
        // Unlocks only: coins and lent items were handed out when the level was reached.
        for (const DicEntryPtr& text : entry.at("Rewards")->l()) {
            Reward reward(text->s());
            if (reward.type == "Unlock") {
                reward.Apply();
            }
        }
    }
    // Both fields are overwritten, not added to, so calling this again with the same missions
    // gives the same level.
    Data::playerLevel = level;
    Data::XPWithinLevel = sum;
}
