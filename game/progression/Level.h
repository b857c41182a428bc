// Level: the player's level and the experience within it. Experience comes
// from the stars of completed missions; reaching the next level's "XP" of the
// shared "Levels" table raises the level and grants its "Rewards". At start-up
// with a loaded save, level and points are recomputed from the mission
// numbers. A static facade without state: the values live in Data. Not the
// level screen (Levels).
#pragma once

class Level {
public:
    Level() = delete;

    // True when a level was gained (at most one per call).
    static bool AddExperience(int aXP) { return pAddExperience(aXP); }
    static bool AddExperiencePoint() { return pAddExperience(1); }
    // "Levels"/"Level" + (playerLevel + 1)/"XP".
    static int GetReqXPInCurLevel() { return pGetReqXPInCurLevel(); }
    static void ComputePlayerLevelAndXPBasedOnMissions() {
        pComputePlayerLevelAndXPBasedOnMissions();
    }
    // Level the screens treat as the top one: no meter is drawn from here on.
    static constexpr int kTopLevel = 10;

    static bool pAddExperience(int aXP);
    static int pGetReqXPInCurLevel();

private:
    static void pComputePlayerLevelAndXPBasedOnMissions();
};
