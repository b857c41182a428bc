/*
 * Captures the start of a fade: the present real time and the source's volume, or 1 without a
 * source.
 */
#include "game/audio/FadeSoundData.h"

#include "engine/core/Runtime.h"

FadeSoundData::FadeSoundData(engine::AudioSource* aSource, float aFadeLength, bool aFadeIn)
    : audioSource(aSource),
      fadeTimeSet(static_cast<float>(engine::Runtime::current().time().realTime)),
      fadeLength(aFadeLength), originalVolume(aSource ? aSource->volume() : 1.0f), fadeIn(aFadeIn) {
}
