// Mission, ScoreMission, WreckMission, MiscMission: the player's three current
// missions, one of each kind. Each is built from its entry in the shared table
// "<Kind>Missions" (stars "XP", reward strings "Reward", the goal), counts the
// reports of the run, and when its goal is reached tells the in-race display
// at once and marks itself completed. Completing, rewards and replacing are
// the Missions facade's; progress between runs lives in the preference store
// under the mission's name. Plain objects held by Data.
#pragma once

#include "game/core/DicEntry.h"

#include <string>
#include <vector>

class Mission {
public:
    enum Type { SCORE = 0, WRECK = 1, MISC = 2 };

    // Reads the entry aMissionName of the kind's table. Raises GameError
    // "Mission::Mission, Unknown mission type!" for a type above 2, and the
    // dictionary's missing-key error for a missing entry or key.
    Mission(int aType, const std::string& aMissionName);
    virtual ~Mission() = default;
    Mission(const Mission&) = default;
    Mission& operator=(const Mission&) = default;

    Type type = SCORE;
    std::string missionName; // "ScoreMission_3", "WreckMission_4", ...
    int xp = 0;              // stars granted on completion
    std::vector<std::string> reward;
    bool completed = false;

    // "current/goal" in plain decimal, e.g. "3/10".
    virtual std::string getProgress() const = 0;
    // Progress back to 0.
    virtual void Reset() = 0;
    // The number kept in the preference store (current score or amount).
    virtual int GetCurrent() const = 0;
    virtual void SetCurrent(int aValue) = 0;
    virtual int GetGoal() const = 0;

    // "ScoreMissions", "WreckMissions", "MiscMissions".
    static std::string TableName(Type aType);
    // "ScoreMission_", "WreckMission_", "MiscMission_".
    static std::string NamePrefix(Type aType);
    // Shows a mission reached in the run (the in-race display sets it with the track).
    inline static void (*clearedNotice)(const Mission& aMission) = nullptr;

protected:
    // After counting: at the goal, the in-race display shows the notice and
    // the mission is completed.
    void pCheckGoal();

    EntryDict pMissionProps;
};

class ScoreMission : public Mission {
public:
    explicit ScoreMission(const std::string& aMissionName);

    int goalScore = 0;
    int currentScore = 0;

    // Every frame of the race with the run's score (not a total over runs).
    void Update(int aScore);
    std::string getProgress() const override;
    void Reset() override { currentScore = 0; }
    int GetCurrent() const override { return currentScore; }
    void SetCurrent(int aValue) override { currentScore = aValue; }
    int GetGoal() const override { return goalScore; }
};

class WreckMission : public Mission {
public:
    enum WreckType { ALL = 0, VEHICLES = 1, DESTRUCTIBLES = 2, CUSTOM = 3 };

    explicit WreckMission(const std::string& aMissionName);

    std::vector<std::string> wreckObjects;
    int goalAmount = 0;
    int currentAmount = 0;

    // A destroyed traffic vehicle (VEHICLES) or prop (DESTRUCTIBLES) by type name.
    void Update(const std::string& anObject, WreckType anObjectType);
    std::string getProgress() const override;
    void Reset() override { currentAmount = 0; }
    int GetCurrent() const override { return currentAmount; }
    void SetCurrent(int aValue) override { currentAmount = aValue; }
    int GetGoal() const override { return goalAmount; }
    WreckType GetWreckType() const { return pWreckType; }

private:
    WreckType pWreckType = ALL;
};

class MiscMission : public Mission {
public:
    enum CollectType { ALL = 0, TRIGGER = 1, CUSTOM = 2 };

    explicit MiscMission(const std::string& aMissionName);

    std::vector<std::string> collectObjects;
    int goalAmount = 0;
    int currentAmount = 0;

    // A collected pick-up: triggers as ("ExplosionTrigger_<building>", TRIGGER),
    // coins as ("Coin", CUSTOM), hidden packages as ("HiddenPackage", CUSTOM).
    void Update(const std::string& anObject, CollectType aCollectType);
    std::string getProgress() const override;
    void Reset() override { currentAmount = 0; }
    int GetCurrent() const override { return currentAmount; }
    void SetCurrent(int aValue) override { currentAmount = aValue; }
    int GetGoal() const override { return goalAmount; }
    CollectType GetCollectType() const { return pCollectType; }

private:
    CollectType pCollectType = ALL;
};
