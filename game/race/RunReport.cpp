#include "game/race/RunReport.h"

#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
    run["actions"] = Json{{"used", r.actionsUsed}, {"wrecked", r.actionWrecks}};
    run["frames"] = r.frames;
    run["cpuMsPerFrame"] = Json{{"median", pRound(r.cpuMedianMs)},
                                {"p99", pRound(r.cpuP99Ms)},
                                {"physicsMedian", pRound(r.physicsMedianMs)}};
    run["peakRssMb"] = pRound(r.peakRssMb);
    run["drawCalls"] =
        r.drawCallsMedian ? Json{{"median", pRound(*r.drawCallsMedian)}} : Json(nullptr);
    run["log"] =
        Json{{"warnings", r.warnings}, {"errors", r.errors}, {"firstErrors", r.firstErrors}};
    if (const auto& p = r.progression) {
        run["progression"] = Json{{"level", p->level},
                                  {"xp", p->xp},
                                  {"missionsCompleted", p->missionsCompleted},
                                  {"missionsCompletedTotal", p->missionsCompletedTotal},
                                  {"coinsBefore", p->coinsBefore},
                                  {"coinsAfter", p->coinsAfter},
                                  {"bought", p->bought},
                                  {"unlocked", p->unlocked},
                                  {"medals", p->medals}};
    }
    return run;
}

} // namespace

std::string RunReport::ToJson() const {
    Json all = Json::array();
    for (const RunRecord& r : pRuns) {
        all.push_back(pRun(r));
    }
    // A name from a data file may hold any byte: the report still writes.
    return all.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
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

namespace {

std::string pFixed(double aValue, int aDecimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", aDecimals, aValue);
    return buf;
}

// 81400 -> "81,400", as the game shows scores.
std::string pThousands(long long aValue) {
    std::string digits = std::to_string(aValue < 0 ? -aValue : aValue);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<size_t>(at), ",");
    }
    return aValue < 0 ? "-" + digits : digits;
}

} // namespace

std::string RunReport::Summary() const {
    std::string out;
    for (size_t n = 0; n < pRuns.size(); ++n) {
        const RunRecord& r = pRuns[n];
        float air = 0;
        for (const RunFacts::Jump& j : r.facts.jumps) {
            air = std::max(air, j.airTime);
        }
        out += "run " + std::to_string(n + 1) + " (seed " + std::to_string(r.seed) + ", " +
               r.vehicle + ", track " + std::to_string(r.track) + "): ";
        out += r.timeToRamp < 0 ? "no ramp" : "ramp at " + pFixed(r.timeToRamp, 2) + " s";
        out += ", longest air " + pFixed(air, 2) + " s, " + std::to_string(r.trafficWrecked) +
               " traffic wrecked, longest chain " +
               std::to_string(std::max(r.longestChain, r.facts.longestChain)) + ", score " +
               pThousands(static_cast<long long>(r.totalScore) * r.multiplier) + ", " +
               std::to_string(r.coins) + " coins";
        out += r.finished ? "" : " (cut short in " + r.endPhase + ")";
        if (const auto& p = r.progression) {
            out += "; level " + std::to_string(p->level) + " (" + std::to_string(p->xp) +
                   " xp), missions " + std::to_string(p->missionsCompletedTotal) + ", coins " +
                   std::to_string(p->coinsBefore) + " -> " + std::to_string(p->coinsAfter) +
                   ", medals " + std::to_string(p->medals);
            for (const std::string& b : p->bought) {
                out += ", bought " + b;
            }
            for (const std::string& u : p->unlocked) {
                out += ", unlocked " + u;
            }
        }
        if (r.errors > 0 || r.warnings > 0) {
            out += "; log: " + std::to_string(r.errors) + " errors, " + std::to_string(r.warnings) +
                   " warnings";
        }
        out += "\n";
    }
    return out;
}
