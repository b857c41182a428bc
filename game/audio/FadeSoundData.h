// One running fade of a single sound: the source, when the fade began (real
// time), how long it lasts, and the volume it started from.
#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/core/Handle.h"

class FadeSoundData {
public:
    FadeSoundData(engine::AudioSource* aSource, float aFadeLength, bool aFadeIn);

    engine::Handle<engine::AudioSource> audioSource;
    float fadeTimeSet = 0;    // real time at which the fade began, s
    float fadeLength = 0;     // s
    float originalVolume = 1; // the source's volume when the fade began
    bool fadeIn = false;
};
