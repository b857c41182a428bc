/*
 * Creates the score and medal managers on Init, replacing earlier ones, and recomputes the player
 * level, when user data is loaded, before the medal step runs.
 */
#include "game/core/Scripts.h"

#include "game/core/Data.h"
#include "game/progression/Level.h"
#include "game/progression/MedalsManager.h"
#include "game/progression/ScoreManager.h"

std::unique_ptr<ScoreManager> Scripts::scoreManager;
std::unique_ptr<MedalsManager> Scripts::medalManager;

void Scripts::Init() {
    scoreManager = std::make_unique<ScoreManager>();
    medalManager = std::make_unique<MedalsManager>();
    if (Data::loadUserData) {
        Level::ComputePlayerLevelAndXPBasedOnMissions();
    }
    medalManager->FixMedalTerrorOfTrafficHack();
}
