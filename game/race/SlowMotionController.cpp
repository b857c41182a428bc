#include "game/race/SlowMotionController.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "game/core/Data.h"

#include <algorithm>

SlowMotionController::SlowMotionController(engine::Runtime& aRuntime) : pRuntime(aRuntime) {}

float SlowMotionController::EaseOut(float aRemaining, float aSlowMotionTime) {
    return 1.0f + (aSlowMotionTime - 1.0f) * std::min(1.0f, 2.0f * aRemaining);
}

void SlowMotionController::pSetTimeScale(float aScale) {
    pRuntime.setTimeScale(aScale);
}

float SlowMotionController::pRealStep() const {
    // The frame's step was scaled by the scale in force when the frame began;
    // a scale written during this frame only acts from the next one.
    const engine::Time& t = pRuntime.time();
    return t.frameTimeScale > 0.0f ? t.deltaTime / t.frameTimeScale : 0.0f;
}

void SlowMotionController::StartSlowMotion(float aSlowMotionTime, float aDuration) {
    if (pActive) {
        pDuration = std::max(pDuration, aDuration);
    } else {
        pActive = true;
        pDuration = aDuration;
    }
    pSlowMotionTime = aSlowMotionTime;
    pSetTimeScale(aSlowMotionTime);
}

void SlowMotionController::StartAirSlowMotion() {
    pAirSlowMotion = true;
    pSetTimeScale(Data::Shared.at("Misc")->d().at("AirTimeSlowMotion")->f());
}

void SlowMotionController::StopAirSlowMotion() {
    pAirSlowMotion = false;
    if (!pActive && !pBuildingSlowMotion) {
        pSetTimeScale(1.0f);
    }
}

void SlowMotionController::StartBuildingSlowMotion(float aTimeScale, float aDuration) {
    pBuildingSlowMotion = true;
    pBuildingSlowMotionTime = aTimeScale;
    pSetTimeScale(aTimeScale);
    pBuildingDuration = aDuration;
}

void SlowMotionController::Update() {
    const float r = pRealStep();
    if (pBuildingSlowMotion) {
        // A falling building holds the crash countdown until it is over.
        pBuildingDuration -= r;
        if (pBuildingDuration >= 0.5f) {
            return;
        }
        if (pBuildingDuration <= 0.0f) {
            if (!pActive && !pAirSlowMotion) {
                pSetTimeScale(1.0f);
            }
            pBuildingSlowMotion = false;
            engine::log::info("out");
            return;
        }
        if (!pActive && !pAirSlowMotion) {
            pSetTimeScale(EaseOut(pBuildingDuration, pBuildingSlowMotionTime));
        }
        return;
    }
    // A crash slow motion does not count down while the vehicle is in the air.
    if (pAirSlowMotion || !pActive) {
        return;
    }
    pDuration -= r;
    if (pDuration >= 0.5f) {
        return;
    }
    if (pDuration <= 0.0f) {
        pSetTimeScale(1.0f);
        pActive = false;
        return;
    }
    pSetTimeScale(EaseOut(pDuration, pSlowMotionTime));
}
