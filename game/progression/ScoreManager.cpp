/*
 * Books what happens in a run as score entries and points in Data. Each event worth points looks
 * them up in the shared tables and passes through pAdd, which extends a list, that list's sum and
 * the total together. Multipliers are kept apart as a factor and are not applied to the total
 * here. Wrecked traffic and destroyed props also feed the current wreck mission. Constructing the
 * object resets the run's scores in Data.
 */
#include "game/progression/ScoreManager.h"

#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/core/Scripts.h"
#include "game/progression/MedalsManager.h"
#include "game/progression/Mission.h"
#include "game/progression/ScoreEntry.h"

#include <string_view>

namespace {

const EntryDict& pShared(std::string_view aKey) {
    return Data::Shared.at(aKey)->d();
}

// Points under aTable/aName/"Score" (aTable empty: a root entry such as a building).
int pPoints(std::string_view aTable, const std::string& aName) {
    const EntryDict& table = aTable.empty() ? Data::Shared : pShared(aTable);
    return table.at(aName)->d().at("Score")->i();
}

// Raises both sums in one place, so totalScore equals the five category sums as long as points are
// booked only through here. Entries of 100 and 50 in a fresh run give 150 in both.
void pAdd(std::vector<ScoreEntry>& aList, int& aSum, const std::string& anItem, int aPoints) {
    aList.emplace_back(anItem, aPoints);
    aSum += aPoints;
    Data::totalScore += aPoints;
}

} // namespace

ScoreManager::ScoreManager() {
    Reset();
}

bool ScoreManager::pRaceFinished() {
    return Scripts::IsRaceFinished();
}

void ScoreManager::DestroyedTraffic(const std::string& aTrafficName) {
    if (pRaceFinished()) {
        return;
    }
    // The medal manager and the wreck mission may be absent; the score is booked without them.
    if (Scripts::medalManager) {
        Scripts::medalManager->updateMedal(MedalsManager::CARCRASHER, 1);
    }
    const int points = pPoints("Traffic", aTrafficName);
    pAdd(Data::destroyedTrafficList, Data::trafficScore, aTrafficName, points);
    // Every wreck opens the chain window anew.
    ++Data::currentChainReaction;
    // Set again, not added to: after each wreck the full window is left, however much remained
    // before.
    Data::chainReactionTimeLeft = pShared("Misc").at("ChainReactionTimeLeft")->f();
    if (Data::wreckMission) {
        Data::wreckMission->Update(aTrafficName, WreckMission::VEHICLES);
    }
}

void ScoreManager::DestroyedDestructible(const std::string& aDestructibleName) {
    if (pRaceFinished()) {
        return;
    }
    const int points = pPoints("Destructible", aDestructibleName);
    pAdd(Data::destroyedDestructiblesList, Data::destructiblesScore, aDestructibleName, points);
    if (Data::wreckMission) {
        Data::wreckMission->Update(aDestructibleName, WreckMission::DESTRUCTIBLES);
    }
}

void ScoreManager::DestroyedBuilding(const std::string& aBuildingName) {
    if (pRaceFinished()) {
        return;
    }
    const int points = pPoints("", aBuildingName);
    pAdd(Data::destroyedBuildingsList, Data::buildingsScore, aBuildingName, points);
}

void ScoreManager::ObtainedCashBonus() {
    const int points = pPoints("PickUps", "CashBonusSmall");
    pAdd(Data::obtainedCashList, Data::cashScore, "CashBonusSmall", points);
}

void ScoreManager::ObtainedCashBonusBig() {
    const int points = pPoints("PickUps", "CashBonusBig");
    pAdd(Data::obtainedCashList, Data::cashScore, "CashBonusBig", points);
}

void ScoreManager::Obtained2XMultiplier() {
    // Listed without pAdd, because 2 is a factor and must not enter the points. Multipliers stack:
    // 2X followed by 4X takes the factor from 1 to 8.
    Data::obtainedExtrasList.emplace_back("ScoreMultiplier2X", 2);
    Data::scoreMultiplier *= 2;
}

void ScoreManager::Obtained4XMultiplier() {
    Data::obtainedExtrasList.emplace_back("ScoreMultiplier4X", 4);
    Data::scoreMultiplier *= 4;
}

void ScoreManager::AddBonus(Bonus aBonus) {
    // The set only remembers for HasBonus that the bonus occurred; a repeated bonus is still paid
    // and listed again.
    pBonusSet.insert(aBonus);
    // The entry names and the data keys differ in one letter's case.
    const char* item = nullptr;
    const char* key = nullptr;
    switch (aBonus) {
    case Bonus::SPEED:
        item = "BonusSpeed";
        key = "BonusSpeed";
        break;
    case Bonus::JUMPHEIGHT:
        item = "BonusJumpHeight";
        key = "BonusJumpheight";
        break;
    case Bonus::JUMPDISTANCE:
        item = "BonusJumpDistance";
        key = "BonusJumpdistance";
        break;
    }
    // Null here means a value outside the enum, since each named bonus sets both strings.
    if (item == nullptr) {
        throw GameError("Unknown bonus! in ScoreManager::AddBonus");
    }
    const int points = pShared("Misc").at(key)->i();
    pAdd(Data::obtainedExtrasList, Data::extraScore, item, points);
}

void ScoreManager::AddChainComboBonus(const std::string& aChainSizeBonus) {
    if (pRaceFinished()) {
        return;
    }
    const int points = pPoints("Misc", aChainSizeBonus);
    pAdd(Data::obtainedExtrasList, Data::extraScore, aChainSizeBonus, points);
}

bool ScoreManager::HasBonus(Bonus aBonus) const {
    return pBonusSet.contains(aBonus);
}

void ScoreManager::Reset() {
    pBonusSet.clear();
    Data::destroyedTrafficList.clear();
    Data::destroyedDestructiblesList.clear();
    Data::destroyedBuildingsList.clear();
    Data::obtainedCashList.clear();
    Data::obtainedExtrasList.clear();
    Data::trafficScore = 0;
    Data::destructiblesScore = 0;
    Data::buildingsScore = 0;
    Data::cashScore = 0;
    Data::extraScore = 0;
    Data::totalScore = 0;
    // Back to 1, not 0, because later multipliers are multiplied into it.
    Data::scoreMultiplier = 1;
}
