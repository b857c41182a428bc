#include "game/race/Autopilot.h"

#include "engine/ui/UiSystem.h"
#include "game/world/TrafficScript.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "game/core/CarData.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/core/RunConfiguration.h"
#include "game/core/Scripts.h"
#include "game/race/FrameProfiler.h"
#include "game/race/TrackManager.h"
#include "game/race/TrackScript.h"
#include "game/vehicles/CarScript.h"
#include "game/vehicles/InputMnager.h"

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>

namespace {

constexpr double kIntroWatch = 2.0;       // s of the fly-over before the driver presses start
constexpr float kLookAhead = 25.0f;       // m ahead on the line to the ramp
constexpr float kSteerDeadband = 2.0f;    // degrees of heading error left alone
constexpr float kNitroReach = 70.0f;      // m ahead within which a nitro is worth a detour
constexpr float kNitroSideReach = 4.5f;   // m off the line
constexpr float kTriggerClearance = 4.0f; // m kept from an explosion trigger
constexpr float kStuckSpeed = 1.5f;       // m/s
constexpr float kStuckTime = 2.0f;        // s
constexpr float kLastSeconds = 0.8f;      // s on the clock when the driver detonates
// After landing, the driver detonates once this many whole vehicles stand within
// this share of its blast's reach, as a player waits for a crowd.
constexpr int kDetonateAmong = 6;
constexpr float kDetonateReach = 0.7f;
constexpr float kReachableHeight = 3.0f; // m above or below the car
// A trigger is worth the route when it lies this far ahead for each metre off the line.
constexpr float kTriggerAheadPerSide = 4.0f;
constexpr float kTriggerBeforeRamp = 40.0f; // m before the ramp's start the trigger must lie
// The outer lanes hold crate stacks that wreck a car coming back from them at full speed.
constexpr float kTriggerRouteSideReach = 6.0f; // m off the line
constexpr float kMergeLength = 100.0f;         // m along the line to get back on it after a trigger

// Every building that has a trigger on the tracks.
const char* const kTriggerBuildings[] = {"OfficeBuilding", "CarDealer", "Crane",        "Bridge",
                                         "Warehouse",      "Kiosk",     "PoliceHangar", "Parking"};

// The building a trigger pick-up brings down: "PickUp_ExplosionTrigger_Kiosk001" -> "Kiosk".
std::string pTriggerBuilding(const std::string& aName) {
    const std::string tag = "ExplosionTrigger_";
    const size_t at = aName.find(tag);
    if (at == std::string::npos) {
        return "";
    }
    std::string building = aName.substr(at + tag.size());
    while (!building.empty() && std::isdigit(static_cast<unsigned char>(building.back()))) {
        building.pop_back();
    }
    return building;
}

bool pTriggerUnlocked(const std::string& aBuilding) {
    return !aBuilding.empty() &&
           std::find(Data::unlockedTriggers.begin(), Data::unlockedTriggers.end(), aBuilding) !=
               Data::unlockedTriggers.end();
}

// Heading of a direction in the ground plane, degrees: 0 north (+z), 90 east (+x).
float pHeading(engine::Vec3 aDirection) {
    return std::atan2(aDirection.x, aDirection.z) * engine::kRad2Deg;
}

float pWrap180(float aDegrees) {
    while (aDegrees > 180.0f) {
        aDegrees -= 360.0f;
    }
    while (aDegrees < -180.0f) {
        aDegrees += 360.0f;
    }
    return aDegrees;
}

engine::Vec3 pFlat(engine::Vec3 v) {
    return engine::Vec3(v.x, 0.0f, v.z);
}

double pPeakRssMb() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        return 0;
    }
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

long long pFileSize(const std::string& aPath) {
    if (aPath.empty()) {
        return 0;
    }
    std::ifstream in(aPath, std::ios::binary | std::ios::ate);
    return in ? static_cast<long long>(in.tellg()) : 0;
}

std::vector<std::string> pErrorLinesSince(const std::string& aPath, long long anOffset,
                                          size_t aMax) {
    std::vector<std::string> lines;
    std::ifstream in(aPath, std::ios::binary);
    if (!in) {
        return lines;
    }
    in.seekg(anOffset);
    std::string line;
    const std::string tag = "[error] ";
    while (lines.size() < aMax && std::getline(in, line)) {
        if (line.rfind(tag, 0) == 0) {
            lines.push_back(line.substr(tag.size()));
        }
    }
    return lines;
}

} // namespace

Autopilot::Autopilot(const Autopilot& other) : Behaviour(other), pOptions(other.pOptions) {}

Autopilot* Autopilot::Create(engine::Runtime& aRuntime, const Options& anOptions) {
    if (!anOptions.vehicle.empty()) {
        const DicEntry* cars = Data::Shared.find("Car");
        if (cars == nullptr || cars->type != DicEntry::DICT ||
            !cars->d().contains(anOptions.vehicle)) {
            throw GameError("Unknown vehicle: " + anOptions.vehicle);
        }
    }
    if (anOptions.track >= 0) {
        const std::string name = "Track" + std::to_string(anOptions.track) + "_Prefab";
        if (!aRuntime.resources().has<engine::Template>(name)) {
            throw GameError("Unknown track: " + std::to_string(anOptions.track) + " (no " + name +
                            ")");
        }
    }
    if (anOptions.runs < 1) {
        throw GameError("--runs needs a count of 1 or more");
    }
    if (anOptions.unlockTriggers && !aRuntime.devMode) {
        throw GameError("--unlock-triggers needs --dev");
    }
    engine::Object* holder = aRuntime.createObject("Autopilot");
    aRuntime.keepAcrossScenes(holder);
    auto* pilot = holder->add<Autopilot>();
    pilot->pOptions = anOptions;
    pilot->pPlayerTriggers = Data::unlockedTriggers;
    if (anOptions.unlockTriggers) {
        // In memory only: Finish puts the player's list back before anything is saved.
        for (const char* building : kTriggerBuildings) {
            if (!pTriggerUnlocked(building)) {
                Data::unlockedTriggers.push_back(building);
            }
        }
    }
    pilot->pProfiler = std::make_shared<FrameProfiler>(aRuntime);
    // The old scene's last frame still draws random numbers after a run ends, so
    // the next run is seeded the moment its track scene is built.
    aRuntime.onSceneBuilding(
        [handle = engine::Handle<Autopilot>(pilot)](const std::string& aScene) {
            if (Autopilot* p = handle.get()) {
                p->pOnSceneBuilding(aScene);
            }
        });
    return pilot;
}

void Autopilot::pOnSceneBuilding(const std::string& aScene) {
    if (!pSeedPending || aScene != "Track") {
        return;
    }
    pSeedPending = false;
    engine::Random::global().setSeed(pRecord.seed);
    runtime().time().fixedAccumulator = 0;
    runtime().time().time = 0;
}

void Autopilot::BeginRun() {
    ++pRunIndex;
    const uint64_t seed = pOptions.seed + static_cast<uint64_t>(pRunIndex);
    // Every run starts from the same place: a fresh track, no retry, this seed.
    engine::Random::global().setSeed(seed);
    Data::retried = false;
    Data::skipStart = false;
    Data::pause = false;
    if (pOptions.track >= 0) {
        Data::track = pOptions.track;
    }
    if (!pOptions.vehicle.empty() && Data::nextRunConfig) {
        Data::nextRunConfig->vehicle = pOptions.vehicle;
    }
    runtime().setTimeScale(1.0f);
    // Physics steps fall on the same frames of every run as in a fresh game, and
    // game time (the car's sway follows it) starts from zero each run.
    runtime().time().fixedAccumulator = 0;
    runtime().time().time = 0;

    pRecord = RunRecord();
    pRecord.seed = seed;
    pSeedPending = true;
    pRecord.track = Data::track;
    pRunActive = false;
    pLastFlow = -1;
    pLastPhase = -1;
    pDrawCalls.clear();
    pPressedStart = false;
    pPanelsShown.clear();
    if (auto* ui = engine::UiSystem::current()) {
        pClicksAtStart = ui->clickLog().size();
    }
    pLeg = Leg::START;
    pFlew = false;
    pSlowTime = 0;
    pHaveLandmarks = false;
    pTrigger = nullptr;
    pTriggerAhead = false;
    pMergeStart = 0;
    pMergeOffset = 0;
    pGoTime = -1;
    pReleaseAll();
    runtime().loadScene("Track");
}

double Autopilot::pRunTime() const {
    return runtime().time().time - pRunStart;
}

void Autopilot::update() {
    if (pDone) {
        return;
    }
    TrackScript* flow = Scripts::trackScript;
    if (flow == nullptr || !flow->trackManager) {
        return;
    }
    if (!pRunActive) {
        // The first frame of the new track scene.
        pRunActive = true;
        pRunStart = runtime().time().time;
        pProfiler->Reset();
        pLogOffset = pFileSize(pOptions.logFile);
        pWarningsAtStart = engine::log::warningCount();
        pErrorsAtStart = engine::log::errorCount();
        if (Data::currRunConfig) {
            pRecord.vehicle = Data::currRunConfig->vehicle;
        }
    }
    pWatch();
    if (flow->flow() == TrackScript::CAM_REVERSED) {
        pEndRun(true);
        return;
    }
    if (pRunTime() > pOptions.runLimit) {
        engine::log::warning("Autopilot: run cut short after " +
                             std::to_string(static_cast<int>(pOptions.runLimit)) + " s");
        pEndRun(false);
        return;
    }
    pDrive();
}

namespace {
const int kTapTouchId = 77;
// The panels the report follows, by object name.
const char* const kPanels[] = {"StartPanel",   "InterfacePanel", "PausePanel",
                               "OptionsPanel", "HowToPlayPanel", "MedalsOverviewPanel",
                               "ResultsPanel", "MenuPanel",      "NewPanel"};
} // namespace

bool Autopilot::Tap(const std::string& aButton) {
    auto* ui = engine::UiSystem::current();
    auto* input = runtime().subsystem<engine::InputSystem>();
    engine::Object* button = runtime().find(aButton);
    if (ui == nullptr || input == nullptr || button == nullptr || pTapRelease > 0) {
        return false;
    }
    std::optional<engine::Vec2> point = ui->tapPoint(button);
    if (!point) {
        return false;
    }
    pTapPoint = *point;
    input->touchDown(kTapTouchId, pTapPoint);
    pTapRelease = 1;
    return true;
}

void Autopilot::pWatchInterface() {
    if (pTapRelease > 0 && --pTapRelease == 0) {
        if (auto* input = runtime().subsystem<engine::InputSystem>()) {
            input->touchUp(kTapTouchId, pTapPoint);
        }
    }
    std::vector<std::string> shown;
    for (const char* name : kPanels) {
        if (runtime().find(name) != nullptr) {
            shown.push_back(name);
            if (std::find(pPanelsShown.begin(), pPanelsShown.end(), name) == pPanelsShown.end()) {
                pRecord.uiPanels.push_back(name);
            }
        }
    }
    pPanelsShown = std::move(shown);
    if (auto* ui = engine::UiSystem::current()) {
        const auto& clicks = ui->clickLog();
        for (size_t i = pClicksAtStart; i < clicks.size(); ++i) {
            pRecord.uiButtons.push_back(clicks[i]);
        }
        pClicksAtStart = clicks.size();
    }
}

void Autopilot::pWatch() {
    pWatchInterface();
    TrackScript* flow = Scripts::trackScript;
    TrackManager& manager = *flow->trackManager;
    ++pRecord.frames;
    if (flow->flow() != pLastFlow) {
        pLastFlow = flow->flow();
        pRecord.timeline.push_back({pRunTime(), "flow", TrackScript::FlowName(pLastFlow)});
    }
    if (Data::raceInProgress) {
        if (pGoTime < 0) {
            pGoTime = runtime().time().time;
        }
        const int phase = static_cast<int>(manager.state());
        if (phase != pLastPhase) {
            pLastPhase = phase;
            pRecord.timeline.push_back(
                {pRunTime(), "phase", TrackManager::StateName(manager.state())});
        }
    }
    pRecord.longestChain = std::max(pRecord.longestChain, Data::currentChainReaction);
    if (!pFlew && manager.state() == TrackManager::State::AIRTIME) {
        pFlew = true;
        // The vehicle reports air time after a second aloft: take-off was a second ago.
        pRecord.timeToRamp = runtime().time().time - pGoTime - 1.0;
    }
    if (auto* render = runtime().subsystem<engine::RenderSystem>();
        render && render->hasContext()) {
        pDrawCalls.push_back(render->stats().drawCalls);
    }
}

void Autopilot::pEndRun(bool aFinished) {
    TrackScript* flow = Scripts::trackScript;
    pReleaseAll();
    if (flow != nullptr && flow->trackManager) {
        const TrackManager& manager = *flow->trackManager;
        pRecord.facts = manager.facts();
        pRecord.endPhase = TrackManager::StateName(manager.state());
        pRecord.endFlow = TrackScript::FlowName(flow->flow());
    }
    pRecord.finished = aFinished;
    pRecord.endClock = Data::time;
    pRecord.coins = Data::gainedCoins;
    pRecord.trafficScore = Data::trafficScore;
    pRecord.destructiblesScore = Data::destructiblesScore;
    pRecord.buildingsScore = Data::buildingsScore;
    pRecord.cashScore = Data::cashScore;
    pRecord.extraScore = Data::extraScore;
    pRecord.multiplier = Data::scoreMultiplier;
    pRecord.totalScore = Data::totalScore;
    pRecord.trafficList = Data::destroyedTrafficList;
    pRecord.destructiblesList = Data::destroyedDestructiblesList;
    pRecord.buildingsList = Data::destroyedBuildingsList;
    pRecord.cashList = Data::obtainedCashList;
    pRecord.extrasList = Data::obtainedExtrasList;
    // The score lists hold one entry per wreck, broken prop and fallen building.
    pRecord.trafficWrecked = static_cast<int>(Data::destroyedTrafficList.size());
    pRecord.propsBroken = static_cast<int>(Data::destroyedDestructiblesList.size());
    pRecord.buildingsDestroyed = static_cast<int>(Data::destroyedBuildingsList.size());
    const auto& frames = pProfiler->frameMs();
    pRecord.cpuMedianMs = FrameProfiler::Percentile(frames, 0.5);
    pRecord.cpuP99Ms = FrameProfiler::Percentile(frames, 0.99);
    pRecord.physicsMedianMs = FrameProfiler::Percentile(pProfiler->physicsMs(), 0.5);
    pRecord.peakRssMb = pPeakRssMb();
    if (!pDrawCalls.empty()) {
        pRecord.drawCallsMedian = FrameProfiler::Percentile(pDrawCalls, 0.5);
    }
    pRecord.warnings = engine::log::warningCount() - pWarningsAtStart;
    pRecord.errors = engine::log::errorCount() - pErrorsAtStart;
    pRecord.firstErrors = pErrorLinesSince(pOptions.logFile, pLogOffset, 5);
    pReport.Add(pRecord);
    pRunActive = false;

    if (pRunIndex + 1 < pOptions.runs) {
        BeginRun();
    } else {
        pDone = true;
        if (pOptions.quitWhenDone) {
            runtime().requestQuit();
        }
    }
}

void Autopilot::Finish() {
    if (!pDone && pRunActive) {
        pOptions.runs = pRunIndex + 1; // nothing more starts
        pOptions.quitWhenDone = false;
        pEndRun(false);
    }
    pDone = true;
    if (pOptions.unlockTriggers) {
        Data::unlockedTriggers = pPlayerTriggers;
    }
}

// ---------------------------------------------------------------- the driver

void Autopilot::pFindLandmarks() {
    TrackManager& manager = *Scripts::trackScript->trackManager;
    engine::Object* start = manager.startPosition.get();
    const engine::Vec3 from = start != nullptr ? start->transform().position() : engine::Vec3(0);
    // The ramp: the object whose name says so, nearest to the start.
    engine::Object* ramp = nullptr;
    float best = 1e30f;
    for (engine::Object* o : runtime().allObjects()) {
        if (o->name().find("Ramp") == std::string::npos) {
            continue;
        }
        const float d = engine::sqrLength(o->transform().position() - from);
        if (o->get<engine::Renderer>() != nullptr && d < best) {
            best = d;
            ramp = o;
        }
    }
    pLineStart = pFlat(from);
    if (ramp == nullptr) {
        // No ramp to aim at: straight ahead from the start.
        pLineDir = start != nullptr ? engine::normalize(pFlat(start->transform().forward()))
                                    : engine::Vec3(0, 0, 1);
        pRampFarEnd = 1e6f;
        pRampNearEnd = 1e6f;
    } else {
        const engine::Bounds b = ramp->get<engine::Renderer>()->bounds();
        pLineDir = engine::normalize(pFlat(b.center) - pLineStart);
        // The far end of the ramp's box along the line.
        const float half = std::abs(pLineDir.x) * b.extents.x + std::abs(pLineDir.z) * b.extents.z;
        pRampFarEnd = engine::dot(pFlat(b.center) - pLineStart, pLineDir) + half;
        pRampNearEnd = pRampFarEnd - 2 * half;
    }
    pHaveLandmarks = true;
    if (TakesTriggerRoute(pRecord.seed)) {
        pChooseTrigger();
    }
}

void Autopilot::pChooseTrigger() {
    // The first unlocked trigger on the way in the inner lanes that the car can reach
    // without a hard swerve, well before the ramp: the building camera holds the car
    // for a moment.
    TrackManager& manager = *Scripts::trackScript->trackManager;
    const engine::Vec3 side = engine::Vec3(pLineDir.z, 0.0f, -pLineDir.x);
    float nearest = 1e30f;
    for (const auto& handle : manager.activePickUps()) {
        engine::Object* p = handle.get();
        if (p == nullptr || !pTriggerUnlocked(pTriggerBuilding(p->name()))) {
            continue;
        }
        const engine::Vec3 at = pFlat(p->transform().position());
        const float along = engine::dot(at - pLineStart, pLineDir);
        const float off = std::abs(engine::dot(at - pLineStart, side));
        if (off < kTriggerRouteSideReach && along > kTriggerAheadPerSide * off &&
            along < pRampNearEnd - kTriggerBeforeRamp && along < nearest) {
            nearest = along;
            pTrigger = p;
        }
    }
    if (engine::Object* p = pTrigger.get()) {
        pRecord.triggerRoute = pTriggerBuilding(p->name());
        pTriggerAhead = true;
    }
}

engine::Vec3 Autopilot::pRampTarget(engine::Vec3 aCarPosition) {
    const engine::Vec3 car = pFlat(aCarPosition);
    const float along = engine::dot(car - pLineStart, pLineDir);
    engine::Vec3 target = pLineStart + pLineDir * (along + kLookAhead);
    TrackManager& manager = *Scripts::trackScript->trackManager;
    const engine::Vec3 side = engine::Vec3(pLineDir.z, 0.0f, -pLineDir.x);

    // The chosen trigger first, until it is taken (gone) or behind the car: the
    // car moves over to its lane early and runs straight through it, since a
    // sharp turn at full speed ends in the kerb.
    if (pTriggerAhead) {
        if (engine::Object* trigger = pTrigger.get()) {
            const engine::Vec3 at = pFlat(trigger->transform().position());
            const float ahead = engine::dot(at - car, pLineDir);
            if (ahead > kLookAhead) {
                return target + side * engine::dot(at - target, side);
            }
            if (ahead > 0.0f) {
                return at + pLineDir * kLookAhead;
            }
        }
        pTriggerAhead = false;
        pTrigger = nullptr;
        pMergeStart = along;
        pMergeOffset = engine::dot(car - pLineStart, side);
    }
    // Back from the trigger's lane: ease onto the line over a long stretch. Turning
    // straight back at full speed swings the car across the line and over the next
    // trigger.
    if (pMergeOffset != 0.0f) {
        const float x = std::clamp((along + kLookAhead - pMergeStart) / kMergeLength, 0.0f, 1.0f);
        target += side * (pMergeOffset * (1.0f - x * x * (3.0f - 2.0f * x)));
    }

    // A nitro on the way is worth a small detour, as long as it lies before the ramp's end.
    float nearest = kNitroReach;
    for (const auto& handle : manager.activePickUps()) {
        engine::Object* p = handle.get();
        if (p == nullptr || p->name().find("InstantNitro") == std::string::npos) {
            continue;
        }
        const engine::Vec3 at = pFlat(p->transform().position());
        const float ahead = engine::dot(at - car, pLineDir);
        const float off = std::abs(engine::dot(at - pLineStart, side));
        const float pAlong = engine::dot(at - pLineStart, pLineDir);
        if (ahead > 3.0f && ahead < nearest && off < kNitroSideReach && pAlong < pRampFarEnd) {
            nearest = ahead;
            target = at;
        }
    }
    // Explosion triggers bring a building down: pass them wide.
    for (const auto& handle : manager.activePickUps()) {
        engine::Object* p = handle.get();
        if (p == nullptr || p->name().find("Trigger") == std::string::npos) {
            continue;
        }
        const engine::Vec3 at = pFlat(p->transform().position());
        const float ahead = engine::dot(at - car, pLineDir);
        if (ahead < 0.0f || ahead > 40.0f) {
            continue;
        }
        const float targetOff = engine::dot(target - at, side);
        if (std::abs(targetOff) < kTriggerClearance) {
            target += side * ((targetOff >= 0 ? 1.0f : -1.0f) * kTriggerClearance - targetOff);
        }
    }
    return target;
}

float Autopilot::pSteerTowards(engine::Vec3 aTarget, std::set<std::string>& aKeys) const {
    CarScript* car = Data::playerCarScript.get();
    if (car == nullptr) {
        return 0.0f;
    }
    const engine::Transform& t = car->transform();
    const engine::Vec3 to = pFlat(aTarget - t.position());
    if (engine::sqrLength(to) < 1.0f) {
        return 0.0f;
    }
    const float error = pWrap180(pHeading(to) - pHeading(t.forward()));
    if (error > kSteerDeadband) {
        aKeys.insert("d");
    } else if (error < -kSteerDeadband) {
        aKeys.insert("a");
    }
    return error;
}

void Autopilot::pDrive() {
    TrackScript* flow = Scripts::trackScript;
    TrackManager& manager = *flow->trackManager;
    CarScript* car = Data::playerCarScript.get();
    std::set<std::string> keys;

    if (flow->flow() <= TrackScript::SHOW_SHOP) {
        // Watch a little of the fly-over, then press start once.
        // The start button, tapped where it is drawn. A tap lifts a frame after
        // it lands and the button answers the lift, so the finger goes down a
        // frame early: the run starts on the frame a key press would start it.
        const double next = runtime().time().time + runtime().time().deltaTime - pRunStart;
        if (!pPressedStart && next >= kIntroWatch) {
            pPressedStart = Tap("StartButton");
        }
        if (!pPressedStart && pRunTime() >= kIntroWatch &&
            runtime().find("StartButton") == nullptr) {
            pPressedStart = true; // no interface: Enter
            keys.insert("return");
        }
        pHold(keys);
        return;
    }
    if (car == nullptr || car->IsDestroyed() || flow->IsRaceFinished()) {
        pHold(keys);
        return;
    }
    if (!pHaveLandmarks) {
        pFindLandmarks();
    }
    keys.insert("w");
    if (!Data::raceInProgress) {
        pHold(keys); // throttle held through the countdown
        return;
    }

    const engine::Vec3 position = car->transform().position();
    if (pLeg == Leg::START) {
        pLeg = Leg::RAMP;
    }
    if (pLeg == Leg::RAMP && pFlew && manager.state() == TrackManager::State::DRIVING) {
        pLeg = Leg::TRAFFIC; // landed after the jump
    }

    if (pLeg == Leg::RAMP) {
        pSteerTowards(pRampTarget(position), keys);
    } else {
        // Into the nearest whole traffic ahead; with none ahead, back to the nearest.
        const engine::Vec3 forward = pFlat(car->transform().forward());
        engine::Object* best = nullptr;
        float bestDistance = 1e30f;
        engine::Object* behind = nullptr;
        float behindDistance = 1e30f;
        for (const auto& handle : manager.activeTraffic) {
            engine::Object* other = handle.get();
            if (!pIsWholeTraffic(other)) {
                continue;
            }
            // Traffic up on the bridge cannot be reached from the street.
            if (std::abs(other->transform().position().y - position.y) > kReachableHeight) {
                continue;
            }
            const engine::Vec3 to = pFlat(other->transform().position() - position);
            const float d = engine::sqrLength(to);
            if (d <= 1.0f) {
                continue;
            }
            if (engine::dot(engine::normalize(to), forward) > 0.3f) {
                if (d < bestDistance) {
                    bestDistance = d;
                    best = other;
                }
            } else if (d < behindDistance) {
                behindDistance = d;
                behind = other;
            }
        }
        if (best == nullptr) {
            best = behind;
        }
        if (best != nullptr) {
            pSteerTowards(best->transform().position(), keys);
            // A sharp turn at speed is taken drifting, as a player would.
            const engine::Vec3 to = pFlat(best->transform().position() - position);
            if (engine::angle(forward, to) > 25.0f && std::abs(car->GetSpeed()) > 12.0f) {
                keys.insert("space");
            }
        }
    }

    // Stuck, the clock about to run out, or deep in traffic after landing: detonate.
    const float speed = std::abs(car->GetSpeed());
    const double sinceGo = runtime().time().time - pGoTime;
    pSlowTime = speed < kStuckSpeed && sinceGo > 3.0 ? pSlowTime + runtime().deltaTime() : 0.0f;
    if (pSlowTime > kStuckTime || Data::time < kLastSeconds ||
        (pLeg == Leg::TRAFFIC && pIntactTrafficInReach(*car, manager) >= kDetonateAmong)) {
        keys.insert("right shift");
    }
    pHold(keys);
}

// A traffic vehicle not wrecked yet: worth driving into.
bool Autopilot::pIsWholeTraffic(const engine::Object* anObject) {
    const auto* traffic = anObject != nullptr ? anObject->get<TrafficScript>() : nullptr;
    return traffic != nullptr && !traffic->isDestroyed();
}

// Whole traffic vehicles the car's own blast would reach from where it is now.
int Autopilot::pIntactTrafficInReach(CarScript& aCar, const TrackManager& aManager) const {
    if (!aCar.carData) {
        return 0;
    }
    const float reach = kDetonateReach * 2 * aCar.carData->explosionRange;
    const engine::Vec3 at = aCar.transform().position();
    int count = 0;
    for (const auto& handle : aManager.activeTraffic) {
        engine::Object* other = handle.get();
        if (pIsWholeTraffic(other) &&
            engine::sqrLength(other->transform().position() - at) < reach * reach) {
            ++count;
        }
    }
    return count;
}

void Autopilot::pHold(const std::set<std::string>& aKeys) {
    auto* input = runtime().subsystem<engine::InputSystem>();
    if (input == nullptr) {
        return;
    }
    if (InputMnager::touchScreen) {
        pHoldTouches(aKeys);
        return;
    }
    for (const std::string& key : pHeld) {
        if (!aKeys.count(key)) {
            input->releaseKey(key);
        }
    }
    for (const std::string& key : aKeys) {
        if (!pHeld.count(key)) {
            input->pressKey(key);
        }
    }
    pHeld = aKeys;
}

void Autopilot::pHoldTouches(const std::set<std::string>& aKeys) {
    // On a phone the keys are fingers on the on-screen driving buttons.
    static const std::pair<const char*, const char*> kButtons[] = {
        {"w", "Acceleration"}, {"s", "Brake"},   {"a", "Left"},
        {"d", "Right"},        {"x", "PowerUP"}, {"right shift", "Detonate"}};
    auto* input = runtime().subsystem<engine::InputSystem>();
    auto* ui = engine::UiSystem::current();
    for (int i = 0; i < 6; ++i) {
        const auto& [key, name] = kButtons[i];
        const int id = 100 + i;
        const bool want = aKeys.count(key) != 0;
        auto held = pTouchHeld.find(name);
        if (!want && held != pTouchHeld.end()) {
            input->touchUp(id, held->second);
            pTouchHeld.erase(held);
        } else if (want && held == pTouchHeld.end() && ui != nullptr) {
            engine::Object* button = runtime().find(name);
            if (auto point = button ? ui->tapPoint(button) : std::nullopt) {
                input->touchDown(id, *point);
                pTouchHeld[name] = *point;
            }
        }
    }
    pHeld = aKeys;
}

void Autopilot::pReleaseAll() {
    pHold({});
}
