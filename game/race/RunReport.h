// RunReport: what the autopilot saw of each run, as the JSON array that
// `pileup --autopilot` prints or writes with --report. Every figure is taken
// from the run itself; what a run did not do (no jump, no building) stays 0.
#pragma once

#include "game/progression/ScoreEntry.h"
#include "game/race/TrackManager.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One run, from the track scene's start to the results (or to where it stopped).
struct RunRecord {
    struct Event {
        double t = 0;     // s of game time since the track scene started
        std::string kind; // "flow" or "phase"
        std::string name; // the state's name
    };
    unsigned long long seed = 0;
    int track = 1;
    std::string vehicle;
    std::vector<Event> timeline;
    std::string endFlow;
    std::string endPhase;
    float endClock = 0;    // race clock at the end, s
    bool finished = false; // reached the results; false when the run was cut short
    RunFacts facts;
    int coins = 0;
    // Score figures as the game state holds them.
    int trafficScore = 0, destructiblesScore = 0, buildingsScore = 0, cashScore = 0, extraScore = 0,
        multiplier = 1, totalScore = 0;
    // The score lists as the game state holds them at the end of the run.
    std::vector<ScoreEntry> trafficList, destructiblesList, buildingsList, cashList, extrasList;
    int longestChain = 0;
    int trafficWrecked = 0, propsBroken = 0, buildingsDestroyed = 0;
    long long frames = 0;
    double cpuMedianMs = 0, cpuP99Ms = 0, physicsMedianMs = 0;
    double peakRssMb = 0;
    std::optional<double> drawCallsMedian; // none without rendering
    int warnings = 0, errors = 0;
    std::vector<std::string> firstErrors;
    // Time from "Go" to the first take-off of a second or more, s of game time; <0 if none.
    double timeToRamp = -1;
    // The building whose trigger the driver aimed for on the way ("" when none).
    std::string triggerRoute;
    // The interface: panels as they were shown and buttons as they were pressed, by name.
    std::vector<std::string> uiPanels, uiButtons;
    // The vehicle's own action: times used, and traffic and props it wrecked.
    int actionsUsed = 0, actionWrecks = 0;
    // A campaign's run (--campaign): the player's progress after it.
    struct Progression {
        int level = 1, xp = 0;
        int missionsCompleted = 0;         // in this run
        int missionsCompletedTotal = 0;    // since the save began
        int coinsBefore = 0;               // before the shop and the run
        int coinsAfter = 0;                // after the run's rewards
        std::vector<std::string> bought;   // in the shop before the run
        std::vector<std::string> unlocked; // by the run's missions, levels and crate
        int medals = 0;                    // held after the run
    };
    std::optional<Progression> progression;
    // The world's state hash (WorldStateHash) every kStateHashEvery frames of the run and at its
    // end.
    struct StateHash {
        long long frame = 0;
        uint64_t hash = 0;
    };
    static constexpr long long kStateHashEvery = 300;
    std::vector<StateHash> stateHashes;
    uint64_t endStateHash = 0;
};

class RunReport {
public:
    void Add(RunRecord aRecord) { pRuns.push_back(std::move(aRecord)); }
    const std::vector<RunRecord>& runs() const { return pRuns; }
    std::string ToJson() const;
    // One line a run for people: ramp, air, wrecks, chain, score, coins.
    std::string Summary() const;
    // Writes the JSON to a file; false (logged) when it cannot.
    bool Write(const std::string& aPath) const;

private:
    std::vector<RunRecord> pRuns;
};
