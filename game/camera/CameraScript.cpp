/*
 * Moves the game camera after each frame according to one state: still, intro, car, building, nuke
 * or outro. The Do... methods switch the state and attach the camera to an object; lateUpdate then
 * runs that state's update. Intro, building and outro views ride on dummies moved by the track's
 * animation, while the chase hangs the camera on a pivot that is put at the car each frame. awake
 * has to run first, with the track in place, because it sorts the track's dummies into the
 * numbered slots the views are taken from.
 */
#include "game/camera/CameraScript.h"
#include "game/ui/InterfacePanel.h"

#include "engine/anim/Animation.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Camera.h"
#include "game/core/CarData.h"
#include "game/core/Data.h"
#include "game/core/DicEntry.h"
#include "game/core/GameError.h"
#include "game/core/RunConfiguration.h"
#include "game/core/Scripts.h"
#include "game/race/TrackScript.h"
#include "game/vehicles/CarScript.h"

#include <algorithm>
#include <cmath>
#include <limits>

using engine::Object;
using engine::Vec3;

namespace {

const Vec3 kParkedPosition(-3000.0f, 0.0f, 3000.0f);
const Vec3 kWorldUp(0.0f, 1.0f, 0.0f);
// The player's look-back keys ("c" and the pad's LB until rebound).
const char* const kLookBackAction = "lookback";
const char* const kLookBackKey = "c";

// Two digits "00".."09" at aPos of aName, else -1.
int pSlotAt(const std::string& aName, size_t aPos) {
    // Written as an addition because size() - 2 would wrap round for a name shorter than two
    // characters.
    if (aPos + 2 > aName.size()) {
        return -1;
    }
    const char tens = aName[aPos];
    const char units = aName[aPos + 1];
    if (tens < '0' || tens > '9' || units < '0' || units > '9') {
        return -1;
    }
    const int slot = (tens - '0') * 10 + (units - '0');
    // "07" gives 0 * 10 + 7 = 7. Numbers from CAMERA_SLOTS up give -1, so a result of 0 or more
    // can index a slot array directly.
    return slot < CameraScript::CAMERA_SLOTS ? slot : -1;
}

// Turns a bad number into an error at set-up, so a misnamed dummy cannot quietly drop out of the
// views. aDummyName serves the message alone.
int pRequireSlot(const std::string& aName, size_t aPos, const std::string& aDummyName) {
    const int slot = pSlotAt(aName, aPos);
    if (slot < 0) {
        throw GameError("Camera dummy " + aDummyName + " has no slot number from 00 to 09");
    }
    return slot;
}

bool pInSlots(int aSlot) {
    return aSlot >= 0 && aSlot < CameraScript::CAMERA_SLOTS;
}

} // namespace

// ---- set-up

void CameraScript::awake() {
    // The pivot of the chase camera. It is an object of its own, not a child of the car, so that
    // it takes the car's position but eases its rotation separately.
    Object* parent = runtime().createObject("CameraParent");
    pCamParent = parent;
    for (auto& slot : pGenericIntroCameras) {
        slot.reset();
    }
    for (auto& slot : pActualIntroCameras) {
        slot.reset();
    }
    for (auto& slot : pOutroCameras) {
        slot.reset();
    }
    pCarIntroCameras.clear();

    Object* track = pTrackObject();
    if (track == nullptr) {
        throw GameError("Error: Track object not found");
    }
    pTrack = track;
    auto* animation = track->get<engine::Animation>();
    if (animation == nullptr) {
        throw GameError("No animation component found");
    }
    pIntroAnimation = animation;
    pSortDummies(*track);

    pCamera = object().get<engine::Camera>();
    // Play stops here so the dummies hold still until a view starts the animation.
    animation->stop();
    pCameraShakes.clear();
    ResetCam();
}

// Null when the track script, its root or the numbered child is absent; awake turns that into an
// error. With Data::track at 3 the child looked for is "Track3".
Object* CameraScript::pTrackObject() const {
    if (Scripts::trackScript == nullptr) {
        return nullptr;
    }
    Object* root = Scripts::trackScript->track.get();
    if (root == nullptr) {
        return nullptr;
    }
    return root->findChild("Track" + std::to_string(Data::track));
}

// Sorts the direct children of the track by name; deeper objects are not searched. When two
// dummies carry the same number in one set, the later child replaces the earlier.
void CameraScript::pSortDummies(Object& aTrackObject) {
    static const std::string kIntro = "Camera_Intro";
    static const std::string kOutro = "Camera_Outro";
    static const std::string kAnimation = "Animation";
    for (size_t i = 0; i < aTrackObject.childCount(); ++i) {
        Object* dummy = aTrackObject.child(i);
        const std::string& name = dummy->name();
        const size_t intro = name.find(kIntro);
        const size_t animation = name.find(kAnimation);
        if (intro != std::string::npos && animation != std::string::npos) {
            if (animation == kIntro.size()) {
                // Generic views: the moving dummy is the first child, which carries the number.
                if (dummy->childCount() == 0) {
                    throw GameError("Camera dummy " + name + " has no child to carry the camera");
                }
                Object* view = dummy->child(0);
                // "Camera_Intro" has 12 characters and "Animation" has 9, so the digits stand at
                // 21: a child named Camera_IntroAnimation04 goes to slot 4.
                pGenericIntroCameras[pRequireSlot(view->name(), 21, view->name())] = view;
            } else if (animation > kIntro.size()) {
                // In Camera_IntroMustangAnimation03 "Animation" begins at 19, so the 7 characters
                // from 12 give "Mustang", and the digits at 19 + 9 = 28 give slot 3.
                const std::string vehicle = name.substr(kIntro.size(), animation - kIntro.size());
                Slots& slots = pCarIntroCameras[vehicle];
                slots[pRequireSlot(name, animation + kAnimation.size(), name)] = dummy;
            }
            continue;
        }
        if (name.find(kOutro) != std::string::npos && animation != std::string::npos) {
            // "Camera_Outro" is as long as "Camera_Intro", so the number is again at 21, here in
            // the dummy's own name. The dummy itself carries the camera, not a child.
            pOutroCameras[pRequireSlot(name, 21, name)] = dummy;
        }
    }
}

// ---- operations

void CameraScript::ResetCam() {
    pState = pCamState::STILL;
    // The next chase then takes its distance at once instead of easing in from an old value.
    pChasePlaced = false;
    if (object().parent() != nullptr) {
        object().setParent(nullptr);
    }
    // Set after unparenting, so that the parked position does not depend on the dummy the camera
    // was on.
    transform().setPositionAndRotation(kParkedPosition, engine::identityQuat());
}

// Builds the round of views for one vehicle, its own first and then the generic ones while there
// is room, and starts the first. With no views at all the state stays as it was.
void CameraScript::DoIntroCamera(const std::string& aVehicle) {
    // This vehicle shares the views authored for the Mustang.
    const std::string key = aVehicle == "ChevyNova" ? "Mustang" : aVehicle;
    for (auto& slot : pActualIntroCameras) {
        slot.reset();
    }
    int filled = 0;
    auto take = [&](const Slots& aSource) {
        for (const auto& dummy : aSource) {
            // Empty slots are skipped, so the views stand together from 0: own views 01 and 03 and
            // generic 00 become entries 0, 1 and 2. pIntroUpdate relies on this, taking the first
            // empty entry as the end of the round.
            if (filled < CAMERA_SLOTS && dummy) {
                pActualIntroCameras[filled++] = dummy;
            }
        }
    };
    if (auto it = pCarIntroCameras.find(key); it != pCarIntroCameras.end()) {
        take(it->second);
    }
    take(pGenericIntroCameras);
    pActualIntroCamNumber = 0;
    if (!pActualIntroCameras[0]) {
        engine::log::warning("There are no intro animations!");
        return;
    }
    pRestartAnimation();
    if (pWaitIntroTime > 0.0f) {
        // At the start of a scene the first view holds still until the wait is over.
        if (auto* animation = pIntroAnimation.get()) {
            // pRestartAnimation has just sampled the opening pose, so stopping after it freezes
            // that pose rather than an older one.
            animation->stop();
        }
    }
    pState = pCamState::INTRO;
    // A fresh fly-by shows its first view for the full two seconds.
    pAnimationTime = 0.0f;
    pAttachTo(pActualIntroCameras[0].get(), Vec3(0.0f));
}

// Just hangs the camera on the pivot; its place and aim come from the next pCarUpdate.
void CameraScript::DoCarCamera() {
    pState = pCamState::CAR;
    object().setParent(pCamParent.get());
}

// Shows a building from the camera dummy of that name and holds the player's car meanwhile. A
// missing dummy, or one without a child to carry the camera, is an error.
void CameraScript::DoBuildingCamera(const std::string& aName) {
    pState = pCamState::BUILDING;
    Object* track = pTrack.get();
    Object* dummy =
        track != nullptr ? track->findChild("Camera_" + aName + "Animation01_Dummy") : nullptr;
    if (dummy == nullptr || dummy->childCount() == 0) {
        throw GameError("Building camera of building: " + aName + " not found!");
    }
    // The vehicle of the current run configuration goes before the player's own car; it selects
    // which offset of this building applies.
    const std::string vehicle =
        Data::currRunConfig ? Data::currRunConfig->vehicle : Data::playerCar;
    const EntryList& offset = Data::Shared.at(aName)->d().at("CameraOffSets")->d().at(vehicle)->l();
    if (offset.size() < 3) {
        throw GameError(aName + "/CameraOffSets/" + vehicle + " needs three numbers");
    }
    pAttachTo(dummy->child(0), Vec3(offset[0]->f(), offset[1]->f(), offset[2]->f()));
    pRestartAnimation();
    pAnimationTime = 0.0f;
    if (auto* camera = pCamera.get()) {
        // Needs no restoring, since pCarUpdate sets the field of view again each frame.
        camera->fieldOfView = Data::Shared.at("Misc")->d().at("BuildingCamFoV")->f();
    }
    // pBuildingUpdate releases this lock; leaving the building state another way would keep the
    // car locked.
    pLockPlayerCar(true);
}

void CameraScript::DoNukeCamera() {
    // The car is read once, so the orbit stays centred on where it was at this moment even if it
    // moves on.
    pCarView car;
    if (!pReadCar(car)) {
        engine::log::warning("DoNukeCamera: no car to orbit");
        return;
    }
    pState = pCamState::NUKE;
    // Unparent first: the camera must not go down with an earlier orbit's pivot.
    if (object().parent() != nullptr) {
        object().setParent(nullptr);
    }
    if (Object* old = pNukeDummy.get()) {
        runtime().destroy(old);
    }
    Object* dummy = runtime().createObject("NukeCameraDummy");
    dummy->transform().setPosition(car.position);
    pNukeDummy = dummy;
    engine::Transform& t = transform();
    // The offsets follow the world axes, not the car's heading: 200 away along -z and 30 up, aimed
    // 15 above the car.
    t.setPosition(car.position + Vec3(0.0f, 30.0f, -200.0f));
    t.lookAt(car.position + Vec3(0.0f, 15.0f, 0.0f));
    // Kept from before the parenting; pNukeUpdate writes it back each frame as the rotation
    // relative to the pivot.
    pNukeRotation = t.rotation();
    object().setParent(dummy);
    if (auto* camera = pCamera.get()) {
        camera->fieldOfView = Data::Shared.at("Misc")->d().at("BuildingCamFoV")->f();
    }
}

void CameraScript::DoNextOutroCamera() {
    DoNextOutroCamera(-1);
}

// -1 steps on from the last view shown; another number asks for that slot. The view holds its
// first pose for half a second before pOutroUpdate lets it move.
void CameraScript::DoNextOutroCamera(int aCameraNumber) {
    pState = pCamState::OUTRO;
    pWaitOutroTime = 0.5f;
    int n = aCameraNumber == -1 ? pOutroCamNumber + 1 : aCameraNumber;
    pOutroCamNumber = n;
    if (auto* animation = pIntroAnimation.get()) {
        // Play has to be on for the rewound pose to be sampled; the stop then holds the dummies in
        // it.
        animation->rewind();
        animation->play();
        animation->sample();
        animation->stop();
    }
    if (!pInSlots(n) || !pOutroCameras[n]) {
        engine::log::warning("There is no next outro camera! Set back to 1.");
        n = 1;
        // Counting on from 1 makes the views cycle instead of sticking on 01.
        pOutroCamNumber = 1;
        // Without a view in slot 1 either, the camera stays where it is.
        if (!pOutroCameras[1]) {
            return;
        }
    }
    pAttachTo(pOutroCameras[n].get(), Vec3(0.0f));
    if (auto* animation = pIntroAnimation.get()) {
        if (auto* first = animation->state(0)) {
            first->speed = 0.5f;
        }
    }
    // Has to follow pAttachTo, which resets the rotation to the authored aim.
    pAimAtWreck();
}

void CameraScript::AddCameraShake(const CameraShake& aCameraShake) {
    pCameraShakes.push_back(aCameraShake);
    // Crashes and blasts shake the pad too (where it can, and the player lets it).
    if (auto* input = runtime().subsystem<engine::InputSystem>()) {
        // Intensity 2.5 gives a strength of 0.5, and 5 or more gives full. The limits keep weak
        // shakes noticeable and long ones to 1.5 s on the pad; the camera uses the values
        // unclamped.
        input->rumble(std::clamp(aCameraShake.intensity / 5.0f, 0.15f, 1.0f),
                      std::clamp(aCameraShake.duration, 0.1f, 1.5f));
    }
}

// From here on pCarUpdate freezes the yaw, levels the pitch and starts the rise after the wreck.
void CameraScript::LockCamera() {
    pLockCamera = true;
}

// Sets no pause itself but runs one more camera update at once. It must come before Data::pause is
// set, or the update returns without doing anything.
void CameraScript::PauseGame() {
    pAfterFrameUpdate();
}

engine::Object* CameraScript::actualIntroCamera(int aSlot) const {
    return pInSlots(aSlot) ? pActualIntroCameras[aSlot].get() : nullptr;
}

engine::Object* CameraScript::outroCamera(int aSlot) const {
    return pInSlots(aSlot) ? pOutroCameras[aSlot].get() : nullptr;
}

// Looks under the name found in the dummies, so the ChevyNova is not mapped to the Mustang here as
// it is in DoIntroCamera.
engine::Object* CameraScript::carIntroCamera(const std::string& aVehicle, int aSlot) const {
    auto it = pCarIntroCameras.find(aVehicle);
    return it != pCarIntroCameras.end() && pInSlots(aSlot) ? it->second[aSlot].get() : nullptr;
}

// ---- the after-frame update

void CameraScript::lateUpdate() {
    pAfterFrameUpdate();
}

void CameraScript::pAfterFrameUpdate() {
    if (Data::pause) {
        return;
    }
    switch (pState) {
    case pCamState::INTRO:
        pIntroUpdate();
        break;
    case pCamState::CAR:
        pCarUpdate();
        break;
    case pCamState::BUILDING:
        pBuildingUpdate();
        break;
    case pCamState::NUKE:
        pNukeUpdate();
        break;
    case pCamState::OUTRO:
        pOutroUpdate();
        break;
    case pCamState::STILL:
        break;
    }
}

void CameraScript::pIntroUpdate() {
    const float dt = runtime().deltaTime();
    if (pWaitIntroTime > 0.0f) {
        pWaitIntroTime -= dt;
        if (pWaitIntroTime <= 0.0f) {
            if (auto* animation = pIntroAnimation.get()) {
                animation->play();
            }
            pAnimationTime = 0.0f;
        }
        // Returning here keeps the wait out of the first view's two seconds.
        return;
    }
    if (pAnimationTime >= 2.0f) {
        ++pActualIntroCamNumber;
        // The end of the list or an empty entry leads back to the first view: with three views the
        // order is 0, 1, 2, 0.
        if (!pInSlots(pActualIntroCamNumber) || !pActualIntroCameras[pActualIntroCamNumber]) {
            pActualIntroCamNumber = 0;
        }
        pAnimationTime = 0.0f;
        pRestartAnimation();
        pAttachTo(pActualIntroCameras[pActualIntroCamNumber].get(), Vec3(0.0f));
    } else {
        pAnimationTime += dt;
    }
}

void CameraScript::pCarUpdate() {
    pCarView car;
    if (!pReadCar(car)) {
        return;
    }
    const float dt = runtime().deltaTime();
    const float scale = runtime().timeScale();
    // The share of the remaining gap that each eased value closes this frame. dt is already scaled
    // by game speed, so at half speed k falls to a quarter and the camera follows more softly.
    const float k = dt * CAMERA_INTERPOLATION_SPEED * scale;
    const float s = car.speed;
    const bool lookBack = pLookBackHeld();
    const bool reversed = lookBack || reverseCarCamera;
    Object* pivot = pCamParent.get();
    if (pivot == nullptr) {
        return;
    }
    pivot->transform().setPosition(car.position);

    // Yaw: the direction from the car to where the camera belongs, measured from world +z.
    const float r = reversed ? -1.0f : 1.0f;
    const Vec3 behind(-r * car.forward.x, 0.0f, -r * car.forward.z);
    float targetY = engine::angle(behind, Vec3(0.0f, 0.0f, 1.0f));
    // angle gives no sign, so x supplies it. A car heading along +x has behind = (-1, 0, 0), which
    // is 90 degrees and becomes -90.
    if (behind.x < 0.0f) {
        targetY = -targetY;
    }
    // Cross ±180 the short way.
    if (targetY < -90.0f && pCurCamYAngle > 90.0f) {
        // With the yaw at 170 and the target at -170, the yaw becomes -190: 20 degrees are left to
        // turn instead of 340.
        pCurCamYAngle -= 360.0f;
    }
    if (targetY > 90.0f && pCurCamYAngle < -90.0f) {
        pCurCamYAngle += 360.0f;
    }
    if (!pLockCamera) {
        if (std::abs(targetY - pCurCamYAngle) > 0.25f) {
            // Drifting slows the swing behind the car: a modifier of 0.5 halves it, and 0.75 or
            // more leaves a quarter.
            const float drift = std::clamp(1.0f - car.driftModifier, 0.25f, 1.0f);
            pCurCamYAngle += k * (targetY - pCurCamYAngle) * drift;
        }
        // Pressing or releasing look-back jumps to the other side rather than swinging past the
        // car. With reverseCarCamera set the key changes nothing, so no jump is made.
        if (!reverseCarCamera && pLookBackChanged()) {
            pCurCamYAngle = targetY;
        }
    }

    // Pitch: follow a dive; rise in air time.
    float targetX = 0.0f;
    // The test on the up vector leaves out cars that are on their side or roof, where the dive
    // angle would tip the camera.
    if (car.forward.y < -0.1f && engine::dot(car.up, kWorldUp) >= 0.3f) {
        targetX = -engine::angle(car.forward, Vec3(car.forward.x, 0.0f, car.forward.z));
    }
    // Nearly a switch: 0 up to one second in the air, then full a sixtieth of a second later. It
    // lowers the target pitch by 15 degrees and doubles the base distance below.
    const float h = std::clamp((car.airTime - 1.0f) * 60.0f, 0.0f, 1.0f);
    pCurCamXAngle += k * (targetX - 15.0f * h - pCurCamXAngle);
    pivot->transform().setRotation(
        engine::euler(pLockCamera ? 0.0f : pCurCamXAngle, pCurCamYAngle, 0.0f));

    // Distance and height: back off with speed, in air time and with nitro.
    const float n = std::clamp(car.nitroIntensity, 0.0f, 1.0f);
    float targetZoom;
    if (busDashEffectTime > 0.0f) {
        targetZoom = car.camPosZ + busDashEffectTime * 25.0f;
    } else {
        // At speed 100 with a camPosZ of 10 and no nitro the target is 4.5 + 10 = 14.5 on the
        // ground and 4.5 + 20 = 24.5 in long air time. Reversing takes off 1 at most.
        targetZoom = std::max(s * 0.045f, -1.0f) +
                     (h + 1.0f) * (car.camPosZ + (car.nitroCamPosZ - car.camPosZ) * n);
    }
    if (!pChasePlaced) {
        pZoomValue = targetZoom;
        pChasePlaced = true;
    }
    pZoomValue += k * (targetZoom - pZoomValue);
    float y = car.camPosY + (car.nitroCamPosY - car.camPosY) * n;
    float distance = pZoomValue;
    float lockFoV = 0.0f;

    // After the wreck: rise and back off over two real seconds, whatever the slow motion.
    if (pLockCamera) {
        pTimeInLock += pRealDelta();
        // One second in, l is 0.5 and e is 1 - 0.75 * 0.75 = 0.4375, so the camera has risen by
        // 17.5 and backed off by 8.75. The cap also handles the infinite step of a stopped clock,
        // which goes straight to the end pose.
        const float l = std::min(pTimeInLock, 2.0f) * 0.5f;
        const float e = l < 0.99f ? 1.0f - (1.0f - l * l) * (1.0f - l * l) : 1.0f;
        y += 40.0f * e;
        distance += 20.0f * e;
        lockFoV = 15.0f * e;
    }

    engine::Transform& t = transform();
    // The position comes before lookAt, which works out the aim from it.
    t.setLocalPosition(Vec3(0.0f, y, distance));
    t.lookAt(pivot->transform().position() + Vec3(0.0f, car.camAimY + std::abs(s) * 0.0125f, 0.0f));
    if (auto* camera = pCamera.get()) {
        // Speed 100 narrows the view by 10 and full nitro widens it by 20.
        camera->fieldOfView =
            Data::carFoV - std::abs(s * 0.1f) + car.nitroIntensity * 20.0f + lockFoV;
    }

    // Bank into turns once there is some speed.
    const float targetBank = std::clamp((s - 15.0f) * 0.0222f, 0.0f, 1.0f) * car.wheelTurn * 2.0f;
    pBankAngle += k * (targetBank - pBankAngle);
    // Applied after lookAt, which would wipe the roll out. Looking back mirrors the view, hence
    // the changed sign.
    t.rotateLocal(Vec3(0.0f, 0.0f, 1.0f), reversed ? pBankAngle : -pBankAngle);

    HandleCameraShakes();
}

// Holds the building view for one second of game time, then releases the car locked by
// DoBuildingCamera and goes back to the chase. The interface may be absent.
void CameraScript::pBuildingUpdate() {
    if (pAnimationTime >= 1.0f) {
        if (InterfacePanel* display = InterfacePanel::Current()) {
            display->TriggerTime(false);
        }
        pLockPlayerCar(false);
        DoCarCamera();
    } else {
        pAnimationTime += runtime().deltaTime();
    }
}

void CameraScript::pNukeUpdate() {
    if (Object* dummy = pNukeDummy.get()) {
        dummy->transform().rotateWorld(kWorldUp, 2.0f * runtime().deltaTime());
    }
    // Starts each frame from the stored aim, so the shakes added below do not pile up; the pivot's
    // turn carries the camera round.
    transform().setLocalRotation(pNukeRotation);
    HandleCameraShakes();
}

void CameraScript::pOutroUpdate() {
    if (pWaitOutroTime > 0.0f) {
        pWaitOutroTime -= runtime().deltaTime();
        if (pWaitOutroTime <= 0.0f) {
            if (auto* animation = pIntroAnimation.get()) {
                animation->play();
            }
        }
    }
    // Repeated each frame because the animated dummy keeps moving the camera.
    pAimAtWreck();
}

void CameraScript::pAimAtWreck() {
    // The views circle where runs usually end; whatever their authored aim, the
    // wreckage behind the results is the player's, wherever it came to rest.
    constexpr float kMinReach = 2.0f;   // m: nearer than this, keep the authored aim
    constexpr float kMaxReach = 150.0f; // m: further, the wreck would be a speck
    CarScript* car = followedCar.get();
    if (car == nullptr) {
        return;
    }
    const Vec3 at = car->transform().position() + Vec3(0.0f, 1.0f, 0.0f);
    const float reach = engine::distance(at, transform().position());
    if (reach > kMinReach && reach < kMaxReach) {
        transform().lookAt(at);
    }
}

// Turns the camera on top of its present local rotation, so the caller must set a fresh one each
// frame first, as pCarUpdate and pNukeUpdate do. Several shakes add up.
void CameraScript::HandleCameraShakes() {
    engine::Transform& t = transform();
    engine::Random& random = engine::Random::global();
    // Real time keeps shakes from lasting longer in slow motion. With the clock stopped the step
    // is infinite and ends them at once.
    const float step = pRealDelta();
    for (size_t i = pCameraShakes.size(); i-- > 0;) {
        CameraShake& shake = pCameraShakes[i];
        shake.duration -= step;
        if (shake.duration <= 0.0f) {
            pCameraShakes.erase(pCameraShakes.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        Vec3 offset = random.insideUnitSphere() * shake.intensity;
        // In its last fallOff seconds a shake weakens with the time left, so it dies away rather
        // than breaking off.
        if (shake.duration <= shake.fallOff) {
            offset *= shake.duration * shake.fallOffInv;
        }
        t.setLocalRotation(t.localRotation() * engine::euler(offset));
    }

    // The speed rumble blends towards a fresh direction every six frames.
    if (driveCamShakeIntensity > 0.0f) {
        if (pDriveCamShakeProgress > 1.0f) {
            pDriveCamShakeProgress = 0.0f;
            pLastDriveCamShakePos = pNewDriveCamShakePos;
            pNewDriveCamShakePos = random.insideUnitSphere();
        } else {
            // Just over a fifth, so that the fifth step passes 1 (1.00005) and the next frame
            // picks a new direction. It counts frames, not seconds.
            pDriveCamShakeProgress += 0.20001f;
        }
        const Vec3 rumble = engine::slerp(pLastDriveCamShakePos, pNewDriveCamShakePos,
                                          std::min(pDriveCamShakeProgress, 1.0f)) *
                            driveCamShakeIntensity;
        t.setLocalRotation(t.localRotation() * engine::euler(rumble));
    }
}

// ---- helpers

void CameraScript::pAttachTo(Object* aDummy, Vec3 aLocalPosition) {
    if (aDummy == nullptr) {
        return;
    }
    object().setParent(aDummy);
    transform().setLocalPosition(aLocalPosition);
    transform().setLocalRotation(engine::euler(0.0f, 180.0f, 0.0f));
}

// Sampling at once puts the dummies in their first pose before the camera is attached, so no old
// pose shows.
void CameraScript::pRestartAnimation() {
    if (auto* animation = pIntroAnimation.get()) {
        animation->rewind();
        animation->play();
        animation->sample();
    }
}

// Undoes the time scale: 0.005 s at a quarter speed is 0.02 s of real time. A stopped clock gives
// infinity instead of a division by zero, so callers must cope with that value.
float CameraScript::pRealDelta() const {
    const float scale = runtime().timeScale();
    if (scale <= 0.0f) {
        return std::numeric_limits<float>::infinity();
    }
    return runtime().deltaTime() / scale;
}

bool CameraScript::pLookBackHeld() const {
    const auto* input = runtime().subsystem<engine::InputSystem>();
    // An existing binding replaces the fixed key, which no longer counts then. pLookBackChanged
    // has to make the same choice, or the yaw would jump for the wrong key.
    if (input != nullptr && input->bindings().has(kLookBackAction)) {
        return input->bindings().held(*input, kLookBackAction);
    }
    return input != nullptr && input->key(kLookBackKey);
}

bool CameraScript::pLookBackChanged() const {
    const auto* input = runtime().subsystem<engine::InputSystem>();
    if (input != nullptr && input->bindings().has(kLookBackAction)) {
        return input->bindings().pressed(*input, kLookBackAction) ||
               input->bindings().released(*input, kLookBackAction);
    }
    return input != nullptr && (input->keyDown(kLookBackKey) || input->keyUp(kLookBackKey));
}

// Gathers what the chase needs from the car in one snapshot. False means no car or no car data,
// and aView is then left untouched.
bool CameraScript::pReadCar(pCarView& aView) const {
    CarScript* car = followedCar.get();
    if (car == nullptr || !car->carData) {
        return false;
    }
    const engine::Transform& t = car->transform();
    const CarData& data = *car->carData;
    aView.position = t.position();
    aView.forward = t.forward();
    aView.up = t.up();
    aView.speed = data.currentSpeed;
    aView.nitroIntensity = data.nitroIntensity;
    aView.driftModifier = car->GetDriftParam();
    aView.airTime = car->GetAirTime();
    aView.wheelTurn = car->GetWheelTurn();
    aView.camPosY = data.camPosY;
    aView.camPosZ = data.camPosZ;
    aView.nitroCamPosY = data.nitroCamPosY;
    aView.nitroCamPosZ = data.nitroCamPosZ;
    aView.camAimY = data.camAimY;
    return true;
}

// Acts on the player's car, not on followedCar, and does nothing when there is none.
void CameraScript::pLockPlayerCar(bool aLock) {
    if (CarScript* car = Data::playerCarScript.get()) {
        car->LockCar(aLock);
    }
}
