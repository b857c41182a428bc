// CrashReplay: the crash watched again on the results screen. From the take-off
// into the air time (or from just before the wreck, when the car never flew) to
// the end of the run it keeps, every logic frame, where each physics body of the track stood;
// Watch() then puts them back frame by frame over the frozen scene and films the
// player's car from one of three angles (behind it, from the side of its path,
// from above), at normal speed or slowed to a third, until the end or a skip.
// Afterwards everything stands where it stood before, and the results screen
// comes back. Poses only: blasts, fire and sparks are not shown again.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

class CrashReplay : public engine::Behaviour {
    ENGINE_COMPONENT(CrashReplay)
public:
    enum class Angle { CHASE, SIDE, OVERHEAD };

    // The one in the track scene, or null.
    static CrashReplay* Current();

    // Frames kept at most (a minute of logic frames) and bodies followed at most.
    static constexpr size_t kMaxFrames = 90 * 60;
    static constexpr size_t kMaxBodies = 600;
    // Frames kept from before the air time: it begins a second after take-off, the
    // replay a little before take-off.
    static constexpr size_t kLeadIn = 110;
    // Logic frames shown for each one recorded when slowed.
    static constexpr int kSlowFactor = 3;

    // There is a crash to watch (and nothing is being watched).
    bool CanWatch() const;
    // Starts watching from the first frame; aScreen is hidden meanwhile.
    void Watch(engine::Object* aScreen);
    void SetAngle(Angle anAngle) { pAngle = anAngle; }
    void SetSlowed(bool aSlowed) { pSlowed = aSlowed; }
    bool slowed() const { return pSlowed; }
    // Ends the watching now: everything back as it was.
    void Skip();

    bool watching() const { return pWatching; }
    bool recording() const { return pRecording; }
    size_t frames() const { return pFrames.size(); }
    // The frame being shown (with its fraction when slowed).
    double shownFrame() const { return pAt; }

    void awake() override;
    void lateUpdate() override;
    void onDestroy() override;

private:
    struct Pose {
        engine::Vec3 position{0};
        engine::Quat rotation{1, 0, 0, 0};
    };
    struct Body {
        engine::Handle<engine::Object> object;
        size_t firstFrame = 0;
    };
    void pRecordFrame();
    void pShowFrame();
    void pPlaceCamera(engine::Vec3 aCar, engine::Vec3 aHeading);
    void pWirePanel();
    Pose pPoseAt(size_t aBody, size_t aFrame) const;

    std::vector<Body> pBodies;
    std::unordered_map<const engine::Object*, size_t> pIndex;
    // Per frame, the poses of the bodies known by then (in pBodies' order).
    std::deque<std::vector<Pose>> pFrames;
    std::deque<engine::Vec3> pCarPath; // the player's car, per frame
    engine::Handle<engine::Object> pCar;
    bool pRecording = false;
    bool pRecorded = false; // the run has ended: the recording is complete

    bool pWatching = false;
    double pAt = 0;
    Angle pAngle = Angle::CHASE;
    bool pSlowed = false;
    float pTimeScale = 1;
    std::vector<Pose> pNow; // where the bodies stood before watching (local poses)
    engine::Handle<engine::Object> pScreen;
    engine::Handle<engine::Object> pPanel;
    engine::Handle<engine::Object> pCameraParent;
    Pose pCameraLocal;
    float pFieldOfView = 60;
    engine::Vec3 pSide{1, 0, 0}; // the side view's direction from the path
    engine::Vec3 pPathMiddle{0};
};
