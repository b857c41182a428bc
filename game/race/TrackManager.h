// TrackManager: the run manager of one track. Its set-up turns the marker
// objects of the track scene into the live track (buildings, props, traffic,
// physics objects, pick-ups, coins and the player's vehicle) and puts the race
// camera on "Main Camera". During the race the track flow calls Update() once
// a frame: the run's phases (driving, air time, crash time, play-out,
// result), the race clock, the end of the run, the nuke and after-blast
// gadgets, the chain counter, the pick-ups and coins with the magnet and the
// duplicator, and the animated coin material. Vehicles report to it through
// the Notify operations. A plain object owned by TrackScript; not the flow
// itself (TrackScript) and not the slow motion (SlowMotionController).
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Resources;
class Object;
class Runtime;
class Material;
class Texture;
} // namespace engine

class CameraScript;
class CarScript;
class ExplosionManager;
class SlowMotionController;
class TrafficManager;

// What a run did, gathered as it happens (the run report reads it).
struct RunFacts {
    struct Jump {
        float airTime = 0;  // s of game time airborne
        float distance = 0; // m from take-off to landing
        float height = -1;  // highest y reached, m; -1 until the vehicle reports it
    };
    float maxSpeed = 0; // m/s, the vehicle's own speed figure
    std::vector<Jump> jumps;
    std::map<std::string, int> pickups; // kind -> times collected
    std::string wreckCause;             // "crash", "detonate", "timeout", "fall"; empty while whole
    float damageAtWreck = -1;           // the vehicle's damage when it wrecked
    float clockAtWreck = -1;            // race clock when it wrecked, s
    std::vector<std::string> bonuses;   // speed and jump bonuses granted
    std::vector<std::string> chainBonuses; // chain bonuses granted
    int longestChain = 0;                  // vehicles in the longest chain reaction
    int buildingsDestroyed = 0;
};

class TrackManager {
public:
    // Why a template the run needs is not there, naming its file when there is one.
    static std::string MissingTemplate(engine::Resources& aResources, const std::string& aName);
    enum class State { DRIVING = 1, AIRTIME = 2, CRASHTIME = 3, PLAYOUTTIME = 4, RESULT = 5 };

    explicit TrackManager(engine::Runtime& aRuntime);
    ~TrackManager();
    TrackManager(const TrackManager&) = delete;
    TrackManager& operator=(const TrackManager&) = delete;

    engine::Handle<engine::Object> camera;     // "Main Camera"
    engine::Handle<CameraScript> cameraScript; // its race camera
    std::vector<engine::Handle<engine::Object>> activeTraffic;
    std::vector<engine::Handle<engine::Object>> destructibles;
    engine::Handle<engine::Object> startPosition; // start marker of the player's vehicle
    // Holds references to the two lists above, so it is declared after them.
    std::unique_ptr<ExplosionManager> explosionManager;

    // ---- called by the track flow
    void initialize();
    void StartRun();
    void UnlockPlayerCar();
    void Update();
    void updatePickUpsExplicit() { UpdatePickUps(false); }
    void SetCarTexture();
    void PauseGame();
    void unPauseGame() {}
    // ---- called by the shop
    void SwitchPlayerVehicle(const std::string& aNewVehicleModel);

    // ---- called by the vehicles (nothing returned is relied on)
    void NotifyCarExploded(CarScript* aCarScript);
    void NotifyAirTimeStart();
    void NotifyAirTimeEnd();
    void NotifySpeedEnd(float aTime);
    void NotifyJumpheightEnd(float aHeight);
    void NotifyJumpdistanceEnd(float aDistance);
    void NotifyNitroStart(CarScript* aCarScript);
    void NotifyDestructibleDestroyed(const std::string& aDestructibleType);
    void NotifyTrackEndSuccess() {}
    void NotifyRespawn(CarScript* aCarScript);
    bool IsInCrashOrAirTime() const;

    // ---- pick-ups and coins
    // Once a frame; with aPickUpable false nothing is collected (before "Go").
    void UpdatePickUps(bool aPickUpable);
    // A coin dropped by a wrecked traffic vehicle.
    void SpawnCoin(engine::Vec3 aPosition);
    // A flat shadow on the ground under anObject, if there is ground within 50 m.
    void AddBlobShadowToObject(engine::Object* anObject, float aScale);

    // ---- read-only views (flow, report, tests)
    State state() const { return pState; }
    int coinSet() const { return pCoinSet; }
    float playOutTime() const { return pPlayOutTime; }
    float nukeDelayTime() const { return pNukeDelayTime; }
    float pullInRangeSqr() const { return pPullInRangeSQR; }
    SlowMotionController& slowMotion() { return *pSlowMoController; }
    const std::vector<engine::Handle<engine::Object>>& activePickUps() const {
        return pActivePickUps;
    }
    const std::vector<engine::Handle<engine::Object>>& coins() const { return pCoins; }
    engine::Object* pickUpGroup() const { return pPickUpGroup.get(); }
    const RunFacts& facts() const { return pFacts; }

    // State names as the run report writes them.
    static const char* StateName(State aState);

private:
    // Progress for a medal and the misc mission (when the managers exist).
    static void pMedal(int aMedal, int aValue);
    static void pMiscMission(const std::string& aName, int aCollectType);
    void CreatePlayerVehicle(const std::string& aVehicleModel);
    bool TimeOutCondition();
    void FinishRace();
    void DoNuke();
    void EndComboCounter();
    void pBlowUpPlayer(const char* aCause);

    void pClassifySceneObjects(std::vector<engine::Object*>& aPickUpMarkers,
                               std::vector<engine::Object*>& aDestructibleMarkers);
    void pAddTrackCollider(engine::Object* anObject);
    void pCreateBuilding(engine::Object* aMarker, const std::string& aBuildingName);
    void pCreateDestructibles(const std::vector<engine::Object*>& aMarkers);
    void pCreateTraffic();
    void pCreateObjects();
    void pSetUpPickUps(std::vector<engine::Object*>& aMarkers);
    void pCollectPickUp(size_t anIndex);
    void pCollectCoin(size_t anIndex);
    void pRemovePickUp(engine::Object* aPickUp);
    void pBuildingFall(const std::string& aBuildingName);
    // A speed, jump-height or jump-distance bonus just scored: the run's facts and the display.
    void pBonusEarned(const char* aName);
    void pFaceCamera(engine::Object* anObject) const;
    void pAnimateCoins();
    engine::Object* pPlayerCarObject() const;
    CarScript* pPlayerCar() const;
    engine::Object* pCopy(const std::string& aResource, const std::string& aName,
                          engine::Vec3 aPosition, const engine::Quat& aRotation);
    void pTrackPlayerFacts();

    engine::Runtime& pRuntime;
    std::vector<engine::Handle<engine::Object>> pTraffic; // traffic markers
    std::vector<engine::Handle<engine::Object>> pObjects; // physics-object markers
    engine::Handle<engine::Object> pPickUpGroup;          // "PickUps"
    engine::Handle<engine::Object> pDestructiblesGroup;
    engine::Handle<engine::Object> pTrafficGroup;
    engine::Handle<engine::Object> pObjectsGroup;
    engine::Handle<engine::Object> pBuildingsGroup;
    std::vector<engine::Handle<engine::Object>> pActivePickUps;
    std::vector<engine::Handle<engine::Object>> pCoins;
    std::vector<engine::Handle<engine::Object>> pBuildings;
    float pCrashTime = 5; // s of crash slow motion
    float pCrashTimeSlowMoTimeScale = 0.5f;
    float pPlayOutTime = 5;    // s
    float pNukeDelayTime = -1; // s; negative when no nuke is pending
    std::unique_ptr<SlowMotionController> pSlowMoController;
    std::unique_ptr<TrafficManager> pTrafficManager;
    float pPullInRangeSQR = 0; // m^2, reach of the coin magnet
    int pLastChainReactionCount = 0;
    std::shared_ptr<engine::Material> pCoinMaterial;
    std::vector<std::shared_ptr<engine::Texture>> pCoinTextureFrames;
    int pCoinFrame = 1;           // next frame, 1-based
    float pCoinNextFrame = 0.07f; // s
    State pState = State::DRIVING;
    int pCoinSet = 1;
    std::string pPendingWreckCause; // set just before the manager blows the vehicle up
    float pLastAirTime = -1;        // the vehicle's air time last frame, s
    RunFacts pFacts;
};
