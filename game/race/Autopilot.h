// Autopilot: a simple driver that plays whole runs through the same keys a
// player presses (injected into the input, so the input manager writes the
// vehicle's key flags as it does for a person). It starts the run, holds the
// throttle, steers along the road to the ramp, takes the nitro it passes,
// keeps clear of explosion triggers (on some seeds it drives through one
// unlocked trigger on the way instead, then eases back onto its line), steers
// into traffic after landing, and detonates when stuck or out of time. It
// watches each run and keeps a RunRecord; with several runs, run i uses
// seed + i and the track scene is loaded again between runs. Lives on its own
// object across scene loads. Not a racing AI and not a test harness of its own.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/race/RunReport.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CarScript;
class FrameProfiler;
class TrackManager;

class Autopilot : public engine::Behaviour {
    ENGINE_COMPONENT(Autopilot)
public:
    struct Options {
        uint64_t seed = 1;
        int track = -1;      // -1: the player's track
        std::string vehicle; // empty: the player's vehicle
        int runs = 1;
        std::string logFile; // read back for the first error lines of a run ("" = none)
        bool quitWhenDone = true;
        double runLimit = 240; // s of game time before a run is cut short
        // Development only: every building's trigger works for these runs (not saved).
        bool unlockTriggers = false;
        // A campaign (--campaign K): K runs on one save, played through the screens
        // after each run and a visit to the shop before it. A restarted campaign goes
        // on from the runs its save already holds.
        bool campaign = false;
    };
    // How many of a campaign's runs the save holds (preference key).
    static constexpr const char* kCampaignRunsKey = "AutopilotCampaignRuns";

    // Seeds on which the driver takes an unlocked trigger on its way to the ramp.
    static bool TakesTriggerRoute(uint64_t aSeed) { return aSeed % 3 == 0; }

    // How the driver plays one seed, so a series of seeds covers the track: where
    // it runs beside the line to the ramp, how late it gets going, which side it
    // favours among the traffic after landing, and how big a crowd it waits for
    // before it detonates. Drawn from the seed alone (not from the game's random
    // numbers), so the same seed always drives the same way.
    struct Style {
        float lineOffset = 0;       // m beside the line to the ramp, + to the right
        float rampOffset = 0;       // m beside the ramp's centre line at take-off
        float startDelay = 0;       // s after "Go" before the throttle goes down
        float sideBias = 0;         // -1 favours traffic on the left .. +1 on the right
        int detonateAmong = 6;      // whole vehicles in reach that make it detonate
        float detonateReach = 0.7f; // share of the blast's reach counted
        float roamTime = 0;         // s after landing before a crowd makes it detonate
    };
    static Style StyleFor(uint64_t aSeed);

    Autopilot() = default;
    Autopilot(const Autopilot& other);

    // A persistent object "Autopilot" with the driver on it. Checks the options
    // against the data (GameError for an unknown vehicle or track).
    static Autopilot* Create(engine::Runtime& aRuntime, const Options& anOptions);
    // GameError unless track N can be played: its template and its light and fog exist.
    static void CheckTrack(engine::Runtime& aRuntime, int aTrack);
    // Loads the track scene for the next run (seeded); the first call starts run 0.
    void BeginRun();
    // Ends a run that is still going (the program is stopping): recorded as cut
    // short. Puts back the triggers the player had unlocked.
    void Finish();

    bool done() const { return pDone; }
    // Development (--stage with --campaign): the screen the campaign stops on, to be
    // looked at: "results", "results-count" (stopped in the middle of the count),
    // "levelup", "unlocked", "missions" or "shop-<category>". The runs before a screen
    // after the race play fast.
    std::string holdAt;
    // The program goes on after the last run (a screen set up after it, --frames ends it).
    void KeepRunningWhenDone() { pOptions.quitWhenDone = false; }
    const RunReport& report() const { return pReport; }
    const Options& options() const { return pOptions; }

    void update() override;

    // Taps the shown interface button of that name at its place on the screen
    // (touch down now, up next frame), as a finger would; false when it is not shown.
    bool Tap(const std::string& aButton);
    // The same for a button object (item buttons share their names with the world's objects).
    bool TapObject(engine::Object* aButton);

private:
    // ---- campaign
    // The shop before a run: the cheapest affordable item it does not have,
    // vehicles first (while an unlocked vehicle is too dear it saves up).
    struct Purchase {
        std::string category; // the shop's category button: "Vehicles", ...
        std::string item;
    };
    static std::optional<Purchase> pChoosePurchase();
    void pCampaignShop();
    void pCampaignScreens();
    void pCampaignClose();
    void pCaptureRun();
    void pPrepareRun();
    static std::vector<std::string> pUnlockedNow();
    int pShopStep = 0;
    int pShopCoins = 0;
    double pShopWait = 0; // game time of the shop step's last tap, s
    Purchase pPurchase;
    int pCoinsBefore = 0;
    std::vector<std::string> pUnlockedBefore;
    std::vector<std::string> pBought;
    int pMissionsThisRun = -1;
    int pLevelAtResults = 1;
    double pResultsShownAt = 0; // real time, s
    bool pStagedScreen() const;
    bool pCaptured = false; // the run's race figures are taken (results shown)
    void pWatchInterface();
    void pHoldTouches(const std::set<std::string>& aKeys);
    std::map<std::string, engine::Vec2> pTouchHeld; // on-screen buttons held, and where
    int pTapRelease = 0;                            // frames until the pending tap lifts (0: none)
    engine::Vec2 pTapPoint{0};                      // where it is
    size_t pClicksAtStart = 0;
    std::vector<std::string> pPanelsShown;         // panels shown last frame
    engine::Handle<engine::Object> pInterfaceRoot; // the scene's interface, found once
    std::vector<std::pair<std::string, engine::Handle<engine::Object>>> pPanels;
    void pOnSceneBuilding(const std::string& aScene);
    bool pSeedPending = false;
    enum class Leg { START, RAMP, TRAFFIC };

    void pWatch();
    void pDrive();
    void pEndRun(bool aFinished);
    // Files the run's record and starts the next run (loading the track when
    // asked) or ends the series.
    void pFileRecord(bool aLoadTrack);
    void pFindLandmarks();
    void pHold(const std::set<std::string>& aKeys);
    int pTrafficUnderJump(CarScript& aCar, const TrackManager& aManager) const;
    int pIntactTrafficInReach(CarScript& aCar, const TrackManager& aManager) const;
    static bool pIsWholeTraffic(const engine::Object* anObject);
    void pReleaseAll();
    // Presses the key that turns towards the target; the heading error, degrees.
    float pSteerTowards(engine::Vec3 aTarget, std::set<std::string>& aKeys) const;
    engine::Vec3 pRampTarget(engine::Vec3 aCarPosition);
    void pChooseTrigger();
    double pRunTime() const;
    // The style's offset from the line to the ramp at a distance along it, m.
    float pStyleOffset(float anAlong) const;
    // The vehicle's action, used as a player would: adds the action key to aKeys
    // for one frame when it is worth it.
    void pUseAction(CarScript& aCar, const TrackManager& aManager, std::set<std::string>& aKeys);
    // Whether the vehicle's action has been tried after landing before it detonates.
    bool pActionHadItsChance(const CarScript& aCar) const;
    // A long flight (the plane's glide, the truck's jump) is steered back over the
    // traffic with the air-control keys; false when the flight is short or has no target.
    bool pSteerInTheAir(CarScript& aCar, const TrackManager& aManager,
                        std::set<std::string>& aKeys) const;
    // Whole traffic or an unbroken prop within aReach of aPoint (flat distance), or null.
    engine::Object* pTargetNear(const TrackManager& aManager, engine::Vec3 aPoint, float aReach,
                                bool aProps) const;
    // The whole traffic vehicle to chase after landing, or null.
    engine::Object* pChaseTarget(CarScript& aCar, const TrackManager& aManager) const;

    Options pOptions;
    Style pStyle;
    std::shared_ptr<FrameProfiler> pProfiler;
    RunReport pReport;
    RunRecord pRecord;
    int pRunIndex = -1;
    bool pRunActive = false;
    bool pDone = false;
    double pRunStart = 0;     // game time at the scene's start, s
    double pGoTime = -1;      // game time at "Go", s
    long long pLogOffset = 0; // size of the log file at the run's start
    int pWarningsAtStart = 0;
    int pErrorsAtStart = 0;
    int pLastFlow = -1;
    int pLastPhase = -1;
    std::vector<double> pDrawCalls;
    bool pPressedStart = false;
    Leg pLeg = Leg::START;
    bool pFlew = false;         // a take-off of a second or more happened
    double pLandTime = -1;      // game time of the landing after the jump, s
    bool pActionTapped = false; // the action key went down last frame
    float pSlowTime = 0;        // s of game time spent nearly standing
    bool pHaveLandmarks = false;
    engine::Vec3 pLineStart{0}; // the line the car follows to the ramp
    engine::Vec3 pLineDir{0, 0, -1};
    float pRampFarEnd = 0;                   // distance along the line of the ramp's far end, m
    float pRampNearEnd = 0;                  // ... and of its near end, m
    std::set<std::string> pHeld;             // keys the autopilot holds now
    engine::Handle<engine::Object> pTrigger; // the trigger this run drives through, if any
    bool pTriggerAhead = false;              // ... not yet taken or passed
    float pMergeStart = 0;                   // along the line where the trigger was taken, m
    float pMergeOffset = 0;                  // ... and the car's offset from the line there, m
    float pHalfWidth = 1;                    // the vehicle's half width, wings included, m
};
