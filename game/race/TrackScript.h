// TrackScript: the controller of the track scene. When its object is created
// it builds the track from its template, moves the run configurations one
// step, lights the scene from the track's settings and creates the run
// manager; then, once a frame, it steps the flow from the intro through the
// start screen and the "Ready" / "Go" countdown to the race and the hand-over
// to the results. It also owns pause, retry and quit, the run's gadgets at
// start and at "Go", the last-seconds warning beep and (with --dev) the debug
// keys and the cheat code. Not the run itself (TrackManager).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/core/DicEntry.h"

#include <memory>
#include <string>

namespace engine {
class Object;
struct PhysicsMaterial;
} // namespace engine

class InputMnager;
class InterfaceScript;
class Skidmarks;
class TrackManager;

class TrackScript : public engine::Behaviour {
    ENGINE_COMPONENT(TrackScript)
public:
    enum pFlowState {
        INTRO_CAMERA = 1,
        WAIT_FOR_FADE = 2,
        SHOW_SHOP = 3,
        WAIT_SHOW_READY = 4,
        WAIT_SHOW_GO = 5,
        WAIT_REMOVE_GO = 6,
        IN_RACE = 7,
        RACE_FINISHED = 8,
        CAM_REVERSED = 9,
    };

    TrackScript();
    TrackScript(const TrackScript& other);
    ~TrackScript() override;

    // ---- set in the scene
    engine::Handle<engine::Object> _volume;
    engine::Handle<InputMnager> _InputMnager;
    std::shared_ptr<engine::PhysicsMaterial> trackPhysicMaterial;
    engine::Handle<Skidmarks> skidMarks;
    engine::Handle<engine::Object> interfaceRoot;

    // ---- made at set-up
    std::unique_ptr<TrackManager> trackManager;
    engine::Handle<engine::Object> interfaceObject; // "Interface", home of the interface controller
    engine::Handle<InterfaceScript> interfaceScript; // ... and the controller itself
    engine::Handle<engine::Object> track;            // "BaseTrack" + track number
    bool acceptUserInput = true;

    // ---- called by the interface controller
    void StartGame();
    void StartRun();
    void PauseGame();
    void UnPauseGame();
    void RetryGame();
    void QuitTrack();
    void ToMenuOrShop();
    void ContinueTrackNoUnlockScreen() { RetryGame(); }
    void ContinueTrackWithUnlockScreen() {}
    void rewardPlayer(int rewrd);
    // ---- called by the run manager and the shop
    void RaceFinished();
    void UpdateCarPimp();
    bool IsRaceFinished() const { return pFlow > IN_RACE; }

    // ---- engine callbacks
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    // ---- read-only views
    int flow() const { return pFlow; }
    float timeCounter() const { return pTimeCounter; }
    static const char* FlowName(int aFlow);

    // Set when the track could not be built (its message): the start has
    // failed, the scene is switched off and the game quits with that message.
    inline static std::string setUpError;
    bool setUpFailed() const { return pSetUpFailed; }

    // Development keys U and I (--dev only).
    void CheatUnlockEverything();
    void CheatGive10000Coins();

private:
    void UpdateConfigurations();
    void HandleGadgetsAtStart();
    void HandleGadgetsAtGo();
    void StopIntroCamera();
    void LoadApplicationLevel(const std::string& aScene);
    void pSetUp();
    void pFailSetUp(const std::string& aMessage);
    // After the first start pass: a piece that failed to start fails the set-up.
    void pCheckPieces();
    void pApplyTrackSettings();
    void pDebugInput();
    void pStepFlow();
    void pGo();
    void pResults();
    void pSetAcceptUserInput(bool anAccept);
    float pMiscFloat(const char* aKey) const;
    // The timer step of a timer state: true once the timer has passed below 0.
    bool pTimerRanOut();

    float pTimeCounter = 0; // s of game time in the current state
    int pFlow = INTRO_CAMERA;
    EntryDict pTrackSettings;
    int pTimeUpSeconds = 11;
    std::string pCheatText;
    float pTimeScale = 1;
    bool pStartedGame = false;
    bool pSetUpFailed = false;
    bool pPiecesChecked = false;
    int pFailedBeforeSetUp = 0;
};
