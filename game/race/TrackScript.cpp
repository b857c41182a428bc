/*
 * Runs one track scene as a state machine whose state is pFlow and whose clock is pTimeCounter.
 * awake() builds everything through pSetUp(), and a throw or a counted callback error there ends
 * in pFailSetUp(), after which start() and update() do nothing. Later, update() calls pStepFlow()
 * each frame; timed states move on by themselves, while the intro, shop and race states wait for
 * an outside call such as StartRun() or RaceFinished(). Much of the run's state lives in the
 * static members of Data, which outlast the scene, so set-up and the gadget code reset it
 * explicitly.
 */
#include "game/race/TrackScript.h"
#include "game/ui/InterfacePanel.h"
#include "game/ui/InterfaceScript.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"
#include "game/audio/GlobalAudio.h"
#include "game/camera/CameraScript.h"
#include "game/core/CarData.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/core/RunConfiguration.h"
#include "game/core/Scripts.h"
#include "game/core/UserData.h"
#include "game/progression/MedalsManager.h"
#include "game/progression/Mission.h"
#include "game/progression/Missions.h"
#include "game/progression/Reward.h"
#include "game/progression/ScoreEntry.h"
#include "game/progression/ScoreManager.h"
#include "game/progression/Shop.h"
#include "game/progression/Unlocks.h"
#include "game/race/TrackManager.h"
#include "game/vehicles/CarScript.h"
#include "game/vehicles/InputMnager.h"
#include "game/vehicles/Skidmarks.h"

namespace {

// Hands back a reference into the shared tables, so callers can chain further lookups without
// copying a dictionary.
const EntryDict& pShared(std::string_view aKey) {
    return Data::Shared.at(aKey)->d();
}

GlobalAudio* pAudio() {
    return Scripts::audioManager;
}

// Music and jingles the run can do without: a missing or unreadable file is
// logged and the run goes on in silence.
template <class F> void pTrySound(const char* aWhat, F&& aPlay) {
    GlobalAudio* audio = pAudio();
    // The callable takes a reference, so it is not run at all without an audio manager and need
    // not test for one.
    if (audio == nullptr) {
        return;
    }
    try {
        aPlay(*audio);
    } catch (const std::exception& e) {
        engine::log::warning(std::string(aWhat) + ": " + e.what() + "; going on without it");
    }
}

} // namespace

// Copies only what is set in the scene. The run manager is held by a unique_ptr and cannot be
// shared, and the flow, timer and failure flags must start from their defaults, so a copy has to
// go through its own awake(). The physics material is a shared_ptr, so both copies point to the
// same one.
TrackScript::TrackScript(const TrackScript& other)
    : Behaviour(other), _volume(other._volume), _InputMnager(other._InputMnager),
      trackPhysicMaterial(other.trackPhysicMaterial), skidMarks(other.skidMarks),
      interfaceRoot(other.interfaceRoot) {}

// Constructor and destructor are defined here, not in the header, because the unique_ptr member
// needs the complete TrackManager type, which the header only forward-declares.
TrackScript::TrackScript() = default;
TrackScript::~TrackScript() = default;

const char* TrackScript::FlowName(int aFlow) {
    static const char* const kNames[] = {"?",
                                         "INTRO_CAMERA",
                                         "WAIT_FOR_FADE",
                                         "SHOW_SHOP",
                                         "WAIT_SHOW_READY",
                                         "WAIT_SHOW_GO",
                                         "WAIT_REMOVE_GO",
                                         "IN_RACE",
                                         "RACE_FINISHED",
                                         "CAM_REVERSED"};
    // The names stand in the order of the enum, whose first value is 1, so slot 0 is free for the
    // fallback: 7 gives "IN_RACE", while 0 and 10 both give "?". A new state needs its name in the
    // same place.
    return aFlow >= 1 && aFlow <= CAM_REVERSED ? kNames[aFlow] : kNames[0];
}

float TrackScript::pMiscFloat(const char* aKey) const {
    return pShared("Misc").at(aKey)->f();
}

// ---------------------------------------------------------------- set-up

void TrackScript::awake() {
    // Registered before set-up begins, so objects created by pSetUp() can already reach this
    // controller through Scripts.
    Scripts::trackScript = this;
    setUpError.clear();
    // Failed callbacks are counted by the runtime, not thrown to here, so they are found by
    // difference: 2 errors before and 5 after mean that 3 pieces failed. The starting count is
    // also kept for pCheckPieces(), which measures from the same point once the start callbacks
    // have run.
    const int failedBefore = runtime().callbackErrors();
    pFailedBeforeSetUp = failedBefore;
    try {
        pSetUp();
    } catch (const std::exception& e) {
        pFailSetUp(e.what());
        return;
    }
    // A behaviour of the track that raised while starting is half-built too.
    if (const int failed = runtime().callbackErrors() - failedBefore; failed > 0) {
        pFailSetUp(std::to_string(failed) +
                   " of its pieces failed to start (see the errors above)");
    }
}

// A half-built track must run no frame: its run manager or its pieces may be
// missing. The scene is switched off and the game stops with the message.
void TrackScript::pFailSetUp(const std::string& aMessage) {
    // This flag is what keeps start() and update() from running; update() relies on it because
    // pStepFlow() uses trackManager without a null test, and it is reset below.
    pSetUpFailed = true;
    setUpError = aMessage;
    Data::raceInProgress = false;
    engine::log::error("The track could not be set up: " + aMessage);
    for (engine::Object* o : runtime().allObjects()) {
        if (o->parent() == nullptr && !o->keptAcrossScenes() && o != &object()) {
            o->setActive(false);
        }
    }
    trackManager.reset();
    runtime().requestQuit();
}

// Builds the track in an order later steps depend on: the template and configurations first, then
// the settings, and the run manager last. Errors are thrown, not returned, and awake() turns them
// into a failed set-up.
void TrackScript::pSetUp() {
    interfaceObject = runtime().find("Interface");
    // The interface may be absent; the handles then stay empty, and the methods that use
    // interfaceScript test it first.
    if (interfaceObject) {
        interfaceScript = interfaceObject->get<InterfaceScript>();
    }

    // The track number picks three things by name: for track 2, the template "Track2_Prefab", the
    // object name "BaseTrack2" and the settings entry "Track2".
    const std::string trackName = "Track" + std::to_string(Data::track) + "_Prefab";
    auto templ = runtime().resources().load<engine::Template>(trackName);
    if (!templ || !templ->root) {
        throw GameError(TrackManager::MissingTemplate(runtime().resources(), trackName));
    }
    engine::Object* copy = runtime().instantiate(*templ->root);
    copy->setName("BaseTrack" + std::to_string(Data::track));
    track = copy;

    UpdateConfigurations();
    Data::gainedCoins = 0;
    Data::newRewardFromCrate.reset();

    pTrackSettings = pShared("TrackSettings").at("Track" + std::to_string(Data::track))->d();
    pApplyTrackSettings();
    if (Scripts::scoreManager) {
        Scripts::scoreManager->Reset();
    }
    // The callback captures nothing and looks up the current panel when a mission is cleared, so
    // it holds no pointer into this scene. It is installed before UpdateMissions() so that a
    // mission cleared during that call can be shown too.
    Mission::clearedNotice = [](const Mission& aMission) {
        if (InterfacePanel* display = InterfacePanel::Current()) {
            display->MissionCleared(aMission.missionName, aMission.xp);
        }
    };
    Missions::UpdateMissions();
    // Emptied after UpdateMissions(), so the run starts with no rewards left from the previous one
    // or from that call.
    Data::levelUpRewards.clear();
    Data::missionRewards.clear();
    Data::newRewardFromCrate.reset();

    Data::trackPhysicMaterial = trackPhysicMaterial;

    // The manager is stored in the member before initialize() runs, so code called from there can
    // find it through this controller. If initialize() throws, pFailSetUp() destroys it.
    trackManager = std::make_unique<TrackManager>(runtime());
    trackManager->initialize();

    pTimeCounter = 1.5f;
    pFlow = INTRO_CAMERA;
    Data::raceInProgress = false;
    pSetAcceptUserInput(true);
    // The starting value for the beep in update(): a run that begins with less than 10 seconds
    // does not beep until the whole second changes.
    pTimeUpSeconds = static_cast<int>(Data::time);
}

void TrackScript::pApplyTrackSettings() {
    auto* render = runtime().subsystem<engine::RenderSystem>();
    // Read every key first: a missing one stops the set-up before anything changes.
    const EntryList& ambient = pTrackSettings.at("AL")->l();
    const EntryList& fog = pTrackSettings.at("FC")->l();
    if (ambient.size() < 3 || fog.size() < 3) {
        throw GameError("TrackSettings: AL and FC need three values each");
    }
    const engine::Color ambientColor(ambient[0]->f(), ambient[1]->f(), ambient[2]->f(), 0.0f);
    const engine::Color fogColor(fog[0]->f(), fog[1]->f(), fog[2]->f(), 1.0f);
    const float start = pTrackSettings.at("FSD")->f();
    const float end = pTrackSettings.at("FED")->f();
    const float density = pTrackSettings.at("FD")->f();
    // A track at night dims the sun to moonlight: optional "SC" colour, "SI" intensity.
    const EntryList* sunColour = nullptr;
    if (const DicEntry* colour = pTrackSettings.find("SC")) {
        sunColour = &colour->l();
        if (sunColour->size() < 3) {
            throw GameError("TrackSettings: SC needs three values");
        }
    }
    // A negative value stands for "not given", so an "SI" of 0 still counts and puts the light's
    // intensity to 0.
    float sunIntensity = -1;
    if (const DicEntry* intensity = pTrackSettings.find("SI")) {
        sunIntensity = intensity->f();
    }
    // A low evening sun or a moon in another quarter: optional "SD", the sun's
    // angle down from the horizon and its heading, degrees, as the scene's sun is turned.
    const EntryList* sunDirection = nullptr;
    if (const DicEntry* direction = pTrackSettings.find("SD")) {
        sunDirection = &direction->l();
        if (sunDirection->size() < 2) {
            throw GameError("TrackSettings: SD needs two values");
        }
    }
    if (engine::Object* sun = runtime().find("Directional light")) {
        if (auto* light = sun->get<engine::Light>()) {
            if (sunColour != nullptr) {
                light->color = engine::Color((*sunColour)[0]->f(), (*sunColour)[1]->f(),
                                             (*sunColour)[2]->f(), 1.0f);
            }
            if (sunIntensity >= 0) {
                light->intensity = sunIntensity;
            }
        }
        // Outside the test for a Light on purpose of the data: the direction belongs to the
        // object's transform and is applied even if the object has no Light. An "SD" of 20 and 130
        // gives the angles (20, 130, 0).
        if (sunDirection != nullptr) {
            sun->transform().setEulerAngles(
                engine::Vec3((*sunDirection)[0]->f(), (*sunDirection)[1]->f(), 0.0f));
        }
    }
    // Without a render system the sun changes above still stand; only the ambient light, the fog
    // and the camera's clear colour are left out.
    if (render == nullptr) {
        return;
    }
    engine::RenderSettings& s = render->settings();
    s.ambient = ambientColor;
    s.fog = true;
    s.fogMode = engine::RenderSettings::FogMode::Linear;
    s.fogColor = fogColor;
    s.fogStart = start;
    s.fogEnd = end;
    s.fogDensity = density;
    // The sky is the fog's colour, so the far city melts into it.
    if (engine::Object* cam = runtime().find("Main Camera")) {
        if (auto* view = cam->get<engine::Camera>()) {
            view->clearColor = fogColor;
        }
    }
}

// Makes the planned configuration the current one and settles its vehicle and pimp. The three
// objects are created on first use and then kept, since only their contents are copied.
void TrackScript::UpdateConfigurations() {
    if (!Data::prevRunConfig) {
        Data::prevRunConfig = std::make_shared<RunConfiguration>();
    }
    if (!Data::currRunConfig) {
        Data::currRunConfig = std::make_shared<RunConfiguration>();
    }
    if (!Data::nextRunConfig) {
        Data::nextRunConfig = std::make_shared<RunConfiguration>();
    }
    // The order matters, as each copy overwrites the target of the one before it in time: with A,
    // B and C as previous, current and next, the result is B, C and a reset one. Copying next into
    // current first would lose B.
    Data::currRunConfig->CopyToRunConfiguration(*Data::prevRunConfig);
    Data::nextRunConfig->CopyToRunConfiguration(*Data::currRunConfig);
    Data::nextRunConfig->Reset();

    RunConfiguration& config = *Data::currRunConfig;
    // The vehicle must be settled before the pimp is checked, because "None" would not match the
    // vehicle of the chosen pimp.
    if (config.vehicle == "None") {
        config.vehicle = Data::lastPlayerSelectVehicle;
    }
    // A pimp belongs to one vehicle. If the configured one is for another, the pimp equipped for
    // this vehicle takes its place.
    if (pShared("Pimps").at(config.pimp)->d().at("Vehicle")->s() != config.vehicle) {
        config.pimp = Data::equippedPimps.at(config.vehicle);
    }
    Data::playerCarModel = pShared("Car").at(config.vehicle)->d().at("Model")->s();
    Shop::UpdateGadgetQueueIntoConfig();
}

void TrackScript::start() {
    if (pSetUpFailed) {
        return;
    }
    // On a retry the intro camera and ambient sound are not started from here, but the flow still
    // stands at INTRO_CAMERA until StartRun() is called.
    if (!Data::retried) {
        StartGame();
    }
}

void TrackScript::onDestroy() {
    // The time scale belongs to the runtime, not the scene, so leaving while paused would
    // otherwise let the next scene begin with a stopped clock.
    runtime().setTimeScale(1.0f);
    if (Data::music) {
        if (auto* audio = runtime().subsystem<engine::AudioSystem>()) {
            audio->setMasterVolume(1.0f);
        }
    }
    // Another controller may have registered itself by now; its pointer must not be cleared by the
    // old one.
    if (Scripts::trackScript == this) {
        Scripts::trackScript = nullptr;
    }
}

// Keeps this flag and the input manager's in step, so change them through here. With an empty
// handle only the local flag changes.
void TrackScript::pSetAcceptUserInput(bool anAccept) {
    acceptUserInput = anAccept;
    if (InputMnager* input = _InputMnager.get()) {
        input->acceptUserInput = anAccept;
    }
}

// ---------------------------------------------------------------- operations

bool Scripts::IsRaceFinished() {
    // With no track controller alive the answer is false, so callers need not test for one.
    return trackScript != nullptr && trackScript->IsRaceFinished();
}

// Starts the opening view and sound without touching pFlow; the flow moves on only when StartRun()
// is called.
void TrackScript::StartGame() {
    if (trackManager && trackManager->cameraScript) {
        trackManager->cameraScript->DoIntroCamera(Data::currRunConfig->vehicle);
    }
    pTrySound("Ambient sound", [](GlobalAudio& audio) {
        engine::AudioSource* ambient = audio.GetSound("Ambient_SFX");
        // A sound still playing is left alone, so calling this again does not start it a second
        // time.
        if (ambient == nullptr || !ambient->isPlaying()) {
            audio.PlaySFX("Ambient_SFX", 0.8f, -1);
        }
    });
}

void TrackScript::StartRun() {
    // Accepts a start from the intro, the fade or the shop. Any later state means that the
    // countdown has begun, and a second start would repeat the gadget set-up.
    if (pFlow > SHOW_SHOP) {
        engine::log::warning("StartRun: the run has started already");
        return;
    }
    // Has to come before the two assignments below: from the intro it sets its own timer of 1 s
    // and WAIT_FOR_FADE, which are then replaced by 0.75 s and WAIT_SHOW_READY.
    StopIntroCamera();
    pTimeCounter = 0.75f;
    pFlow = WAIT_SHOW_READY;
    Data::currRunConfig->PrintToConsole();
    // The gadget flags and car additions are in place before the run manager starts the run.
    HandleGadgetsAtStart();
    trackManager->StartRun();
}

void TrackScript::StopIntroCamera() {
    engine::log::info("StopIntroCamera");
    // Leaves any later state alone, so StartRun() can call this without knowing whether the intro
    // is still on.
    if (pFlow != INTRO_CAMERA) {
        return;
    }
    pTimeCounter = 1.0f;
    pFlow = WAIT_FOR_FADE;
    if (trackManager->cameraScript) {
        trackManager->cameraScript->DoCarCamera();
    }
    trackManager->updatePickUpsExplicit();
}

void TrackScript::UpdateCarPimp() {
    trackManager->SetCarTexture();
}

void TrackScript::rewardPlayer(int rewrd) {
    Data::coins += rewrd;
}

void TrackScript::HandleGadgetsAtStart() {
    // These values are static and would carry over from the last run, so they are cleared before
    // the gadgets of this one are read.
    Data::freezeTime = 0;
    Data::afterBlast = false;
    Data::nuclearDetonator = false;
    Data::coinMagnet = false;
    Data::coinDuplicator = false;
    CarScript* car = Data::playerCarScript.get();
    for (const std::string& gadget : Data::currRunConfig->gadgets) {
        // Durations add up: two entries of 5 s each give a freeze time of 10 s. The flags below
        // are simply set, so a duplicate changes nothing. Names not handled here are skipped,
        // among them the two that HandleGadgetsAtGo() deals with.
        if (gadget == "TimerFreeze") {
            Data::freezeTime += pShared("Gadgets").at("TimerFreeze")->d().at("Duration")->f();
        } else if (gadget == "UltraDamage") {
            if (car != nullptr) {
                car->AddGadgetUltraDamage();
            }
        } else if (gadget == "AfterBlast") {
            Data::afterBlast = true;
        } else if (gadget == "NuclearDetonator") {
            Data::nuclearDetonator = true;
        } else if (gadget == "DetonatorUpgrade") {
            if (car != nullptr) {
                car->AddDetonator();
            }
        } else if (gadget == "CoinMagnet") {
            Data::coinMagnet = true;
        } else if (gadget == "CoinDuplicator") {
            Data::coinDuplicator = true;
        }
    }
}

// Adds the gadgets that must wait until the car is unlocked; pGo() calls this right after
// UnlockPlayerCar().
void TrackScript::HandleGadgetsAtGo() {
    CarScript* car = Data::playerCarScript.get();
    if (car == nullptr) {
        return;
    }
    for (const std::string& gadget : Data::currRunConfig->gadgets) {
        if (gadget == "FullForceNitro") {
            car->AddGadgetFullForceNitro();
        } else if (gadget == "PulseBursts") {
            car->AddGagetPulseBursts();
        }
    }
}

// Closes the run and starts the one-second wait before pResults(). From here on IsRaceFinished()
// is true, because it tests for a state after IN_RACE.
void TrackScript::RaceFinished() {
    // Comes first because the loop below reads the list of completed missions.
    Missions::HandleCompletedMissions();
    for (const auto& mission : Data::completedMissions) {
        engine::log::info("COMPLETED MISSION: " + mission->missionName);
    }
    // A stable sort keeps entries that compare equal in the order in which they were obtained.
    std::stable_sort(Data::obtainedCashList.begin(), Data::obtainedCashList.end());
    std::stable_sort(Data::obtainedExtrasList.begin(), Data::obtainedExtrasList.end());
    if (Data::newRewardFromCrate) {
        // The reward is applied but not cleared, so it can still be read afterwards; the next
        // set-up resets it.
        Data::newRewardFromCrate->Apply();
    }
    if (GlobalAudio* audio = pAudio()) {
        audio->StopSound("InGame_MSC");
    }
    pTimeCounter = 1.0f;
    pFlow = RACE_FINISHED;
    pSetAcceptUserInput(false);
    if (InterfacePanel* display = InterfacePanel::Current()) {
        display->InterfaceActive(false);
    }
}

void TrackScript::PauseGame() {
    // A second pause would save the stopped clock as the speed to go back to.
    if (Data::pause) {
        return;
    }
    // The speed is saved, not assumed to be 1: a run paused at 0.5 goes on at 0.5.
    pTimeScale = runtime().timeScale();
    runtime().setTimeScale(0.0f);
    trackManager->PauseGame();
    if (InterfaceScript* iface = interfaceScript.get()) {
        iface->pauseGame();
    }
    if (GlobalAudio* audio = pAudio()) {
        if (engine::AudioSource* music = audio->GetSound("InGame_MSC")) {
            music->setVolume(pMiscFloat("MusicPauseVolume"));
        }
        if (Data::sfx && !Data::muteAllSound) {
            audio->MuteSFX(true);
        }
    }
    Data::pause = true;
}

void TrackScript::UnPauseGame() {
    if (!Data::pause) {
        return;
    }
    runtime().setTimeScale(pTimeScale);
    trackManager->unPauseGame();
    if (InterfaceScript* iface = interfaceScript.get()) {
        iface->unPauseGame();
    }
    if (GlobalAudio* audio = pAudio()) {
        if (engine::AudioSource* music = audio->GetSound("InGame_MSC")) {
            music->setVolume(pMiscFloat("MusicVolume"));
        }
        // The same test as in PauseGame(), so resuming does not turn on effects that are switched
        // off in the settings.
        if (Data::sfx && !Data::muteAllSound) {
            audio->MuteSFX(false);
        }
    }
    Data::pause = false;
}

void TrackScript::RetryGame() {
    // Data::pause outlives the scene. Left set, it would keep update() from running the new run
    // manager and make the next PauseGame() return at once.
    if (Data::pause) {
        UnPauseGame();
    }
    engine::log::info("Restarting track");
    LoadApplicationLevel("Track");
}

void TrackScript::LoadApplicationLevel(const std::string& aScene) {
    if (GlobalAudio* audio = pAudio()) {
        audio->StopAllSounds();
    }
    runtime().loadScene(aScene);
}

void TrackScript::QuitTrack() {
    if (Data::pause) {
        UnPauseGame();
    }
    LoadApplicationLevel("Menu");
    // Cleared so that the next track entered from the menu gets its intro from start().
    Data::retried = false;
}

void TrackScript::ToMenuOrShop() {
    if (GlobalAudio* audio = pAudio()) {
        audio->StopSound("Ambient_SFX");
    }
    if (trackManager->cameraScript) {
        trackManager->cameraScript->ResetCam();
    }
}

// ---------------------------------------------------------------- every frame

void TrackScript::pCheckPieces() {
    pPiecesChecked = true;
    CarScript* car = Data::playerCarScript.get();
    // The vehicle is tested before the general count so that the message can name its template.
    if (car == nullptr || !car->enabled()) {
        const std::string name = Data::playerCarModel + "_Prefab";
        // Used only for the message: if one of these file types is found, its path is added in
        // brackets.
        const auto file = runtime().resources().locate(name, {".prefab.json", ".glb", ".gltf"});
        pFailSetUp("the player's vehicle could not start: the template " + name +
                   (file ? " (" + *file + ")" : std::string()) +
                   " lacks what it needs (see the errors above)");
        return;
    }
    if (const int failed = runtime().callbackErrors() - pFailedBeforeSetUp; failed > 0) {
        pFailSetUp(std::to_string(failed) +
                   " of its pieces failed to start (see the errors above)");
    }
}

void TrackScript::update() {
    if (!pSetUpFailed && !pPiecesChecked) {
        pCheckPieces();
    }
    // A second test, not an else, because pCheckPieces() may have failed the set-up just now and
    // destroyed the run manager.
    if (pSetUpFailed) {
        return;
    }
    if (runtime().devMode) {
        pDebugInput();
    }
    // The flow steps before the run manager, so the frame that shows "Go" sets raceInProgress and
    // already gets its first Update().
    pStepFlow();
    if (Data::raceInProgress && trackManager && !Data::pause) {
        trackManager->Update();
    }
    // Beeps once for each change of the whole second: at 9.98 the value becomes 9 and beeps, 9.5
    // is silent, 8.99 beeps again. The cast cuts towards zero, so going from 0.4 to -0.4 stays at
    // 0 and adds no beep.
    if (Data::time < 10.0f) {
        const int seconds = static_cast<int>(Data::time);
        if (seconds != pTimeUpSeconds) {
            pTimeUpSeconds = seconds;
            pTrySound("Warning beep",
                      [](GlobalAudio& audio) { audio.PlaySFX("DamageWarning_SFX"); });
        }
    }
}

// Tests before it subtracts, so the state ends one call after the timer drops below 0. From 1.0 in
// steps of 0.25, the fifth call leaves -0.25 and the sixth returns true. The timer is not reset
// here: the caller must change the state or set a new time, or it fires again on the next call.
bool TrackScript::pTimerRanOut() {
    if (pTimeCounter < 0) {
        return true;
    }
    pTimeCounter -= runtime().deltaTime();
    return false;
}

// Handles one state per call, so a new state first acts in the next frame. Before the race the
// pick-ups are updated explicitly, since update() does not run the manager's own Update() until
// raceInProgress is set.
void TrackScript::pStepFlow() {
    switch (pFlow) {
    case INTRO_CAMERA:
        trackManager->updatePickUpsExplicit();
        break;
    case WAIT_FOR_FADE:
        trackManager->updatePickUpsExplicit();
        if (pTimerRanOut()) {
            pTimeCounter = 1.5f;
            pFlow = SHOW_SHOP;
        }
        break;
    // No timer runs here; StartRun() is the way out.
    case SHOW_SHOP:
        break;
    case WAIT_SHOW_READY:
        trackManager->updatePickUpsExplicit();
        if (pTimerRanOut()) {
            engine::log::info("Ready");
            if (InterfacePanel* display = InterfacePanel::Current()) {
                display->StatusUpdate("Ready");
            }
            pTimeCounter = 3.5f;
            pFlow = WAIT_SHOW_GO;
        }
        break;
    // The braces give the local variable its own scope, as a later case label may not jump past
    // its initialisation.
    case WAIT_SHOW_GO: {
        trackManager->updatePickUpsExplicit();
        auto* input = runtime().subsystem<engine::InputSystem>();
        if (input != nullptr && input->keyUp("space")) {
            // Below 0 already, so the test that follows succeeds in this same frame and the rest
            // of the 3.5 s wait is skipped.
            pTimeCounter = -1.0f;
            if (GlobalAudio* audio = pAudio()) {
                audio->StopSound("GetReadyJingle_SFX");
            }
        }
        if (pTimerRanOut()) {
            // The state moves first: a fault in "Go" must not bring the wait back.
            pTimeCounter = 1.0f;
            pFlow = WAIT_REMOVE_GO;
            pGo();
        }
        break;
    }
    // The race is already running in this state; it only keeps the word on the screen for a
    // second.
    case WAIT_REMOVE_GO:
        if (pTimerRanOut()) {
            if (InterfacePanel* display = InterfacePanel::Current()) {
                display->StatusUpdate("Clear");
            }
            pFlow = IN_RACE;
        }
        break;
    case IN_RACE:
        break;
    case RACE_FINISHED:
        if (pTimerRanOut()) {
            // Moved on before the call, so pResults() is not repeated if it throws. CAM_REVERSED
            // has no case of its own and is the end of the flow.
            pFlow = CAM_REVERSED;
            pResults();
        }
        break;
    default:
        break;
    }
}

void TrackScript::pGo() {
    engine::log::info("Go");
    if (InterfacePanel* display = InterfacePanel::Current()) {
        display->StatusUpdate("Go");
    }
    Data::raceInProgress = true;
    trackManager->UnlockPlayerCar();
    HandleGadgetsAtGo();
    // Read outside pTrySound(), so a missing setting is not passed over as a missing sound would
    // be.
    const float volume = pMiscFloat("MusicVolume");
    pTrySound("In-game music",
              [&](GlobalAudio& audio) { audio.PlayMusic("InGame_MSC", volume, -1); });
}

void TrackScript::pResults() {
    const float volume = pMiscFloat("MusicVolume");
    pTrySound("Results music",
              [&](GlobalAudio& audio) { audio.PlayMusic("Stats_MSC", volume, -1); });
    if (trackManager->cameraScript) {
        trackManager->cameraScript->reverseCarCamera = true;
    }
    if (InterfaceScript* iface = interfaceScript.get()) {
        iface->Results();
    }
}

// ---------------------------------------------------------------- development keys

void TrackScript::pDebugInput() {
    auto* input = runtime().subsystem<engine::InputSystem>();
    if (input == nullptr) {
        return;
    }
    if (input->keyDown("u")) {
        CheatUnlockEverything();
    }
    if (input->keyDown("i")) {
        CheatGive10000Coins();
    }
    if (input->keyDown("o") && Scripts::medalManager) {
        Scripts::medalManager->cheatNearlyGetAllMedals();
    }
    if (input->keyDown("y")) {
        UserData::Reset();
    }
    if (!input->anyKey()) {
        return;
    }
    // Typed characters gather over many frames until Enter, which compares the whole text and then
    // clears it, match or not, so a mistyped attempt does not spoil the next.
    for (char c : input->inputString()) {
        if (c == '\n' || c == '\r') {
            if (pCheatText == "qelvumb") {
                Data::cheats = true;
                // Sound is turned back on first so that the confirming effect can be heard.
                Data::muteAllSound = false;
                if (GlobalAudio* audio = pAudio()) {
                    audio->MuteSFX(false);
                    audio->PlaySFX("NukeAlarm_SFX");
                }
                engine::log::info("CHEATS ENABLED!");
            }
            pCheatText.clear();
        } else {
            pCheatText += c;
        }
    }
}

void TrackScript::CheatUnlockEverything() {
    engine::log::info("Cheat: Unlocked everything");
    for (const std::string& gadget : Shop::GetAllGadgets()) {
        Unlocks::UnlockGadget(gadget);
    }
    for (const std::string& upgrade : Shop::GetAllUpgrades()) {
        Unlocks::UnlockUpgrade(upgrade);
    }
    for (const std::string& vehicle : Shop::GetAllVehicles()) {
        Unlocks::UnlockVehicle(vehicle);
    }
    for (const std::string& pimp : Shop::GetAllPimps()) {
        Unlocks::UnlockPimp(pimp);
    }
    // Traffic names come from the shared data, so new entries are included by themselves; the
    // trigger names below are a fixed list and must be extended by hand.
    for (const std::string& traffic : pShared("Traffic").keys()) {
        Unlocks::UnlockTraffic(traffic);
    }
    for (const char* trigger : {"OfficeBuilding", "CarDealer", "Crane", "Bridge", "Warehouse",
                                "Kiosk", "PoliceHangar", "Parking", "WaterTower"}) {
        Unlocks::UnlockTrigger(trigger);
    }
    if (Scripts::medalManager) {
        Scripts::medalManager->updateMedal(MedalsManager::SHOPMASTER, 1);
    }
}

void TrackScript::CheatGive10000Coins() {
    engine::log::info("Cheat: Obtained 10000 coins");
    Data::coins += 10000;
}
