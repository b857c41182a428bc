/*
 * Turns the collected run records into a JSON array for tools and into one line of text per run
 * for people. The JSON path goes from Write through ToJson to pRun, which writes a record field by
 * field with the small helpers above it; Summary reads the same records by itself. Missing figures
 * are marked by negative numbers or empty texts in the records and become null in the JSON.
 * Figures that both outputs show, such as the longest chain and the multiplied score, are worked
 * out in each place and must be kept in step.
 */
#include "game/race/RunReport.h"

#include "engine/core/Log.h"

#include "engine/core/JsonWriter.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

using engine::JsonWriter;

// Three decimals are plenty for seconds, metres and milliseconds.
double pRound(double aValue) {
    // Scales, rounds and scales back: 1.23456 becomes 1235 and then 1.235.
    return std::round(aValue * 1000.0) / 1000.0;
}

// A figure that may be missing: null below 0.
void pOptional(JsonWriter& w, const char* aKey, double aValue) {
    // Zero is a real figure and is written as such; only negative values stand for "not measured".
    if (aValue < 0) {
        w.nullField(aKey);
    } else {
        w.field(aKey, pRound(aValue));
    }
}

void pText(JsonWriter& w, const char* aKey, const std::string& aText) {
    // An empty text becomes null, so the key is present in each run and readers need not test for
    // it.
    if (aText.empty()) {
        w.nullField(aKey);
    } else {
        w.field(aKey, aText);
    }
}

void pStrings(JsonWriter& w, const char* aKey, const std::vector<std::string>& aList) {
    w.key(aKey).beginArray();
    for (const std::string& s : aList) {
        w.value(s);
    }
    w.endArray();
}

void pEntries(JsonWriter& w, const char* aKey, const std::vector<ScoreEntry>& aList) {
    w.key(aKey).beginArray();
    for (const ScoreEntry& e : aList) {
        w.beginObject().field("item", e.item).field("points", e.score).endObject();
    }
    w.endArray();
}

std::string pHex(uint64_t aHash) {
    char buf[24];
    // Padded to 16 digits, the full width of 64 bits, so 255 gives "00000000000000ff". It is
    // written as text because many JSON readers hold numbers as doubles, which are exact only up
    // to 2^53.
    std::snprintf(buf, sizeof buf, "%016" PRIx64, aHash);
    return buf;
}

// Every key, beginObject and beginArray here needs its matching end call, in nested order, or the
// fields after it land in the wrong object.
void pRun(JsonWriter& w, const RunRecord& r) {
    w.beginObject();
    w.field("seed", r.seed).field("track", r.track).field("vehicle", r.vehicle);
    w.key("timeline").beginArray();
    for (const RunRecord::Event& e : r.timeline) {
        // The event's kind is itself the key and its name the value, so the key differs from event
        // to event.
        w.beginObject().field("t", pRound(e.t)).field(e.kind, e.name).endObject();
    }
    w.endArray();
    w.key("end").beginObject();
    w.field("flow", r.endFlow).field("phase", r.endPhase).field("clock", pRound(r.endClock));
    pText(w, "wreckCause", r.facts.wreckCause);
    w.field("finished", r.finished);
    w.endObject();
    w.field("maxSpeed", pRound(r.facts.maxSpeed));
    pOptional(w, "timeToRamp", r.timeToRamp);
    w.key("jumps").beginArray();
    for (const RunFacts::Jump& j : r.facts.jumps) {
        w.beginObject().field("airTime", pRound(j.airTime)).field("distance", pRound(j.distance));
        pOptional(w, "height", j.height);
        w.endObject();
    }
    w.endArray();
    pStrings(w, "bonuses", r.facts.bonuses);
    pStrings(w, "chainBonuses", r.facts.chainBonuses);
    w.key("pickups").beginObject();
    for (const auto& [kind, count] : r.facts.pickups) {
        // Coins are left out here because they have a field of their own just below.
        if (kind != "Coin") {
            w.field(kind, count);
        }
    }
    w.endObject();
    w.field("coins", r.coins);
    pOptional(w, "damageAtWreck", r.facts.damageAtWreck);
    w.key("score").beginObject();
    // "total" is the score before the multiplier and "run" the score after it: 1000 with a
    // multiplier of 3 gives 1000 and 3000.
    w.field("traffic", r.trafficScore)
        .field("destructibles", r.destructiblesScore)
        .field("buildings", r.buildingsScore)
        .field("cash", r.cashScore)
        .field("extra", r.extraScore)
        .field("multiplier", r.multiplier)
        .field("total", r.totalScore)
        .field("run", r.totalScore * r.multiplier);
    w.endObject();
    // Cash and extras hold bonuses and multipliers: for a multiplier the points are its factor.
    w.key("scoreLists").beginObject();
    pEntries(w, "traffic", r.trafficList);
    pEntries(w, "destructibles", r.destructiblesList);
    pEntries(w, "buildings", r.buildingsList);
    pEntries(w, "cash", r.cashList);
    pEntries(w, "extra", r.extrasList);
    w.endObject();
    w.key("wrecked").beginObject();
    w.field("traffic", r.trafficWrecked)
        .field("props", r.propsBroken)
        .field("buildings", r.buildingsDestroyed);
    w.endObject();
    // The chain length is kept in two places, the record and its facts; the larger one counts.
    w.field("longestChain", std::max(r.longestChain, r.facts.longestChain));
    pText(w, "triggerRoute", r.triggerRoute);
    w.key("ui").beginObject();
    pStrings(w, "panels", r.uiPanels);
    pStrings(w, "buttons", r.uiButtons);
    w.endObject();
    w.key("actions").beginObject().field("used", r.actionsUsed).field("wrecked", r.actionWrecks);
    w.endObject();
    // The world's state (bodies, scores, random numbers) at fixed frames and at the end:
    // two runs that agree here went the same way, not only to the same totals.
    w.key("stateHash").beginObject();
    w.key("frames").beginObject();
    // The frame number is the key, so hashes of two runs can be compared frame by frame to find
    // where they part.
    for (const RunRecord::StateHash& h : r.stateHashes) {
        w.field(std::to_string(h.frame), pHex(h.hash));
    }
    w.endObject();
    w.field("end", pHex(r.endStateHash));
    w.endObject();
    w.field("frames", r.frames);
    w.key("cpuMsPerFrame").beginObject();
    w.field("median", pRound(r.cpuMedianMs))
        .field("p99", pRound(r.cpuP99Ms))
        .field("physicsMedian", pRound(r.physicsMedianMs));
    w.endObject();
    w.field("peakRssMb", pRound(r.peakRssMb));
    // Tests whether a median is there, not its value: a median of 0 is still written, and only an
    // absent one gives null.
    if (r.drawCallsMedian) {
        w.key("drawCalls").beginObject().field("median", pRound(*r.drawCallsMedian)).endObject();
    } else {
        w.nullField("drawCalls");
    }
    w.key("log").beginObject();
    w.field("warnings", r.warnings).field("errors", r.errors);
    pStrings(w, "firstErrors", r.firstErrors);
    w.endObject();
    w.endObject();
}

} // namespace

std::string RunReport::ToJson() const {
    JsonWriter w;
    // The top level is an array even for a single run; with no runs it is an empty one.
    w.beginArray();
    for (const RunRecord& r : pRuns) {
        pRun(w, r);
    }
    w.endArray();
    // A name from a data file may hold any byte: the writer still writes it as text.
    return w.str() + "\n";
}

bool RunReport::Write(const std::string& aPath) const {
    // Replaces an existing file. Binary mode keeps the line end as written on every platform.
    std::ofstream out(aPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        engine::log::error("Cannot write the run report to " + aPath);
        return false;
    }
    out << ToJson();
    // Closing flushes what is still buffered, so the test after it also catches a write that fails
    // only now, on a full disk for example.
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
    // The star takes the number of decimals from the argument: 3.14159 with 2 gives "3.14".
    std::snprintf(buf, sizeof buf, "%.*f", aDecimals, aValue);
    return buf;
}

// 81400 -> "81,400", as the game shows scores.
std::string pThousands(long long aValue) {
    std::string digits = std::to_string(aValue < 0 ? -aValue : aValue);
    // Works from the right, so a comma put in does not shift the places still to come: "1234567"
    // becomes "1234,567" and then "1,234,567". With three digits or fewer the loop does not run.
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
        // Stays 0 for a run without jumps, which then reads "longest air 0.00 s".
        float air = 0;
        for (const RunFacts::Jump& j : r.facts.jumps) {
            air = std::max(air, j.airTime);
        }
        out += "run " + std::to_string(n + 1) + " (seed " + std::to_string(r.seed) + ", " +
               r.vehicle + ", track " + std::to_string(r.track) + "): ";
        // A negative time means the ramp was never reached, the same sign that pOptional turns
        // into null.
        out += r.timeToRamp < 0 ? "no ramp" : "ramp at " + pFixed(r.timeToRamp, 2) + " s";
        // The score is widened to long long before it is multiplied, so a large product does not
        // overflow an int.
        out += ", longest air " + pFixed(air, 2) + " s, " + std::to_string(r.trafficWrecked) +
               " traffic wrecked, longest chain " +
               std::to_string(std::max(r.longestChain, r.facts.longestChain)) + ", score " +
               pThousands(static_cast<long long>(r.totalScore) * r.multiplier) + ", " +
               std::to_string(r.coins) + " coins";
        out += r.finished ? "" : " (cut short in " + r.endPhase + ")";
        // The log part is added only when there is something to tell, which keeps the line of a
        // quiet run short.
        if (r.errors > 0 || r.warnings > 0) {
            out += "; log: " + std::to_string(r.errors) + " errors, " + std::to_string(r.warnings) +
                   " warnings";
        }
        out += "\n";
    }
    return out;
}
