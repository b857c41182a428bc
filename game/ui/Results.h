// Results: the score count-up after a run. Category by category it adds one
// icon per destroyed vehicle, prop and building and per cash bonus and extra,
// with a tick, and counts the values and the total up; then it checks the high
// score, saves the game and shows the next button. A tap on the screen (or
// Space / Enter) ends every pause at once; the ticks per icon stay.
// Not the screens after it (ResultsPanel, Levels, ItemUnlocked).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Sequence.h"
#include "game/ui/UiElements.h"

#include <string>
#include <vector>

struct ScoreEntry;

class Results : public engine::Behaviour {
    ENGINE_COMPONENT(Results)
public:
    ui::Element nextButton;
    ui::Element trafficList, destructiblesList, buildingsList, cashList, extrasList;
    ui::Element trafficValue, destructiblesValue, buildingsValue, cashValue;
    ui::Element scoreHeader, totalScoreValue;
    ui::Element skipHint; // the "tap to skip" line, gone once the count is over
    float timeMultiplier = 1;
    ui::Element iconPrefab;
    std::vector<std::string> trafficIcon, destructiblesIcon;
    int totalScore = 0;

    // Finds the elements by their names under the rows' group.
    void Wire(engine::Object* aRoot);

    void skip();
    void ScoreUp();
    void IconValueUp(const std::string& aType, int anAmount);

    void start() override;
    void update() override;

    // ---- read-only views (tests, the autopilot)
    bool sequenceDone() const { return pDone; }
    bool newHighscore() const { return pNewHighscore; }
    int iconsBuilt() const { return pIcons; }

private:
    engine::Sequence pSequence();
    engine::Sequence pBuildIcons(std::string aType);
    engine::Sequence pSkippablePause(double aSeconds);
    void pPlaceIcons(engine::Object* aRow);
    bool pDone = false;
    bool pNewHighscore = false;
    int pIcons = 0;
};
