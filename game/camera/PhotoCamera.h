// PhotoCamera: the free camera of the photo mode. Put on the race camera's
// object while the game is paused, it takes the view over from CameraScript
// (disabled meanwhile) and moves in real time, since game time stands still:
// move, rise and sink, look (keys, pad sticks, a drag), roll and zoom. It
// stays within kMaxDistance of where it started, so the frozen scene stays in
// view. End() gives the race camera back exactly as it was.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class PhotoCamera : public engine::Behaviour {
    ENGINE_COMPONENT(PhotoCamera)
public:
    static constexpr float kMoveSpeed = 10;   // m/s
    static constexpr float kLookSpeed = 70;   // degrees/s
    static constexpr float kDragLook = 0.15f; // degrees per pixel dragged
    static constexpr float kRollSpeed = 45;   // degrees/s
    static constexpr float kZoomSpeed = 30;   // degrees of field of view per s
    static constexpr float kMinFov = 10;
    static constexpr float kMaxFov = 100;
    static constexpr float kMaxDistance = 80; // m from the start

    // What the photo panel's buttons hold (touch); -1, 0 or 1.
    int rollHeld = 0;
    int zoomHeld = 0;
    bool dragLook = false; // the look area is held: pointer moves turn the view

    void Begin();
    void End();
    bool active() const { return pActive; }
    float yaw() const { return pYaw; }
    float pitch() const { return pPitch; }
    float roll() const { return pRoll; }
    float fov() const;

    // One step of aDt real seconds: move (camera axes), turn (degrees, yaw and
    // pitch), roll and zoom rates in -1..1.
    void Step(float aDt, engine::Vec3 aMove, engine::Vec2 aLook, float aRoll, float aZoom);

    void update() override;

private:
    void pApply();
    bool pActive = false;
    engine::Vec3 pSavedPosition{0};
    engine::Quat pSavedRotation{1, 0, 0, 0};
    float pSavedFov = 60;
    bool pScriptWasEnabled = false;
    engine::Vec3 pOrigin{0}, pPosition{0};
    float pYaw = 0, pPitch = 0, pRoll = 0, pFov = 60;
};
