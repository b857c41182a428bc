#include "game/race/RunReport.h"

#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

using Json = nlohmann::ordered_json;

// Three decimals are plenty for seconds, metres and milliseconds.
double pRound(double aValue) {
    return std::round(aValue * 1000.0) / 1000.0;
}

Json pEntries(const std::vector<ScoreEntry>& aList) {
    Json list = Json::array();
    for (const ScoreEntry& e : aList) {
        list.push_back(Json{{"item", e.item}, {"points", e.score}});
    }
    return list;
}

Json pRun(const RunRecord& r) {
    Json run;
    run["seed"] = r.seed;
    run["track"] = r.track;
    run["vehicle"] = r.vehicle;
    Json timeline = Json::array();
    for (const RunRecord::Event& e : r.timeline) {
        Json ev;
        ev["t"] = pRound(e.t);
        ev[e.kind] = e.name;
        timeline.push_back(ev);
    }
    run["timeline"] = timeline;
    Json end;
    end["flow"] = r.endFlow;
    end["phase"] = r.endPhase;
    end["clock"] = pRound(r.endClock);
    end["wreckCause"] = r.facts.wreckCause.empty() ? Json(nullptr) : Json(r.facts.wreckCause);
    end["finished"] = r.finished;
    run["end"] = end;
    run["maxSpeed"] = pRound(r.facts.maxSpeed);
    run["timeToRamp"] = r.timeToRamp < 0 ? Json(nullptr) : Json(pRound(r.timeToRamp));
    Json jumps = Json::array();
    for (const RunFacts::Jump& j : r.facts.jumps) {
        Json jump;
        jump["airTime"] = pRound(j.airTime);
        jump["distance"] = pRound(j.distance);
        jump["height"] = j.height < 0 ? Json(nullptr) : Json(pRound(j.height));
        jumps.push_back(jump);
    }
    run["jumps"] = jumps;
    run["bonuses"] = r.facts.bonuses;
    run["chainBonuses"] = r.facts.chainBonuses;
    Json pickups = Json::object();
    for (const auto& [kind, count] : r.facts.pickups) {
        if (kind != "Coin") {
            pickups[kind] = count;
        }
    }
    run["pickups"] = pickups;
    run["coins"] = r.coins;
    run["damageAtWreck"] =
        r.facts.damageAtWreck < 0 ? Json(nullptr) : Json(pRound(r.facts.damageAtWreck));
    Json score;
    score["traffic"] = r.trafficScore;
    score["destructibles"] = r.destructiblesScore;
    score["buildings"] = r.buildingsScore;
    score["cash"] = r.cashScore;
    score["extra"] = r.extraScore;
    score["multiplier"] = r.multiplier;
    score["total"] = r.totalScore;
    score["run"] = r.totalScore * r.multiplier;
    run["score"] = score;
    // Cash and extras hold bonuses and multipliers: for a multiplier the points are its factor.
    run["scoreLists"] = Json{{"traffic", pEntries(r.trafficList)},
                             {"destructibles", pEntries(r.destructiblesList)},
                             {"buildings", pEntries(r.buildingsList)},
                             {"cash", pEntries(r.cashList)},
                             {"extra", pEntries(r.extrasList)}};
    run["wrecked"] = Json{{"traffic", r.trafficWrecked},
                          {"props", r.propsBroken},
                          {"buildings", r.buildingsDestroyed}};
    run["longestChain"] = std::max(r.longestChain, r.facts.longestChain);
    run["triggerRoute"] = r.triggerRoute.empty() ? Json(nullptr) : Json(r.triggerRoute);
    run["ui"] = Json{{"panels", r.uiPanels}, {"buttons", r.uiButtons}};
    run["frames"] = r.frames;
    run["cpuMsPerFrame"] = Json{{"median", pRound(r.cpuMedianMs)},
                                {"p99", pRound(r.cpuP99Ms)},
                                {"physicsMedian", pRound(r.physicsMedianMs)}};
    run["peakRssMb"] = pRound(r.peakRssMb);
    run["drawCalls"] =
        r.drawCallsMedian ? Json{{"median", pRound(*r.drawCallsMedian)}} : Json(nullptr);
    run["log"] =
        Json{{"warnings", r.warnings}, {"errors", r.errors}, {"firstErrors", r.firstErrors}};
    return run;
}

} // namespace

std::string RunReport::ToJson() const {
    Json all = Json::array();
    for (const RunRecord& r : pRuns) {
        all.push_back(pRun(r));
    }
    return all.dump(2) + "\n";
}

bool RunReport::Write(const std::string& aPath) const {
    std::ofstream out(aPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        engine::log::error("Cannot write the run report to " + aPath);
        return false;
    }
    out << ToJson();
    out.close();
    if (!out) {
        engine::log::error("Cannot write the run report to " + aPath);
        return false;
    }
    return true;
}
