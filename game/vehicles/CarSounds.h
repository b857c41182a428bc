// CarSounds: the player's car's own loops and its launch sound, played on the
// car through the audio manager. Idle and driving engine loops cross-fade
// with the speed (the driving loop wavers a little at top speed); tyre squeal
// while drifting, braking against the motion or laying marks; rolling on
// asphalt; scraping along walls and, for a sliding wreck, the street. The
// one-shot bumps and pick-up sounds are CarScript's.
#pragma once

#include "engine/core/Handle.h"

#include <string>

namespace engine {
class AudioSource;
class Object;
} // namespace engine

class CarData;
class GlobalAudio;

class CarSounds {
public:
    // The loops on aCar for aCarType, started silent or stopped; nothing
    // without an audio manager.
    void SetUp(GlobalAudio* anAudio, engine::Object& aCar, const std::string& aCarType);
    // Engine loops for aSpeedShare (|speed| / top speed).
    void UpdateEngine(float aSpeedShare);
    // Tyre squeal and rolling. aTyreSkid is the darkest mark a back wheel laid
    // this frame.
    void UpdateTyres(const CarData& aCar, float aTyreSkid, bool aDestroyed, bool aHovering,
                     bool anOnAsphalt);
    // The scraping loop starts after 0.3 s of scraping and fades out with it.
    void UpdateScraping(float aDeltaTime, float aSpeedShare, bool aScraping);
    // The launch sound; blocks the next one for half its length.
    void PlayAcceleration(GlobalAudio* anAudio, const std::string& aCarType);
    bool AccelerationDue() const { return pPlayAccelSound <= 0; }
    void CountDown(float aDeltaTime);
    // In the air the engine and rolling loops stop; back on the ground they start again.
    void SetDriveLoops(bool anOn);
    // The wreck: engine silent, no scraping.
    void Silence();

    engine::Handle<engine::AudioSource> pEngineStationary;
    engine::Handle<engine::AudioSource> pEngineTopSpeed;
    float pTopSpeedFluctuation = 0.0f;
    float pTopSpeedFluctuationGoal = 0.0f;
    float pPlayAccelSound = 0.0f; // s
    engine::Handle<engine::AudioSource> pSkidSound;
    engine::Handle<engine::AudioSource> pCarAsphalt;
    engine::Handle<engine::AudioSource> pCarSlide;
    float pSlidingTime = 0.0f; // s
};
