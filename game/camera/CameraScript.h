// The race camera on "Main Camera": the intro fly-bys over the track, the
// chase view behind the player's vehicle, the short scripted view of a
// falling building, the orbit around the nuke and the outro views behind the
// results. The fly-by, building and outro views ride on camera dummies that
// the track object's animation moves; the chase view hangs from its own pivot
// "CameraParent". Moves after every other per-frame update and plays the
// shakes the car and the run manager send. Not the track flow: the flow and
// the run manager decide when each view starts.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/camera/CameraShake.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace engine {
class Animation;
class Camera;
class Object;
} // namespace engine

class CarScript;

class CameraScript : public engine::Behaviour {
    ENGINE_COMPONENT(CameraScript)
public:
    enum class pCamState { STILL = 0, INTRO = 1, CAR = 2, BUILDING = 3, NUKE = 4, OUTRO = 5 };

    static constexpr float CAMERA_INTERPOLATION_SPEED = 2.4f; // chase lag factor, per second
    static constexpr int CAMERA_SLOTS = 10;                   // dummy slots 00 to 09

    engine::Handle<CarScript> followedCar; // the player's vehicle (set by the run manager)
    bool reverseCarCamera = false;         // show the car from the front (results)
    float busDashEffectTime = -1.0f;       // s of the bus dash left; > 0 pulls the camera back
    float driveCamShakeIntensity = 0.0f;   // speed rumble, degrees; <= 0 none (set by the car)

    // Set-up: finds the track object "Track<n>" below the track flow's track
    // root, its animation and its camera dummies, and parks the camera.
    // Raises GameError "Error: Track object not found" or "No animation
    // component found".
    void awake() override;
    // The view of the current state; nothing while the game is paused.
    void lateUpdate() override;

    // Parks the camera at (-3000, 0, 3000), unturned, and stops every view.
    void ResetCam();
    // Starts the fly-bys for that vehicle ("ChevyNova" uses the "Mustang" views).
    void DoIntroCamera(const std::string& aVehicle);
    // The chase view behind followedCar.
    void DoCarCamera();
    // One second on the building's scripted view with the car frozen, then the
    // chase view. Raises GameError "Building camera of building: NAME not found!".
    void DoBuildingCamera(const std::string& aName);
    // Slow orbit around the player's car (the nuke).
    void DoNukeCamera();
    // The next outro view.
    void DoNextOutroCamera();
    // The given outro view; -1 means the next one. A missing one falls back to 01.
    void DoNextOutroCamera(int aCameraNumber);
    void AddCameraShake(const CameraShake& aCameraShake);
    // The car has wrecked: the chase view stops turning and pulls back.
    void LockCamera();
    // Yaw of the chase view, degrees (air control steers by it).
    float GetCurrentYAngle() const { return pCurCamYAngle; }
    // Runs one camera update at once, after the flow has set the time scale to 0:
    // running shakes end and a wreck lock jumps to its final pose.
    void PauseGame();

    // Read-only views for the flow, the interface and tests.
    pCamState state() const { return pState; }
    float currentXAngle() const { return pCurCamXAngle; }
    float zoomValue() const { return pZoomValue; }
    float bankAngle() const { return pBankAngle; }
    bool cameraLocked() const { return pLockCamera; }
    size_t cameraShakeCount() const { return pCameraShakes.size(); }
    int introCamNumber() const { return pActualIntroCamNumber; }
    int outroCamNumber() const { return pOutroCamNumber; }
    engine::Object* camParent() const { return pCamParent.get(); }
    engine::Object* nukeDummy() const { return pNukeDummy.get(); }
    // The dummy of an intro slot of this run, an outro slot, a vehicle's intro slot (none if
    // empty).
    engine::Object* actualIntroCamera(int aSlot) const;
    engine::Object* outroCamera(int aSlot) const;
    engine::Object* carIntroCamera(const std::string& aVehicle, int aSlot) const;
    // Yaw may be set by tests and tools that place the camera.
    void setCurrentYAngle(float anAngle) { pCurCamYAngle = anAngle; }

private:
    using Slots = std::array<engine::Handle<engine::Object>, CAMERA_SLOTS>;

    // What the chase view reads from the followed car in one frame.
    struct pCarView {
        engine::Vec3 position{0.0f};
        engine::Vec3 forward{0.0f, 0.0f, 1.0f};
        engine::Vec3 up{0.0f, 1.0f, 0.0f};
        float speed = 0.0f;          // m/s
        float nitroIntensity = 0.0f; // 0.. (can exceed 1 briefly)
        float driftModifier = 0.0f;  // 0 grip .. 1 full drift
        float airTime = 0.0f;        // s airborne
        float wheelTurn = 0.0f;      // steering, degrees
        float camPosY = 0.0f, camPosZ = 0.0f, nitroCamPosY = 0.0f, nitroCamPosZ = 0.0f;
        float camAimY = 0.0f;
    };

    void pAfterFrameUpdate();
    void pIntroUpdate();
    void pCarUpdate();
    void pBuildingUpdate();
    void pNukeUpdate();
    void pOutroUpdate();
    void HandleCameraShakes();

    engine::Object* pTrackObject() const;
    void pSortDummies(engine::Object& aTrackObject);
    // The results' views turn to the player's wreck when it lies within reach.
    void pAimAtWreck();
    void pAttachTo(engine::Object* aDummy, engine::Vec3 aLocalPosition);
    void pRestartAnimation();
    bool pReadCar(pCarView& aView) const;
    void pLockPlayerCar(bool aLock);
    // Seconds of real time this frame: the frame time over the time scale,
    // unlimited while the time scale is 0.
    float pRealDelta() const;
    bool pLookBackHeld() const;
    bool pLookBackChanged() const;

    float pCurCamYAngle = 0.0f; // degrees
    float pCurCamXAngle = 0.0f; // degrees
    float pZoomValue = 0.0f;    // m behind the car
    // The chase view's first frame starts at its distance instead of easing out
    // from the car's roof.
    bool pChasePlaced = false;
    float pBankAngle = 0.0f; // degrees
    engine::Handle<engine::Camera> pCamera;
    pCamState pState = pCamState::STILL;
    Slots pGenericIntroCameras;
    std::map<std::string, Slots> pCarIntroCameras;
    Slots pActualIntroCameras;
    Slots pOutroCameras;
    int pActualIntroCamNumber = 1;
    int pOutroCamNumber = 0;
    engine::Handle<engine::Animation> pIntroAnimation;
    engine::Handle<engine::Object> pCamParent;
    engine::Handle<engine::Object> pTrack; // the track object "Track<n>"
    float pWaitIntroTime = 1.0f;           // s before the first fly-by plays
    float pWaitOutroTime = 0.5f;           // s before an outro view plays
    float pAnimationTime = 0.0f;           // s in the current fly-by or building view
    std::vector<CameraShake> pCameraShakes;
    engine::Handle<engine::Object> pNukeDummy;
    engine::Quat pNukeRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool pLockCamera = false;
    float pTimeInLock = 0.0f; // real seconds since the wreck
    engine::Vec3 pLastDriveCamShakePos{0.0f};
    engine::Vec3 pNewDriveCamShakePos{0.0f};
    float pDriveCamShakeProgress = 1.1f;
};
