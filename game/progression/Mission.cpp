/*
 * Builds missions from the shared tables, counts run reports towards their goals and detects when
 * a goal is reached. pGetNewMission forms a name from the kind and its current number; that name
 * is both the table key and the preference key from which progress is loaded. During the run each
 * Update changes its counter and hands over to pCheckGoal, which marks the mission completed; from
 * then on Update does nothing. The finished object stays in Data until Missions replaces it.
 */
#include "game/progression/Mission.h"

#include "engine/core/Prefs.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/progression/Missions.h"

#include <algorithm>
#include <memory>

namespace {

std::vector<std::string> pStrings(const EntryList& aList) {
    std::vector<std::string> out;
    out.reserve(aList.size());
    for (const DicEntryPtr& e : aList) {
        out.push_back(e->s());
    }
    return out;
}

bool pContains(const std::vector<std::string>& aList, const std::string& aName) {
    return std::find(aList.begin(), aList.end(), aName) != aList.end();
}

std::string pProgress(int aCurrent, int aGoal) {
    return std::to_string(aCurrent) + "/" + std::to_string(aGoal);
}

constexpr Mission::Type kKinds[] = {Mission::SCORE, Mission::WRECK, Mission::MISC};

std::shared_ptr<Mission> pCurrentOf(Mission::Type aType) {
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

} // namespace

std::string Mission::TableName(Type aType) {
    switch (aType) {
    case SCORE:
        return "ScoreMissions";
    case WRECK:
        return "WreckMissions";
    case MISC:
        return "MiscMissions";
    }
    throw GameError("Mission::Mission, Unknown mission type!");
}

std::string Mission::NamePrefix(Type aType) {
    switch (aType) {
    case SCORE:
        return "ScoreMission_";
    case WRECK:
        return "WreckMission_";
    case MISC:
        return "MiscMission_";
    }
    throw GameError("Mission::pGetNewMission, Unknown mission type");
}

// The range test comes before the cast, since the type arrives as a plain int. The derived
// constructors run after this one and read their goal from the pMissionProps it fills.
Mission::Mission(int aType, const std::string& aMissionName) : missionName(aMissionName) {
    if (aType < SCORE || aType > MISC) {
        throw GameError("Mission::Mission, Unknown mission type!");
    }
    type = static_cast<Type>(aType);
    pMissionProps = Data::Shared.at(TableName(type))->d().at(aMissionName)->d();
    xp = pMissionProps.at("XP")->i();
    reward = pStrings(pMissionProps.at("Reward")->l());
}

// Runs after each report that reaches an open mission. clearedNotice may be null, and then only
// the mark is set; a callback still sees completed as false. Since Update returns early
// afterwards, later reports do not repeat the notice.
void Mission::pCheckGoal() {
    if (GetCurrent() < GetGoal()) {
        return;
    }
    // The notice first, then the mark: the display shows it once, at once.
    if (clearedNotice) {
        clearedNotice(*this);
    }
    completed = true;
}

ScoreMission::ScoreMission(const std::string& aMissionName) : Mission(SCORE, aMissionName) {
    goalScore = pMissionProps.at("Score")->i();
}

void ScoreMission::Update(int aScore) {
    if (completed) {
        return;
    }
    // Replaces the count instead of adding to it, so a value loaded from the preference store
    // lasts only until the first report. With a goal of 5000, reports of 4800 and 5200 complete
    // the mission at the second and leave 5200 standing.
    currentScore = aScore;
    pCheckGoal();
}

std::string ScoreMission::getProgress() const {
    return pProgress(currentScore, goalScore);
}

WreckMission::WreckMission(const std::string& aMissionName) : Mission(WRECK, aMissionName) {
    wreckObjects = pStrings(pMissionProps.at("WreckObject")->l());
    // Only the first entry can be a keyword: with {"Vehicles", "Bus"} every vehicle counts and
    // "Bus" is not looked at. An empty list gives CUSTOM, which matches nothing.
    const std::string first = wreckObjects.empty() ? std::string() : wreckObjects.front();
    if (first == "All") {
        pWreckType = ALL;
    } else if (first == "Vehicles") {
        pWreckType = VEHICLES;
    } else if (first == "Destructibles") {
        pWreckType = DESTRUCTIBLES;
    } else {
        pWreckType = CUSTOM;
    }
    goalAmount = pMissionProps.at("Amount")->i();
}

void WreckMission::Update(const std::string& anObject, WreckType anObjectType) {
    if (completed) {
        return;
    }
    bool counts = false;
    switch (pWreckType) {
    case ALL:
        counts = true;
        break;
    case VEHICLES:
    case DESTRUCTIBLES:
        counts = anObjectType == pWreckType;
        break;
    case CUSTOM:
        counts = pContains(wreckObjects, anObject);
        break;
    }
    if (counts) {
        ++currentAmount;
    }
    pCheckGoal();
}

std::string WreckMission::getProgress() const {
    return pProgress(currentAmount, goalAmount);
}

MiscMission::MiscMission(const std::string& aMissionName) : Mission(MISC, aMissionName) {
    collectObjects = pStrings(pMissionProps.at("CollectObject")->l());
    // && binds tighter than ?:, so an empty list skips front() and becomes CUSTOM.
    pCollectType = !collectObjects.empty() && collectObjects.front() == "All" ? ALL : CUSTOM;
    goalAmount = pMissionProps.at("Amount")->i();
}

void MiscMission::Update(const std::string& anObject, CollectType aCollectType) {
    if (completed) {
        return;
    }
    bool counts = false;
    switch (pCollectType) {
    case ALL:
        counts = true;
        break;
    case TRIGGER:
        counts = aCollectType == TRIGGER;
        break;
    // The prefix has 17 characters, so "ExplosionTrigger_Bank" is looked up as "Bank". The size
    // test is needed because substr throws when its start lies past the end; shorter names are
    // compared whole.
    case CUSTOM: {
        // A trigger is reported as "ExplosionTrigger_<building>"; the list names the building.
        const std::string name =
            aCollectType == TRIGGER && anObject.size() >= 17 ? anObject.substr(17) : anObject;
        counts = pContains(collectObjects, name);
        break;
    }
    }
    if (counts) {
        ++currentAmount;
    }
    pCheckGoal();
}

std::string MiscMission::getProgress() const {
    return pProgress(currentAmount, goalAmount);
}

// ---------------------------------------------------------------- building the current missions

Mission* Missions::Current(Mission::Type aType) {
    // The pointer does not own the mission, which may be gone once Data lets go of it, so fetch it
    // again after pGetNewMission has replaced it.
    return pCurrentOf(aType).get();
}

int Missions::TableSize(Mission::Type aType) {
    return static_cast<int>(Data::Shared.at(Mission::TableName(aType))->d().size());
}

void Missions::pInitMissions() {
    // Each kind's enum value, 0 to 2, is used as an index into this list.
    if (Data::currentMissions.size() != 3) {
        throw GameError("The number of current missions was not equal to three.");
    }
    for (Mission::Type kind : kKinds) {
        pGetNewMission(kind);
    }
}

void Missions::pGetNewMission(int aMissionType) {
    if (aMissionType < Mission::SCORE || aMissionType > Mission::MISC) {
        throw GameError("Mission::pGetNewMission, Unknown mission type");
    }
    const auto kind = static_cast<Mission::Type>(aMissionType);
    const std::string name =
        Mission::NamePrefix(kind) + std::to_string(Data::currentMissions.at(aMissionType));
    std::shared_ptr<Mission> mission;
    switch (kind) {
    case Mission::SCORE:
        Data::scoreMission = std::make_shared<ScoreMission>(name);
        mission = Data::scoreMission;
        break;
    case Mission::WRECK:
        Data::wreckMission = std::make_shared<WreckMission>(name);
        mission = Data::wreckMission;
        break;
    case Mission::MISC:
        Data::miscMission = std::make_shared<MiscMission>(name);
        mission = Data::miscMission;
        break;
    }
    // A name without stored progress starts at 0. completed stays false even if the loaded value
    // meets the goal; the next Update decides.
    mission->SetCurrent(engine::Prefs::instance().getInt(name, 0));
}
