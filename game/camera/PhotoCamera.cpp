/*
 * Flies the camera freely from the pose it holds when Begin runs. Begin keeps the local pose, the
 * field of view and the enabled flag of CameraScript, and End puts them back. In between, update()
 * turns held inputs into rates for Step, which adds them up in the position, angle and field of
 * view members; pApply then writes those to the transform and camera. Outside a Begin and End
 * pair, update() and Step change nothing.
 */
#include "game/camera/PhotoCamera.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Camera.h"
#include "game/camera/CameraScript.h"

#include <algorithm>
#include <cmath>

namespace {

// fmod keeps the sign and leaves less than one turn, so a single correction is enough: 350 gives
// -10 and -190 gives 170.
float signedAngle(float aDegrees) {
    float a = std::fmod(aDegrees, 360.0f);
    if (a > 180) {
        a -= 360;
    } else if (a < -180) {
        a += 360;
    }
    return a;
}

} // namespace

float PhotoCamera::fov() const {
    return pFov;
}

void PhotoCamera::Begin() {
    // A second Begin would save the already moved pose and the disabled script as the state to
    // restore.
    if (pActive) {
        return;
    }
    engine::Transform& t = transform();
    pSavedPosition = t.localPosition();
    pSavedRotation = t.localRotation();
    auto* camera = object().get<engine::Camera>();
    pSavedFov = camera ? camera->fieldOfView : 60.0f;
    if (auto* script = object().get<CameraScript>()) {
        // A script that was already disabled stays disabled after End.
        pScriptWasEnabled = script->enabled();
        script->setEnabled(false);
    }
    pOrigin = pPosition = t.position();
    const engine::Vec3 e = t.eulerAngles();
    // Wrapping must come before the clamp: a pitch given as 350 would clamp to 89 instead of
    // becoming -10.
    pPitch = std::clamp(signedAngle(e.x), -89.0f, 89.0f);
    pYaw = signedAngle(e.y);
    pRoll = signedAngle(e.z);
    pFov = pSavedFov;
    rollHeld = zoomHeld = 0;
    dragLook = false;
    pActive = true;
    pApply();
}

void PhotoCamera::End() {
    if (!pActive) {
        return;
    }
    pActive = false;
    engine::Transform& t = transform();
    t.setLocalPosition(pSavedPosition);
    t.setLocalRotation(pSavedRotation);
    if (auto* camera = object().get<engine::Camera>()) {
        camera->fieldOfView = pSavedFov;
    }
    if (auto* script = object().get<CameraScript>()) {
        script->setEnabled(pScriptWasEnabled);
    }
}

void PhotoCamera::Step(float aDt, engine::Vec3 aMove, engine::Vec2 aLook, float aRoll,
                       float aZoom) {
    if (!pActive) {
        return;
    }
    // aLook is already in degrees for this step, so unlike roll and zoom it is not scaled by aDt.
    pYaw = signedAngle(pYaw + aLook.x);
    pPitch = std::clamp(pPitch + aLook.y, -89.0f, 89.0f);
    pRoll = signedAngle(pRoll + aRoll * kRollSpeed * aDt);
    pFov = std::clamp(pFov + aZoom * kZoomSpeed * aDt, kMinFov, kMaxFov);
    // Flat moves follow the heading; rising and sinking stay upright.
    const engine::Quat heading = engine::euler(0, pYaw, 0);
    // Looking down makes a forward move sink. Roll is left out, so tilting the picture does not
    // bend the path.
    const engine::Vec3 look = engine::euler(pPitch, pYaw, 0) * engine::Vec3(0, 0, 1);
    const engine::Vec3 step = look * aMove.z + (heading * engine::Vec3(1, 0, 0)) * aMove.x +
                              engine::Vec3(0, 1, 0) * aMove.y;
    pPosition += step * (kMoveSpeed * aDt);
    const engine::Vec3 away = pPosition - pOrigin;
    const float d = engine::length(away);
    if (d > kMaxDistance) {
        // Pulls the camera back onto the sphere around the start: at 100 m the offset is scaled by
        // 0.8.
        pPosition = pOrigin + away * (kMaxDistance / d);
    }
    pApply();
}

void PhotoCamera::pApply() {
    engine::Transform& t = transform();
    t.setPosition(pPosition);
    t.setRotation(engine::euler(pPitch, pYaw, pRoll));
    if (auto* camera = object().get<engine::Camera>()) {
        camera->fieldOfView = pFov;
    }
}

void PhotoCamera::update() {
    if (!pActive) {
        return;
    }
    auto* input = runtime().subsystem<engine::InputSystem>();
    if (input == nullptr) {
        return;
    }
    auto held = [input](std::initializer_list<const char*> aKeys) {
        for (const char* k : aKeys) {
            if (input->key(k)) {
                return 1.0f;
            }
        }
        return 0.0f;
    };
    // Limits a long frame to 0.1 s, which is 1 m of travel along one axis.
    const float dt = std::min(runtime().time().realDeltaTime, 0.1f);
    engine::Vec3 move(held({"d", "pad left stick right"}) - held({"a", "pad left stick left"}),
                      held({"r", "pad dpad up", "pad rs"}) - held({"f", "pad dpad down", "pad ls"}),
                      held({"w", "pad left stick up"}) - held({"s", "pad left stick down"}));
    engine::Vec2 look(held({"right", "pad right stick right"}) -
                          held({"left", "pad right stick left"}),
                      held({"down", "pad right stick down"}) - held({"up", "pad right stick up"}));
    // Key look is a rate and needs the frame time; the drag added below is a distance, so 20
    // pixels turn 3 degrees at any frame rate.
    look *= kLookSpeed * dt;
    if (dragLook) {
        for (const engine::Touch& touch : input->touches()) {
            look += engine::Vec2(touch.delta.x, touch.delta.y) * kDragLook;
        }
    }
    const float roll = held({"e", "pad rb"}) - held({"q", "pad lb"}) + static_cast<float>(rollHeld);
    const float zoom = held({"x", "pad lt"}) - held({"z", "pad rt"}) + static_cast<float>(zoomHeld);
    // A key and a panel button held together add up to 2, which counts as 1.
    Step(dt, move, look, std::clamp(roll, -1.0f, 1.0f), std::clamp(zoom, -1.0f, 1.0f));
}
