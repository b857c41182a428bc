#include "game/race/Autopilot.h"

#include "engine/ui/UiSystem.h"
#include "game/world/DestructibleScript.h"
#include "game/world/TrafficScript.h"

#include "engine/core/CpuClock.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "game/camera/CameraScript.h"
#include "game/core/CarData.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/core/RunConfiguration.h"
#include "game/core/Scripts.h"
#include "game/progression/MedalsManager.h"
#include "game/progression/Mission.h"
#include "game/progression/Shop.h"
#include "game/race/FrameProfiler.h"
#include "game/race/TrackManager.h"
#include "game/race/TrackScript.h"
#include "game/race/WorldStateHash.h"
#include "game/ui/ShopPanel.h"
#include "game/vehicles/CarScript.h"
#include "game/vehicles/InputMnager.h"
#include "game/vehicles/MonsterTruckScript.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <optional>

namespace {

constexpr double kIntroWatch = 2.0;          // s of the fly-over before the driver presses start
constexpr float kLookAhead = 25.0f;          // m ahead on the line to the ramp
constexpr float kLookAheadTime = 0.5f;       // s ahead at speeds where that is further
constexpr float kSteerDeadband = 2.0f;       // degrees of heading error left alone
constexpr float kFineSteerDeadband = 0.75f;  // ... on the last stretch before the ramp
constexpr float kFineSteerReach = 90.0f;     // m before the ramp that stretch begins
constexpr float kNitroReach = 70.0f;         // m ahead within which a nitro is worth a detour
constexpr float kNitroSideReach = 4.5f;      // m off the line
constexpr float kNitroSlope = 0.12f;         // m to the side per m ahead a nitro detour may take
constexpr float kTriggerClearance = 4.0f;    // m kept from an explosion trigger
constexpr float kTriggerClearanceMax = 6.0f; // ... at most: further out are the crate stacks
constexpr float kTrafficClearance = 3.0f;    // m kept from traffic on the way to the ramp
constexpr float kRoadReach = 12.0f;          // m off the line to the ramp the avenue allows
constexpr float kWideVehicle = 4.0f;         // m of half width beyond which it keeps the middle
constexpr float kWideSteerLead = 0.2f;       // s of its turn a wide vehicle steers ahead of
constexpr float kFastSpeed = 50.0f;          // m/s beyond which a car's turn lags behind its keys
constexpr float kFastSteerLead = 0.5f;       // s of its turn it then steers ahead of (at +10 m/s)
constexpr float kRampFlightReach = 40.0f;    // m before the ramp a flight may begin
constexpr float kTruckJumpSpeed = 25.0f;     // m/s the truck's jump throws it up
constexpr float kTruckArcGravity = 14.0f;    // m/s^2 its arc comes down with (measured ~3.5 s)
constexpr float kTruckPoundReach = 6.0f;     // m from the landing point a car must stand
constexpr int kTruckJumpCrowd = 2;           // whole cars there worth the jump
constexpr float kTankLevel = 0.1f;           // sine of the gun's tilt that still makes a shot
constexpr float kTankShotSpeed = 20.0f;      // m/s before the tank shoots on its way to the ramp
constexpr float kTankWayReach = 80.0f;       // m ahead traffic in its way is shot from
constexpr float kStuckSpeed = 1.5f;          // m/s
constexpr float kStuckTime = 2.0f;           // s
constexpr float kLastSeconds = 0.8f;         // s on the clock when the driver detonates
constexpr float kReachableHeight = 3.0f;     // m above or below the car
// A trigger is worth the route when it lies this far ahead for each metre off the line.
constexpr float kTriggerAheadPerSide = 4.0f;
constexpr float kTriggerBeforeRamp = 40.0f; // m before the ramp's start the trigger must lie
// The outer lanes hold crate stacks that wreck a car coming back from them at full speed.
constexpr float kTriggerRouteSideReach = 6.0f; // m off the line
constexpr float kMergeLength = 100.0f;         // m along the line to get back on it after a trigger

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

// A well-mixed 64-bit hash (splitmix64): the seed's own numbers for the style.
uint64_t pMix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The k-th number of a seed in [0, 1).
float pUnit(uint64_t aSeed, uint64_t k) {
    return static_cast<float>(pMix(aSeed * 8 + k) >> 40) / static_cast<float>(1ull << 24);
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

void Autopilot::CheckTrack(engine::Runtime& aRuntime, int aTrack) {
    const std::string name = "Track" + std::to_string(aTrack) + "_Prefab";
    if (!aRuntime.resources().has<engine::Template>(name)) {
        throw GameError("Unknown track: " + std::to_string(aTrack) + " (no " + name + ")");
    }
    // The track's light and fog are read at set-up: a track without them cannot start.
    const DicEntry* settings = Data::Shared.find("TrackSettings");
    if (settings == nullptr || settings->type != DicEntry::DICT ||
        !settings->d().contains("Track" + std::to_string(aTrack))) {
        throw GameError("Unknown track: " + std::to_string(aTrack) +
                        " (no TrackSettings entry Track" + std::to_string(aTrack) + ")");
    }
}

Autopilot* Autopilot::Create(engine::Runtime& aRuntime, const Options& anOptions) {
    if (!anOptions.vehicle.empty()) {
        const DicEntry* cars = Data::Shared.find("Car");
        if (cars == nullptr || cars->type != DicEntry::DICT ||
            !cars->d().contains(anOptions.vehicle)) {
            throw GameError("Unknown vehicle: " + anOptions.vehicle);
        }
    }
    if (anOptions.track >= 0) {
        CheckTrack(aRuntime, anOptions.track);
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
    if (anOptions.campaign) {
        // A campaign goes on from the runs its save already holds.
        pilot->pRunIndex = engine::Prefs::instance().getInt(kCampaignRunsKey, 0) - 1;
    }
    // For these runs only: the runs save the player's progress, never this.
    Data::devAllTriggersUnlocked = anOptions.unlockTriggers;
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
    // A campaign's run ends where the game itself restarts the track after its screens.
    if (pOptions.campaign && pCaptured && !pDone && aScene == "Track") {
        pCampaignClose();
    }
    if (!pSeedPending || aScene != "Track") {
        return;
    }
    pSeedPending = false;
    engine::Random::global().setSeed(pRecord.seed);
    runtime().time().fixedAccumulator = 0;
    runtime().time().time = 0;
}

Autopilot::Style Autopilot::StyleFor(uint64_t aSeed) {
    Style s;
    // The lanes either side of the line are clear of the crate stacks; the ramp is
    // wide enough to take off a little beside its middle.
    s.lineOffset = (pUnit(aSeed, 0) * 2 - 1) * 1.5f;
    s.rampOffset = (pUnit(aSeed, 1) * 2 - 1) * 0.4f;
    s.startDelay = pUnit(aSeed, 2) * 0.8f;
    s.sideBias = pUnit(aSeed, 3) * 2 - 1;
    // After landing the driver waits for a crowd of 4 to 8 within 55-80 % of its blast's reach.
    s.detonateAmong = 4 + static_cast<int>(pUnit(aSeed, 4) * 5);
    s.detonateReach = 0.55f + pUnit(aSeed, 5) * 0.25f;
    // ... after chasing traffic for up to 2.5 s, so the blast goes off in different places.
    s.roamTime = pUnit(aSeed, 6) * 2.5f;
    return s;
}

void Autopilot::BeginRun() {
    if (pOptions.campaign && pRunIndex + 1 >= pOptions.runs) {
        // The save holds the whole campaign already.
        pDone = true;
        if (pOptions.quitWhenDone) {
            runtime().requestQuit();
        }
        return;
    }
    pPrepareRun();
    runtime().loadScene("Track");
}

void Autopilot::pPrepareRun() {
    ++pRunIndex;
    const uint64_t seed = pOptions.seed + static_cast<uint64_t>(pRunIndex);
    pStyle = StyleFor(seed);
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
    pLandTime = -1;
    pActionTapped = false;
    pSlowTime = 0;
    pHaveLandmarks = false;
    pTrigger = nullptr;
    pTriggerAhead = false;
    pMergeStart = 0;
    pMergeOffset = 0;
    pGoTime = -1;
    pReleaseAll();
    // The log counts from here: the track's set-up errors belong to the run.
    pLogOffset = pFileSize(pOptions.logFile);
    pWarningsAtStart = engine::log::warningCount();
    pErrorsAtStart = engine::log::errorCount();
    pShopStep = 0;
    pShopWait = 0;
    pBought.clear();
    pMissionsThisRun = -1;
    pCaptured = false;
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
        if (Data::currRunConfig) {
            pRecord.vehicle = Data::currRunConfig->vehicle;
        }
        pCoinsBefore = Data::coins;
        pUnlockedBefore = pUnlockedNow();
    }
    pWatch();
    if (flow->flow() == TrackScript::CAM_REVERSED) {
        if (!pOptions.campaign) {
            pEndRun(true);
            return;
        }
        // A player reads the results, then goes on through the level and unlock screens.
        if (!pCaptured) {
            pRecord.finished = true;
            pCaptureRun();
            pResultsShownAt = runtime().time().realTime;
            if (pStagedScreen()) {
                runtime().setTimeScale(1.0f); // the screens at their own pace
            }
        }
        // Held in the middle of the count: the clock stops, the rows counted so far stay.
        if (holdAt == "results-count" && runtime().time().realTime - pResultsShownAt > 2.5) {
            runtime().setTimeScale(0.0f);
        }
        pHold({});
        pCampaignScreens();
        return;
    }
    if (pStagedScreen()) {
        // Development: a staged run to a screen after it is played fast (fewer frames to draw).
        runtime().setTimeScale(4.0f);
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
const int kShopDone = 6;         // the campaign's shop visit is over
const double kShopTapGap = 0.25; // s of game time between taps, for each to be answered
// The panels the report follows, by object name.
const char* const kPanels[] = {"StartPanel",   "InterfacePanel", "PausePanel",
                               "OptionsPanel", "HowToPlayPanel", "MedalsOverviewPanel",
                               "ResultsPanel", "MenuPanel",      "NewPanel",
                               "ShopPanel",    "Levels",         "ItemUnlocked"};
} // namespace

bool Autopilot::Tap(const std::string& aButton) {
    return TapObject(runtime().find(aButton));
}

bool Autopilot::TapObject(engine::Object* button) {
    auto* ui = engine::UiSystem::current();
    auto* input = runtime().subsystem<engine::InputSystem>();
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
    // The panels are looked up once per scene (a look-up walks the whole scene).
    if (!pInterfaceRoot) {
        pPanels.clear();
        for (const char* rootName : {"Interface", "Menu"}) {
            if (engine::Object* root = runtime().find(rootName)) {
                pInterfaceRoot = root;
                for (const char* name : kPanels) {
                    if (engine::Object* panel = root->findInDescendants(name, true)) {
                        pPanels.emplace_back(name, panel);
                    }
                }
            }
        }
    }
    std::vector<std::string> shown;
    for (const auto& [name, panel] : pPanels) {
        if (panel && panel->activeInHierarchy()) {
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
    if (pRecord.frames % RunRecord::kStateHashEvery == 0) {
        pRecord.stateHashes.push_back({pRecord.frames, WorldStateHash::Of(runtime())});
    }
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
    if (CarScript* car = Data::playerCarScript.get()) {
        pRecord.actionsUsed = car->actionsUsed;
        pRecord.actionWrecks = car->actionWrecks;
    }
    // Only the flight off the ramp counts as the jump: a hop well before it (the
    // truck's, a bump) leaves the run on its way to the ramp.
    bool nearRamp = true;
    if (CarScript* car = Data::playerCarScript.get(); car && pHaveLandmarks) {
        const float along = engine::dot(pFlat(car->transform().position()) - pLineStart, pLineDir);
        nearRamp = along > pRampNearEnd - kRampFlightReach;
    }
    if (!pFlew && nearRamp && manager.state() == TrackManager::State::AIRTIME) {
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
    if (!pCaptured) {
        pRecord.finished = aFinished;
        pCaptureRun();
    }
    pFileRecord(true);
}

void Autopilot::pFileRecord(bool aLoadTrack) {
    pRecord.warnings = engine::log::warningCount() - pWarningsAtStart;
    pRecord.errors = engine::log::errorCount() - pErrorsAtStart;
    pRecord.firstErrors = pErrorLinesSince(pOptions.logFile, pLogOffset, 5);
    pReport.Add(pRecord);
    pRunActive = false;
    pCaptured = false;
    if (pRunIndex + 1 >= pOptions.runs) {
        pDone = true;
        if (pOptions.quitWhenDone) {
            runtime().requestQuit();
        }
    } else if (aLoadTrack) {
        BeginRun();
    } else {
        pPrepareRun();
    }
}

void Autopilot::pCaptureRun() {
    pCaptured = true;
    TrackScript* flow = Scripts::trackScript;
    pReleaseAll();
    if (flow != nullptr && flow->trackManager) {
        const TrackManager& manager = *flow->trackManager;
        pRecord.facts = manager.facts();
        pRecord.endPhase = TrackManager::StateName(manager.state());
        pRecord.endFlow = TrackScript::FlowName(flow->flow());
        pRecord.endStateHash = WorldStateHash::Of(runtime());
    }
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
    pRecord.peakRssMb = engine::CpuClock::peakMemoryMb();
    if (!pDrawCalls.empty()) {
        pRecord.drawCallsMedian = FrameProfiler::Percentile(pDrawCalls, 0.5);
    }
    // What the run completed, before the next track start replaces the missions.
    pMissionsThisRun = static_cast<int>(Data::completedMissions.size());
    pLevelAtResults = Data::playerLevel;
}

void Autopilot::Finish() {
    if (!pDone && pRunActive) {
        pOptions.runs = pRunIndex + 1; // nothing more starts
        pOptions.quitWhenDone = false;
        pEndRun(false);
    }
    pDone = true;
    Data::devAllTriggersUnlocked = false;
}

// ---------------------------------------------------------------- campaign

std::optional<Autopilot::Purchase> Autopilot::pChoosePurchase() {
    auto has = [](const std::vector<std::string>& aList, const std::string& aName) {
        return std::find(aList.begin(), aList.end(), aName) != aList.end();
    };
    const int coins = Data::coins;
    // Vehicles first: the cheapest unlocked one not bought yet; while it is too dear
    // nothing else is bought, the coins are saved for it.
    std::optional<std::pair<int, std::string>> vehicle;
    for (const std::string& v : Shop::GetAllVehicles()) {
        if (has(Data::unlockedVehicles, v) && !has(Data::boughtVehicles, v)) {
            const int cost = Shop::GetVehicleCost(v);
            if (!vehicle || cost < vehicle->first) {
                vehicle = std::make_pair(cost, v);
            }
        }
    }
    if (vehicle) {
        return vehicle->first <= coins
                   ? std::optional<Purchase>(Purchase{"Vehicles", vehicle->second})
                   : std::nullopt;
    }
    // Otherwise the cheapest it can afford of what it does not have: a paint job not
    // bought, an upgrade's next level, a gadget it holds no use of.
    std::optional<std::pair<int, Purchase>> best;
    auto consider = [&](int aCost, const char* aCategory, const std::string& anItem) {
        if (aCost <= coins && (!best || aCost < best->first)) {
            best = std::make_pair(aCost, Purchase{aCategory, anItem});
        }
    };
    for (const std::string& p : Shop::GetAllPimps()) {
        if (has(Data::unlockedPimps, p) && !has(Data::boughtPimps, p)) {
            consider(Shop::GetPimpCost(p), "Pimps", p);
        }
    }
    for (const std::string& u : Shop::GetAllUpgrades()) {
        if (has(Data::unlockedUpgrades, u) && Shop::GetUpgradeLevel(u) < 5) {
            consider(Shop::GetUpgradeCost(u), "Upgrades", u);
        }
    }
    for (const std::string& g : Shop::GetAllGadgets()) {
        if (has(Data::unlockedGadgets, g) && Shop::GetNumOwnedGadgets(g) == 0) {
            consider(Shop::GetGadgetCost(g), "Gadgets", g);
        }
    }
    return best ? std::optional<Purchase>(best->second) : std::nullopt;
}

void Autopilot::pCampaignShop() {
    // One tap at a time, each answered before the next.
    const double now = runtime().time().time;
    if (pTapRelease > 0 || now - pShopWait < kShopTapGap) {
        return;
    }
    engine::Object* panelObject = runtime().find("ShopPanel");
    ShopPanel* shop = panelObject ? panelObject->get<ShopPanel>() : nullptr;
    auto tapped = [&](bool aTapped) {
        if (aTapped) {
            pShopWait = now;
        }
        return aTapped;
    };
    switch (pShopStep) {
    case 0: // a look at the fly-over, then into the shop
        if (pStagedScreen()) {
            pShopStep = kShopDone; // straight to the run and the screen after it
            break;
        }
        if (holdAt == "missions") {
            if (pRunTime() >= 1.0 && tapped(Tap("MissionsButton"))) {
                pShopStep = 99; // held on the start screen with the missions down
            }
            break;
        }
        if (pRunTime() >= 1.0 && tapped(Tap("ShopButton"))) {
            pShopStep = 1;
        }
        break;
    case 1: // the shop is open: what to buy
        if (shop == nullptr || !panelObject->activeInHierarchy()) {
            break;
        }
        if (holdAt.rfind("shop-", 0) == 0) {
            if (tapped(TapObject(panelObject->findInDescendants(holdAt.substr(5), false)))) {
                pShopStep = 99; // held in that category
            }
            break;
        }
        if (auto choice = pChoosePurchase()) {
            pPurchase = *choice;
            // (the category's button, not a world object of the same name)
            if (tapped(TapObject(panelObject->findInDescendants(pPurchase.category, false)))) {
                pShopStep = 2;
            }
        } else {
            pShopStep = 5;
        }
        break;
    case 2: { // its category is open: the item's button
        engine::Object* list = shop ? shop->itemButtonsList.get() : nullptr;
        engine::Object* button = list && shop->shopCategory == pPurchase.category
                                     ? list->findInDescendants(pPurchase.item, false)
                                     : nullptr;
        if (tapped(TapObject(button))) {
            pShopStep = 3;
        }
        break;
    }
    case 3: // the item in preview: buy it (a vehicle or a paint job is equipped with it)
        if (shop != nullptr && shop->itemPreviewString == pPurchase.item) {
            pShopCoins = Data::coins;
            if (tapped(Tap("ActionButton"))) {
                pShopStep = 4;
            }
        }
        break;
    case 4: {
        if (Data::coins < pShopCoins) {
            const std::string& c = pPurchase.category;
            pBought.push_back(c.substr(0, c.size() - 1) + "_" + pPurchase.item);
        }
        pShopStep = 5;
        break;
    }
    case 5:
        if (tapped(Tap("DoneButton"))) {
            pShopStep = kShopDone;
        }
        break;
    default:
        break;
    }
}

void Autopilot::pCampaignScreens() {
    // The buttons the results, level and unlock screens show, as they come.
    if (pTapRelease > 0 || runtime().time().time - pShopWait < kShopTapGap) {
        return;
    }
    for (const char* button : {"ItemUnlockedContinueButton", "ItemUnlockedNextButton",
                               "LevelsContinueButton", "ResultsNextButton"}) {
        const std::string b = button;
        const bool shown = runtime().find(b) != nullptr &&
                           engine::UiSystem::current()->tapPoint(runtime().find(b)).has_value();
        if (shown && ((holdAt.rfind("results", 0) == 0 && b == "ResultsNextButton") ||
                      (holdAt == "levelup" && b == "LevelsContinueButton" &&
                       Data::playerLevel > pLevelAtResults) ||
                      (holdAt == "unlocked" && b.rfind("ItemUnlocked", 0) == 0))) {
            return; // held on this screen
        }
        if (Tap(button)) {
            pShopWait = runtime().time().time;
            return;
        }
    }
}

bool Autopilot::pStagedScreen() const {
    return holdAt == "results" || holdAt == "results-count" || holdAt == "levelup" ||
           holdAt == "unlocked";
}

std::vector<std::string> Autopilot::pUnlockedNow() {
    std::vector<std::string> all;
    auto add = [&](const char* aKind, const std::vector<std::string>& aList) {
        for (const std::string& item : aList) {
            all.push_back(std::string(aKind) + "_" + item);
        }
    };
    add("Vehicle", Data::unlockedVehicles);
    add("Pimp", Data::unlockedPimps);
    add("Gadget", Data::unlockedGadgets);
    add("Upgrade", Data::unlockedUpgrades);
    add("Traffic", Data::unlockedTraffic);
    add("Trigger", Data::unlockedTriggers);
    add("Track", Data::unlockedTracks);
    return all;
}

void Autopilot::pCampaignClose() {
    RunRecord::Progression p;
    p.level = Data::playerLevel;
    p.xp = Data::XPWithinLevel;
    p.missionsCompleted = std::max(0, pMissionsThisRun);
    // Each kind's number has gone up by one for each of its missions completed.
    for (int number : Data::currentMissions) {
        p.missionsCompletedTotal += number - 1;
    }
    p.coinsBefore = pCoinsBefore;
    p.coinsAfter = Data::coins;
    p.bought = pBought;
    for (const std::string& item : pUnlockedNow()) {
        if (std::find(pUnlockedBefore.begin(), pUnlockedBefore.end(), item) ==
            pUnlockedBefore.end()) {
            p.unlocked.push_back(item);
        }
    }
    p.medals = Scripts::medalManager ? Scripts::medalManager->ObtainedCount() : 0;
    pRecord.progression = p;
    // The run's gains are in the save: a restarted campaign goes on after it.
    engine::Prefs::instance().setInt(kCampaignRunsKey, pRunIndex + 1);
    // The game restarts the track itself after its screens.
    pFileRecord(false);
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
    // How far the vehicle reaches to either side: a plane's wings do not pass between lanes.
    pHalfWidth = 1;
    if (CarScript* car = Data::playerCarScript.get()) {
        const engine::Transform& t = car->transform();
        for (engine::Renderer* r : car->object().getInSelfAndDescendants<engine::Renderer>()) {
            const engine::Bounds b = r->bounds();
            const float reach = std::abs(engine::dot(b.center - t.position(), t.right())) +
                                std::abs(t.right().x) * b.extents.x +
                                std::abs(t.right().y) * b.extents.y +
                                std::abs(t.right().z) * b.extents.z;
            pHalfWidth = std::max(pHalfWidth, reach);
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
        if (p == nullptr || !Data::TriggerUnlocked(pTriggerBuilding(p->name()))) {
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
    TrackManager& manager = *Scripts::trackScript->trackManager;
    const engine::Vec3 side = engine::Vec3(pLineDir.z, 0.0f, -pLineDir.x);
    // On nitro the car covers the look-ahead sooner: it looks further, or a bang of
    // the steering swings it wider at each turn until it ends in the kerb.
    const CarScript* player = Data::playerCarScript.get();
    const float lookAhead =
        std::max(kLookAhead, player ? std::abs(player->GetSpeed()) * kLookAheadTime : 0.0f);
    engine::Vec3 target =
        pLineStart + pLineDir * (along + lookAhead) + side * pStyleOffset(along + lookAhead);

    // The chosen trigger first, until it is taken (gone) or behind the car: the
    // car moves over to its lane early and runs straight through it, since a
    // sharp turn at full speed ends in the kerb.
    if (pTriggerAhead) {
        if (engine::Object* trigger = pTrigger.get()) {
            const engine::Vec3 at = pFlat(trigger->transform().position());
            const float ahead = engine::dot(at - car, pLineDir);
            if (ahead > lookAhead) {
                return target + side * engine::dot(at - target, side);
            }
            if (ahead > 0.0f) {
                return at + pLineDir * lookAhead;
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
        const float x = std::clamp((along + lookAhead - pMergeStart) / kMergeLength, 0.0f, 1.0f);
        target += side * (pMergeOffset * (1.0f - x * x * (3.0f - 2.0f * x)));
    }

    // A vehicle as wide as the plane neither slips between lanes nor takes detours:
    // it keeps to the middle of the avenue.
    const bool wide = pHalfWidth > kWideVehicle;
    // Explosion triggers bring a building down: pass them wide, beyond the vehicle's
    // pick-up reach (the plane's is wider than a car's).
    // A reach wider than the crate stacks allow (the plane's) still passes beyond it.
    const float reach = player ? std::sqrt(player->pickUpRangeSqr) : 0.0f;
    const float clearance =
        std::max(std::clamp(reach + 1.5f, kTriggerClearance, kTriggerClearanceMax), reach + 1.0f);
    std::vector<engine::Vec3> triggers;
    for (const auto& handle : manager.activePickUps()) {
        engine::Object* p = handle.get();
        // A locked trigger stays where it is when driven through. Only the plane,
        // which cannot pass every one beyond its reach, lets locked ones be.
        if (p != nullptr && p->name().find("Trigger") != std::string::npos &&
            (!wide || Data::TriggerUnlocked(pTriggerBuilding(p->name())))) {
            triggers.push_back(pFlat(p->transform().position()));
        }
    }
    // A nitro in a trigger's lane just beyond it cannot be taken: the berth round the
    // trigger swings the car out, then back across the road.
    auto inTriggerLane = [&](engine::Vec3 aNitro) {
        return std::any_of(triggers.begin(), triggers.end(), [&](engine::Vec3 aTrigger) {
            const float before = engine::dot(aNitro - aTrigger, pLineDir);
            return before > -clearance && before < 40.0f &&
                   std::abs(engine::dot(aNitro - aTrigger, side)) < clearance;
        });
    };
    // A nitro on the way is worth a small detour, as long as it lies before the ramp's end,
    // the car can get over to it without a swerve, and back to its take-off point after it:
    // a swerve at full speed (on nitro more so) swings the car on into the kerb.
    float nearest = wide ? 0.0f : kNitroReach;
    const float carOff = engine::dot(car - pLineStart, side);
    for (const auto& handle : manager.activePickUps()) {
        engine::Object* p = handle.get();
        if (p == nullptr || p->name().find("InstantNitro") == std::string::npos) {
            continue;
        }
        const engine::Vec3 at = pFlat(p->transform().position());
        const float ahead = engine::dot(at - car, pLineDir);
        const float signedOff = engine::dot(at - pLineStart, side);
        const float off = std::abs(signedOff);
        const float pAlong = engine::dot(at - pLineStart, pLineDir);
        const bool gentle = std::abs(signedOff - carOff) <= kNitroSlope * ahead &&
                            (pAlong >= pRampNearEnd || std::abs(signedOff - pStyle.rampOffset) <=
                                                           kNitroSlope * (pRampNearEnd - pAlong));
        if (ahead > 3.0f && ahead < nearest && off < kNitroSideReach && pAlong < pRampFarEnd &&
            gentle && !inTriggerLane(at)) {
            nearest = ahead;
            target = at;
        }
    }
    // Traffic in the way on the approach: pass the nearest one on the side already nearer.
    // Close to the ramp the car holds its line: missing the ramp costs more than a bump.
    float nearestCar = along < pRampNearEnd - 60.0f && !wide ? 35.0f : 0.0f;
    engine::Vec3 shift(0);
    for (const auto& handle : manager.activeTraffic) {
        engine::Object* other = handle.get();
        if (!pIsWholeTraffic(other)) {
            continue;
        }
        const engine::Vec3 at = pFlat(other->transform().position());
        const float ahead = engine::dot(at - car, pLineDir);
        if (ahead < 2.0f || ahead > nearestCar) {
            continue;
        }
        const float targetOff = engine::dot(target - at, side);
        if (std::abs(targetOff) < kTrafficClearance) {
            nearestCar = ahead;
            shift = side * ((targetOff >= 0 ? 1.0f : -1.0f) * kTrafficClearance - targetOff);
        }
    }
    target += shift;
    for (const engine::Vec3& at : triggers) {
        const float ahead = engine::dot(at - car, pLineDir);
        // A wider berth needs an earlier start.
        if (ahead < -clearance || ahead > 40.0f + 6.0f * (clearance - kTriggerClearance)) {
            continue;
        }
        const float targetOff = engine::dot(target - at, side);
        if (std::abs(targetOff) < clearance) {
            target += side * ((targetOff >= 0 ? 1.0f : -1.0f) * clearance - targetOff);
        }
    }
    // Never aim past the avenue's edge, wings and all.
    const float room = std::max(kRoadReach - pHalfWidth, kTrafficClearance);
    const float off = engine::dot(target - pLineStart, side);
    target += side * (std::clamp(off, -room, room) - off);
    return target;
}

float Autopilot::pStyleOffset(float anAlong) const {
    // The seed's lane beside the line, easing over to its take-off point between 140
    // and 60 m before the ramp (a swerve at full speed ends in the kerb, and crate
    // stacks stand either side of the ramp's approach).
    const float x = std::clamp((pRampNearEnd - 60.0f - anAlong) / 80.0f, 0.0f, 1.0f);
    const float ease = x * x * (3.0f - 2.0f * x);
    return pStyle.rampOffset + (pStyle.lineOffset - pStyle.rampOffset) * ease;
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
    float error = pWrap180(pHeading(to) - pHeading(t.forward()));
    // A vehicle as wide and heavy as the plane swings on, and so does a car beyond a
    // normal top speed (on nitro): steer against its turn early.
    const float fast = std::clamp((std::abs(car->GetSpeed()) - kFastSpeed) / 10.0f, 0.0f, 1.0f);
    const float lead = pHalfWidth > kWideVehicle ? kWideSteerLead : kFastSteerLead * fast;
    if (lead > 0) {
        if (const auto* body = car->object().get<engine::RigidBody>()) {
            error -= body->angularVelocity().y * engine::kRad2Deg * lead;
        }
    }
    // The last stretch before the ramp runs between single crates: it is driven finely.
    const float along = engine::dot(pFlat(t.position()) - pLineStart, pLineDir);
    const bool fine = pLeg == Leg::RAMP && along > pRampNearEnd - kFineSteerReach;
    const float deadband = fine ? kFineSteerDeadband : kSteerDeadband;
    if (error > deadband) {
        aKeys.insert("d");
    } else if (error < -deadband) {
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
        if (pOptions.campaign && pShopStep != kShopDone) {
            pCampaignShop();
            pHold(keys);
            return;
        }
        const double next = runtime().time().time + runtime().time().deltaTime - pRunStart;
        if (!pPressedStart && next >= kIntroWatch) {
            pPressedStart = Tap("StartButton");
            if (pPressedStart && Data::currRunConfig) {
                pRecord.vehicle = Data::currRunConfig->vehicle; // as the shop left it
            }
        }
        // (a hidden start button, behind the shop say, is not a missing interface)
        if (!pPressedStart && pRunTime() >= kIntroWatch && runtime().find("Interface") == nullptr) {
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
        // The seed's late start puts the car among a different stretch of traffic.
        if (runtime().time().time - pGoTime < pStyle.startDelay) {
            keys.erase("w");
            pHold(keys);
            return;
        }
        pLeg = Leg::RAMP;
    }
    if (pLeg == Leg::RAMP && pFlew && manager.state() == TrackManager::State::DRIVING) {
        pLeg = Leg::TRAFFIC; // landed after the jump
        pLandTime = runtime().time().time;
    }

    if (pSteerInTheAir(*car, manager, keys)) {
        // Keys chosen for the flight.
    } else if (pLeg == Leg::RAMP) {
        pSteerTowards(pRampTarget(position), keys);
    } else {
        const engine::Vec3 forward = pFlat(car->transform().forward());
        engine::Object* best = pChaseTarget(*car, manager);
        if (best != nullptr) {
            pSteerTowards(best->transform().position(), keys);
            // A sharp turn at speed is taken drifting, as a player would.
            const engine::Vec3 to = pFlat(best->transform().position() - position);
            if (engine::angle(forward, to) > 25.0f && std::abs(car->GetSpeed()) > 12.0f) {
                keys.insert("space");
            }
        }
    }

    pUseAction(*car, manager, keys);

    // Stuck, the clock about to run out, or deep in traffic after landing: detonate.
    const float speed = std::abs(car->GetSpeed());
    const double sinceGo = runtime().time().time - pGoTime;
    pSlowTime = speed < kStuckSpeed && sinceGo > 3.0 ? pSlowTime + runtime().deltaTime() : 0.0f;
    if (pSlowTime > kStuckTime || Data::time < kLastSeconds ||
        (pLeg == Leg::TRAFFIC && runtime().time().time - pLandTime >= pStyle.roamTime &&
         pActionHadItsChance(*car) &&
         pIntactTrafficInReach(*car, manager) >= pStyle.detonateAmong)) {
        keys.insert("right shift");
    }
    pHold(keys);
}

engine::Object* Autopilot::pChaseTarget(CarScript& aCar, const TrackManager& aManager) const {
    // The nearest whole traffic ahead on the car's level, leaning to the seed's side;
    // with none ahead, the nearest behind (it turns back for it).
    const engine::Vec3 position = aCar.transform().position();
    const engine::Vec3 forward = pFlat(aCar.transform().forward());
    const engine::Vec3 right = engine::Vec3(forward.z, 0.0f, -forward.x);
    engine::Object* best = nullptr;
    float bestScore = 1e30f;
    engine::Object* behind = nullptr;
    float behindDistance = 1e30f;
    for (const auto& handle : aManager.activeTraffic) {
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
        const engine::Vec3 dir = engine::normalize(to);
        if (engine::dot(dir, forward) > 0.3f) {
            // A car on the favoured side counts as up to 40 % nearer.
            const float score = d * (1.0f - 0.4f * pStyle.sideBias * engine::dot(dir, right));
            if (score < bestScore) {
                bestScore = score;
                best = other;
            }
        } else if (d < behindDistance) {
            behindDistance = d;
            behind = other;
        }
    }
    return best != nullptr ? best : behind;
}

engine::Object* Autopilot::pTargetNear(const TrackManager& aManager, engine::Vec3 aPoint,
                                       float aReach, bool aProps) const {
    engine::Object* nearest = nullptr;
    float best = aReach * aReach;
    auto consider = [&](engine::Object* o) {
        if (std::abs(o->transform().position().y - aPoint.y) > kReachableHeight) {
            return;
        }
        const float d = engine::sqrLength(pFlat(o->transform().position() - aPoint));
        if (d < best) {
            best = d;
            nearest = o;
        }
    };
    for (const auto& handle : aManager.activeTraffic) {
        if (pIsWholeTraffic(handle.get())) {
            consider(handle.get());
        }
    }
    if (aProps) {
        for (const auto& handle : aManager.destructibles) {
            engine::Object* o = handle.get();
            const auto* prop = o != nullptr ? o->get<DestructibleScript>() : nullptr;
            if (prop != nullptr && !prop->isBroken() &&
                o->name().find("Trigger") == std::string::npos) {
                consider(o);
            }
        }
    }
    return nearest;
}

bool Autopilot::pActionHadItsChance(const CarScript& aCar) const {
    // The truck first jumps and pounds into the crowd (or tries for a while).
    const auto* truck = dynamic_cast<const MonsterTruckScript*>(&aCar);
    if (truck == nullptr) {
        return true;
    }
    return (truck->actionsUsed > 0 && !truck->poundPending() && truck->GetAirTime() < 0) ||
           runtime().time().time - pLandTime > 8.0;
}

bool Autopilot::pSteerInTheAir(CarScript& aCar, const TrackManager& aManager,
                               std::set<std::string>& aKeys) const {
    // Only flights far longer than the ramp's: a car's jump is left as it is.
    if (aCar.GetAirTime() < 2.5f || !aManager.cameraScript) {
        return false;
    }
    const engine::Vec3 at = aCar.transform().position();
    // Whole traffic nearest in the ground plane, whatever its height below.
    engine::Object* target = nullptr;
    float best = 1e30f;
    for (const auto& handle : aManager.activeTraffic) {
        engine::Object* o = handle.get();
        if (!pIsWholeTraffic(o)) {
            continue;
        }
        const float d = engine::sqrLength(pFlat(o->transform().position() - at));
        if (d < best) {
            best = d;
            target = o;
        }
    }
    if (target == nullptr) {
        return false;
    }
    const engine::Vec3 to = pFlat(target->transform().position() - at);
    // A hop nearly on the spot (the truck's) comes down where it went up: no keys.
    // Otherwise air control would drive it off at full speed.
    const engine::RigidBody* body = aCar.object().get<engine::RigidBody>();
    const float flatSpeed = body != nullptr ? engine::length(pFlat(body->velocity())) : 0.0f;
    if (flatSpeed < 10.0f || engine::sqrLength(to) < 9.0f) {
        aKeys.erase("w");
        return true;
    }
    // The air-control keys push relative to the camera's heading, in steps of 45 degrees.
    const float rel = pWrap180(pHeading(to) - aManager.cameraScript->GetCurrentYAngle());
    const int step = static_cast<int>(std::lround(rel / 45.0f));
    static const char* const kKeys[8][2] = {{"w", nullptr}, {"w", "d"}, {"d", nullptr}, {"s", "d"},
                                            {"s", nullptr}, {"s", "a"}, {"a", nullptr}, {"w", "a"}};
    const auto& pair = kKeys[((step % 8) + 8) % 8];
    aKeys.erase("w");
    for (const char* key : pair) {
        if (key != nullptr) {
            aKeys.insert(key);
        }
    }
    return true;
}

void Autopilot::pUseAction(CarScript& aCar, const TrackManager& aManager,
                           std::set<std::string>& aKeys) {
    // A tap: down for one frame, up the next, as a finger on the key.
    if (pActionTapped) {
        pActionTapped = false;
        return;
    }
    const std::string& model = aCar.carData ? aCar.carData->carName : std::string();
    const engine::Transform& t = aCar.transform();
    const engine::Vec3 at = t.position();
    const engine::Vec3 forward = pFlat(t.forward());
    const bool grounded = aCar.GetAirTime() < 0;
    const float along = engine::dot(pFlat(at) - pLineStart, pLineDir);
    const float lineError = std::abs(pWrap180(pHeading(forward) - pHeading(pLineDir)));
    bool use = false;
    if (model == "Schoolbus") {
        // A dash on the straight run-up, facing down the line, well before the ramp;
        // after landing, a dash into the traffic ahead.
        if (pLeg == Leg::RAMP) {
            use = grounded && lineError < 4.0f && along > 40.0f && along < pRampNearEnd - 120.0f;
        } else {
            use = grounded && pTargetNear(aManager, at + forward * 14.0f, 8.0f, false) != nullptr;
        }
    } else if (model == "MonsterTruck") {
        // After landing: a jump whose arc comes down on traffic, to pound it. Failing
        // that, near traffic: brake, then jump nearly on the spot, so the truck comes
        // down among it.
        const auto* truck = dynamic_cast<const MonsterTruckScript*>(&aCar);
        if (pLeg == Leg::TRAFFIC && grounded && truck && truck->jumpCooldown() <= 0 &&
            pTrafficUnderJump(aCar, aManager) >= kTruckJumpCrowd) {
            use = true;
        } else if (pLeg == Leg::TRAFFIC && grounded &&
                   pTargetNear(aManager, at + forward * 6.0f, 14.0f, false) != nullptr) {
            const float speed = std::abs(aCar.GetSpeed());
            // Not under the elevated road: the jump would land the truck on it.
            const bool clearAbove =
                !engine::PhysicsWorld::of(runtime())
                     .raycast(at + engine::Vec3(0, 3, 0), engine::Vec3(0, 1, 0), 40.0f)
                     .has_value();
            if (speed > 4.0f) {
                aKeys.erase("w");
                aKeys.insert("s");
            } else {
                use = clearAbove;
            }
        }
    } else if (model == "Tank") {
        // A shot at traffic straight ahead, far enough off that its burst is not the tank's.
        // Only from the ground with the gun level, and on the way to the ramp only once
        // it is going: the recoil lifts the tank's nose, and shot after shot from a slow
        // or tilted tank keeps it bucking on its tail, going nowhere.
        const bool steady = grounded && std::abs(t.forward().y) < kTankLevel &&
                            (pLeg != Leg::RAMP || std::abs(aCar.GetSpeed()) > kTankShotSpeed);
        for (const auto& handle : aManager.activeTraffic) {
            if (!steady) {
                break;
            }
            engine::Object* o = handle.get();
            if (!pIsWholeTraffic(o)) {
                continue;
            }
            const engine::Vec3 to = o->transform().position() - at;
            const float ahead = engine::dot(pFlat(to), forward);
            const float side = engine::length(pFlat(to) - forward * ahead);
            // Before the ramp only what stands in the way, not the crowd it will land in,
            // and only once it is close: each shot costs the tank speed.
            const bool inTheWay = engine::dot(pFlat(o->transform().position()) - pLineStart,
                                              pLineDir) < pRampNearEnd - 20.0f &&
                                  ahead < kTankWayReach;
            if (ahead > 30.0f && ahead < 150.0f && side < 2.5f && std::abs(to.y) < 4.0f &&
                (pLeg == Leg::TRAFFIC || inTheWay)) {
                use = true;
                break;
            }
        }
    } else if (model == "WheelLoader") {
        // Something to scoop right in front of the bucket.
        use = pTargetNear(aManager, at + forward * 5.0f, 5.0f, true) != nullptr;
    } else if (model == "Boeing") {
        // A hop off the ramp's lip, to glide on over the junction.
        use = pLeg == Leg::RAMP && grounded && along > pRampFarEnd - 20.0f &&
              along < pRampFarEnd + 2.0f;
    }
    if (use) {
        aKeys.insert("x");
        pActionTapped = true;
    }
}

// Whole traffic where a jump taken now would come down: the arc is followed down
// in steps until it meets the world (a roof or the elevated road ends it there).
int Autopilot::pTrafficUnderJump(CarScript& aCar, const TrackManager& aManager) const {
    const engine::RigidBody* body = aCar.object().get<engine::RigidBody>();
    if (body == nullptr) {
        return 0;
    }
    const engine::Vec3 start = aCar.transform().position() + engine::Vec3(0, 1.5f, 0);
    const engine::Vec3 flat = pFlat(body->velocity());
    engine::PhysicsWorld& world = engine::PhysicsWorld::of(runtime());
    const uint32_t solid =
        ~(engine::layers::bit(engine::layers::Car) | engine::layers::bit(engine::layers::CarPart) |
          engine::layers::bit(engine::layers::Traffic) |
          engine::layers::bit(engine::layers::DamagedTraffic) |
          engine::layers::bit(engine::layers::Debris));
    engine::Vec3 from = start;
    std::optional<engine::Vec3> landing;
    for (float t = 0.1f; t < 8.0f && !landing; t += 0.1f) {
        const engine::Vec3 to =
            start + flat * t +
            engine::Vec3(0, kTruckJumpSpeed * t - 0.5f * kTruckArcGravity * t * t, 0);
        const engine::Vec3 step = to - from;
        if (auto hit = world.raycast(from, step, engine::length(step), solid)) {
            landing = hit->point;
        }
        from = to;
    }
    // Coming down on anything but the street it left (a roof, the elevated road) is no use.
    if (!landing || std::abs(landing->y - aCar.transform().position().y) > kReachableHeight) {
        return 0;
    }
    int count = 0;
    for (const auto& handle : aManager.activeTraffic) {
        engine::Object* o = handle.get();
        if (pIsWholeTraffic(o) && engine::sqrLength(pFlat(o->transform().position() - *landing)) <
                                      kTruckPoundReach * kTruckPoundReach) {
            ++count;
        }
    }
    return count;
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
    const float reach = pStyle.detonateReach * 2 * aCar.carData->explosionRange;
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
