// CrashReplay: the crash watched again on the results screen. From the take-off
// into the air time (or from just before the wreck, when the car never flew) to
// the end of the run it keeps, every logic frame, where each physics body of the track stood;
// Watch() then puts them back frame by frame over the frozen scene and films the
// player's car from one of three angles (behind it, from the side of its path,
// from above), at normal speed or slowed to a third, until the end or a skip.
// The blasts, fire and sparks that started meanwhile go off again at their
// frames (fresh copies of their effects, riding on the bodies they rode on),
// with the sounds that started with them and a camera shake for each blast;
// parts flung off a car ride with it until they came off, debris that
// appeared from nowhere is hidden until it did.
// Afterwards everything stands where it stood before, and the results screen
// comes back.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class AudioClip;
class AudioSource;
struct Template;
} // namespace engine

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
    // Effects and sounds kept at most.
    static constexpr size_t kMaxEffects = 400;
    static constexpr size_t kMaxSounds = 400;

    // There is a crash to watch (and nothing is being watched).
    bool CanWatch() const;
    // Starts watching from the first frame; aScreen is hidden meanwhile.
    void Watch(engine::Object* aScreen);
    // The panel lights the angle and SLOW while they are chosen.
    void SetAngle(Angle anAngle);
    void SetSlowed(bool aSlowed);
    bool slowed() const { return pSlowed; }
    // Ends the watching now: everything back as it was.
    void Skip();

    bool watching() const { return pWatching; }
    bool recording() const { return pRecording; }
    size_t frames() const { return pFrames.size(); }
    // The frame being shown (with its fraction when slowed).
    double shownFrame() const { return pAt; }
    // Effects and sounds recorded, and the effect copies alive in the watch now.
    size_t effects() const { return pEffects.size(); }
    size_t sounds() const { return pSounds.size(); }
    size_t effectsShown() const;
    // How far the blasts shake the camera now, m.
    float shake() const { return pShake; }

    void awake() override;
    void lateUpdate() override;
    void onDestroy() override;

private:
    struct Pose {
        engine::Vec3 position{0};
        engine::Quat rotation{1, 0, 0, 0};
    };
    static constexpr size_t kNone = SIZE_MAX;
    struct Body {
        engine::Handle<engine::Object> object;
        size_t firstFrame = 0;
        // A part that came off another body rode on it before (its index).
        size_t rodeOn = kNone;
    };
    // A blast, fire or spark effect that started while recording.
    struct Effect {
        size_t frame = 0;
        std::shared_ptr<engine::Template> effect;
        size_t body = kNone; // the body it rode on; its pose is then local to it
        Pose pose;
        bool blast = false; // shakes the camera
    };
    struct Sound {
        size_t frame = 0;
        std::shared_ptr<engine::AudioClip> clip;
        float volume = 1;
        float pitch = 1;
        bool loop = false;
        size_t until = kNone; // a loop: the frame it stopped in
    };
    void pRecordFrame();
    void pRecordEffect(engine::Object& aSystem);
    // The index in pSounds, or kNone when the sound is not the crash's.
    size_t pRecordSound(engine::AudioSource& aSource);
    std::shared_ptr<engine::Template> pEffectTemplate(const std::string& anObjectName);
    void pDropFirstFrame();
    void pStartEffects(size_t aFrame);
    void pStepEffects(float aGameSeconds);
    void pStopEffects();
    void pShowFrame();
    void pPlaceCamera(engine::Vec3 aCar, engine::Vec3 aHeading);
    void pWirePanel();
    void pLightPanel();
    Pose pPoseAt(size_t aBody, size_t aFrame) const;
    // Where a body is shown at a frame: before it was seen, riding on the body
    // it came off; false when it is not to be seen yet.
    bool pShownPose(size_t aBody, size_t aFrame, Pose& aPose) const;
    void pShowBody(engine::Object& anObject, bool aShown);

    std::vector<Body> pBodies;
    std::unordered_map<const engine::Object*, size_t> pIndex;
    // Per frame, the poses of the bodies known by then (in pBodies' order).
    std::deque<std::vector<Pose>> pFrames;
    std::deque<engine::Vec3> pCarPath; // the player's car, per frame
    std::deque<float> pFrameTime;      // game seconds each frame stood for (slow motion)
    std::vector<Effect> pEffects;      // in frame order
    std::vector<Sound> pSounds;        // in frame order
    // Particle objects already looked at (handles tell a reused address from its old object).
    std::unordered_map<const engine::Object*, engine::Handle<engine::Object>> pSeenSystems;
    // Sources heard last frame, with the sound each one is in pSounds (or kNone).
    std::unordered_map<const engine::AudioSource*, size_t> pPlaying;
    std::unordered_map<std::string, std::shared_ptr<engine::Template>> pTemplates;
    engine::Handle<engine::Object> pCar;
    bool pRecording = false;
    bool pRecorded = false;    // the run has ended: the recording is complete
    bool pScannedOnce = false; // what was there at the first frame is not the crash's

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
    size_t pNextEffect = 0;
    size_t pNextSound = 0;
    size_t pStartedUpTo = 0;                            // frames whose effects have started
    std::vector<engine::Handle<engine::Object>> pShown; // the effects' copies
    engine::Handle<engine::Object> pSoundHolder;
    std::vector<std::pair<size_t, engine::Handle<engine::AudioSource>>> pLoops; // playing again
    // Renderers of debris hidden until it appeared (shown again afterwards).
    std::vector<engine::Handle<engine::Object>> pHiddenBodies;
    std::vector<std::pair<engine::Handle<engine::Object>, size_t>> pHiddenRenderers;
    float pShake = 0;
    double pClock = 0; // s of watching, for the shake's wobble
};
