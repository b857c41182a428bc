/*
 * Drives a car's looping sounds by changing the volume, pitch and enabled state of sources that
 * are created once and kept in handles. SetUp has to run first; where a sound could not be played
 * its handle stays empty, and the update methods skip that loop. The engine loops run from the
 * start and are mixed by volume, while squeal, rolling and scraping begin disabled and are
 * switched on when needed. Scraping and the launch sound each keep a timer in seconds, moved by
 * the caller's delta time.
 */
#include "game/vehicles/CarSounds.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/CarData.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

constexpr float kSkidVolume = 0.75f; // the tyre loop at full squeal

// Acts only on a disabled source, so it can be called every frame without restarting a loop that
// is already running.
void StartLoop(engine::AudioSource* aSource) {
    if (aSource && !aSource->enabled()) {
        aSource->setEnabled(true); // a looping source starts as it comes alive
        if (!aSource->isPlaying()) {
            aSource->play();
        }
    }
}

void StopLoop(engine::AudioSource* aSource) {
    if (aSource && aSource->enabled()) {
        aSource->setEnabled(false);
        aSource->stop();
    }
}

} // namespace

void CarSounds::SetUp(GlobalAudio* anAudio, engine::Object& aCar, const std::string& aCarType) {
    if (!anAudio) {
        return;
    }
    auto loop = [&](const std::string& aName, float aVolume) {
        engine::AudioSource* s = anAudio->PlaySFX(aName, aVolume, -1, &aCar);
        if (s) {
            s->setPriority(3);
            s->setMinDistance(20);
        }
        return s;
    };
    if (auto* s = loop(aCarType + "Stationair_SFX", 0.75f)) {
        s->setVolume(1);
        s->setDopplerLevel(0);
        pEngineStationary = s;
    }
    if (auto* s = loop(aCarType + "Driving_SFX", 0.0f)) {
        s->setPitch(0.5f);
        s->setDopplerLevel(0);
        s->setVolume(0);
        pEngineTopSpeed = s;
    }
    // These have to end up disabled as well as stopped: StartLoop ignores an enabled source, so
    // squeal and scraping would otherwise stay silent.
    for (auto [field, name, volume] : {std::tuple{&pSkidSound, "Skid_SFX", kSkidVolume},
                                       std::tuple{&pCarAsphalt, "CarAsphalt_SFX", 0.0f},
                                       std::tuple{&pCarSlide, "Slide_SFX", 0.0f}}) {
        if (auto* s = loop(name, volume)) {
            s->stop();
            s->setEnabled(false);
            *field = s;
        }
    }
}

void CarSounds::UpdateEngine(float aSpeedShare) {
    const float p = aSpeedShare;
    // For shares from 0 to 1 the two engine volumes add up to 0.75: at 0.4 the idle loop gets 0.45
    // and the driving loop 0.3.
    if (auto* idle = pEngineStationary.get()) {
        idle->setVolume(std::clamp(1 - p, 0.0f, 1.0f) * 0.75f);
    }
    engine::AudioSource* driving = pEngineTopSpeed.get();
    if (!driving) {
        return;
    }
    driving->setVolume(std::min(p, 1.0f) * 0.75f);
    // The pitch holds at 0.5 up to half speed, then follows the share to 0.8. Above that it climbs
    // twice as fast, so a share of 1 gives 1.2 plus the waver.
    if (p <= 0.8f) {
        driving->setPitch(std::max(p, 0.5f));
    } else {
        // The step is smaller than the 0.01 window below, so the waver cannot jump past its goal
        // without a new one being drawn. It is a step per call, not per second.
        pTopSpeedFluctuation += pTopSpeedFluctuation < pTopSpeedFluctuationGoal ? 0.009f : -0.009f;
        if (std::abs(pTopSpeedFluctuation - pTopSpeedFluctuationGoal) < 0.01f) {
            pTopSpeedFluctuationGoal = engine::Random::global().range(-0.05f, 0.05f);
        }
        driving->setPitch(0.8f + (p - 0.8f) * 2 + pTopSpeedFluctuation);
    }
}

void CarSounds::UpdateTyres(const CarData& aCar, float aTyreSkid, bool aDestroyed, bool aHovering,
                            bool anOnAsphalt) {
    const float p = std::abs(aCar.currentSpeedPerc);
    // A key held against the direction of travel counts as braking. The 5 % floor keeps the keys
    // alone from causing a squeal near standstill.
    const bool keys = (aCar.driftKey || (aCar.currentSpeedPerc > 0.05f && aCar.backwardKey) ||
                       (aCar.currentSpeedPerc < -0.05f && aCar.forwardKey)) &&
                      p > 0.05f;
    // The tyres squeal too whenever they lay marks (a wheel-spinning launch), as
    // loud as the marks are dark.
    const bool marks = aTyreSkid > 0.05f;
    const bool skid = (keys || marks) && !aDestroyed && aHovering;
    if (skid) {
        StartLoop(pSkidSound.get());
        if (engine::AudioSource* s = pSkidSound.get()) {
            // A mark of 0.6 gives a volume of 0.45; marks fainter than 0.4 count as 0.4, so the
            // squeal is never set below 0.3.
            s->setVolume(keys ? kSkidVolume : kSkidVolume * std::clamp(aTyreSkid, 0.4f, 1.0f));
        }
    } else {
        StopLoop(pSkidSound.get());
    }
    if (engine::AudioSource* rolling = pCarAsphalt.get()) {
        if (aHovering && anOnAsphalt) {
            if (!rolling->isPlaying()) {
                rolling->setEnabled(true);
                rolling->play();
            }
            rolling->setVolume(std::min(2 * p, 1.0f));
        } else if (!aHovering && rolling->isPlaying()) {
            rolling->setEnabled(false);
            rolling->stop();
        }
    }
}

void CarSounds::UpdateScraping(float aDeltaTime, float aSpeedShare, bool aScraping) {
    // The timer runs up while scraping and down otherwise, held between 0 and 0.3. Starting above
    // 0.3 and stopping below 0.1 keeps short touches silent and stops the loop from stuttering:
    // after a long scrape it plays on for about 0.2 s.
    pSlidingTime += aScraping ? aDeltaTime : -aDeltaTime;
    engine::AudioSource* slide = pCarSlide.get();
    if (pSlidingTime < 0) {
        pSlidingTime = 0;
        StopLoop(slide);
    }
    if (pSlidingTime > 0.3f) {
        StartLoop(slide);
        pSlidingTime = 0.3f;
    }
    if (pSlidingTime < 0.1f) {
        StopLoop(slide);
    }
    if (slide && slide->enabled()) {
        slide->setVolume(std::min(3 * aSpeedShare, 1.0f));
    }
}

// Does not ask AccelerationDue itself, so the caller has to. A 3 s clip blocks for 1.5 s, a source
// without a clip for no time, and a sound that fails to play leaves the timer as it was.
void CarSounds::PlayAcceleration(GlobalAudio* anAudio, const std::string& aCarType) {
    if (!anAudio) {
        return;
    }
    // The tank has no launch sound of its own: it borrows the truck's.
    const std::string name = aCarType == "Tank" ? std::string("TruckStartAccelerate_SFX")
                                                : aCarType + "StartAccelerate_SFX";
    if (engine::AudioSource* s = anAudio->PlaySFX(name)) {
        pPlayAccelSound = s->clip ? s->clip->length() * 0.5f : 0.0f;
        s->setMinDistance(20);
    }
}

void CarSounds::CountDown(float aDeltaTime) {
    if (pPlayAccelSound >= 0) {
        pPlayAccelSound -= aDeltaTime;
    }
}

// Unlike StartLoop this does not look at the current state: each call with anOn true calls play()
// again, so it belongs at the change between air and ground, not in every frame.
void CarSounds::SetDriveLoops(bool anOn) {
    for (auto* loop : {pEngineStationary.get(), pEngineTopSpeed.get(), pCarAsphalt.get()}) {
        if (loop) {
            loop->setEnabled(anOn);
            if (anOn) {
                loop->play();
            } else {
                loop->stop();
            }
        }
    }
}

// The engine loops are only turned down, not stopped, so a later UpdateEngine would make them
// audible again. With the timer at 0, a sliding wreck must scrape for the full 0.3 s before the
// loop returns.
void CarSounds::Silence() {
    for (auto* loop : {pEngineStationary.get(), pEngineTopSpeed.get()}) {
        if (loop) {
            loop->setVolume(0);
        }
    }
    pSlidingTime = 0;
    StopLoop(pCarSlide.get());
}
