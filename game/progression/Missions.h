// Missions: the rules of the three current missions. Builds them at start-up
// from Data::currentMissions, replaces the completed ones when the next track
// starts (writing every mission's progress to the preference store), and at
// race finish advances the mission numbers and applies the rewards. A static
// facade without state: the missions live in Data. Not the mission objects
// themselves (Mission).
#pragma once

#include "game/progression/Mission.h"

#include <string>

class Missions {
public:
    Missions() = delete;

    // Needs exactly three current mission numbers; raises GameError "The
    // number of current missions was not equal to three." otherwise.
    static void InitMissions() { pInitMissions(); }
    // At each track start, after the score reset.
    static void UpdateMissions() { pUpdateMissions(); }
    // First step of the race finish.
    static void HandleCompletedMissions() { pHandleCompletedMissions(); }
    // A level's reward: applied now and listed in Data::levelUpRewards.
    static void AddLevelReward(const std::string& aRewardItem) { pAddLevelReward(aRewardItem); }
    // Applies the reward string now and lists it (mission or level rewards).
    static void pHandleReward(bool anIsMissionReward, const std::string& aRewardItem);

    // The current mission of a kind (Data::scoreMission, ...), or nullptr.
    static Mission* Current(Mission::Type aType);
    // Number of missions of the kind's table.
    static int TableSize(Mission::Type aType);

private:
    static void pInitMissions();
    static void pUpdateMissions();
    static void pHandleCompletedMissions();
    static void pAddLevelReward(const std::string& aRewardItem);
    // Builds the kind's current mission from its number and loads its progress.
    static void pGetNewMission(int aMissionType);
};
