/*
 * Moves missions on in two steps that must alternate. At race finish pHandleCompletedMissions
 * raises the mission numbers and pays the rewards while the finished objects stay current; at the
 * next track start pUpdateMissions swaps in their successors. The completed flag links the two
 * steps, and Data::completedMissions holds the finished missions in between.
 */
#include "game/progression/Missions.h"

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/progression/Reward.h"

#include <algorithm>
#include <memory>

namespace {

constexpr Mission::Type kKinds[] = {Mission::SCORE, Mission::WRECK, Mission::MISC};

std::shared_ptr<Mission> pShared(Mission::Type aType) {
    switch (aType) {
    case Mission::SCORE:
        return Data::scoreMission;
    case Mission::WRECK:
        return Data::wreckMission;
    case Mission::MISC:
        return Data::miscMission;
    }
    return nullptr;
}

// Progress is kept in the preference store under the mission's name.
void pStoreProgress() {
    for (Mission::Type kind : kKinds) {
        if (Mission* mission = Missions::Current(kind)) {
            engine::Prefs::instance().setInt(mission->missionName, mission->GetCurrent());
        }
    }
}

} // namespace

void Missions::pUpdateMissions() {
    Data::completedMissions.clear();
    for (Mission::Type kind : kKinds) {
        Mission* mission = Current(kind);
        if (mission != nullptr && mission->completed) {
            pGetNewMission(kind);
            // Current is asked again because mission points to the replaced object. The last
            // mission of a table repeats under the same name and would load its finished count, so
            // it is set to 0.
            Current(kind)->Reset();
        }
    }
    pStoreProgress();
}

void Missions::pHandleCompletedMissions() {
    for (Mission::Type kind : kKinds) {
        std::shared_ptr<Mission> mission = pShared(kind);
        if (mission == nullptr || !mission->completed) {
            continue;
        }
        int& number = Data::currentMissions.at(kind);
        // Stops at the table's size: with 20 missions, 19 becomes 20 and 20 stays 20.
        number = std::min(number + 1, TableSize(kind));
        Data::completedMissions.push_back(mission);
    }
    // The run's progress is kept now, with the save that follows the race, so
    // quitting before the next track start does not lose it.
    pStoreProgress();
    for (const std::shared_ptr<Mission>& mission : Data::completedMissions) {
        for (const std::string& reward : mission->reward) {
            pHandleReward(true, reward);
        }
    }
}

void Missions::pHandleReward(bool anIsMissionReward, const std::string& aRewardItem) {
    // Applied before it is moved into the list; if Apply throws, nothing is listed.
    Reward reward(aRewardItem);
    reward.Apply();
    (anIsMissionReward ? Data::missionRewards : Data::levelUpRewards).push_back(std::move(reward));
}

void Missions::pAddLevelReward(const std::string& aRewardItem) {
    pHandleReward(false, aRewardItem);
}
