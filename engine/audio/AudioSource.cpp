/*
 * Holds the settings of one sound emitter and drives a voice that AudioSystem owns. The link is
 * pVoice, an index that counts as no voice when negative. play obtains a voice and stop gives it
 * back, while the setters store their value first and then push the whole source to a running
 * voice. AudioListener forwards the master volume to the same system.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"

#include <algorithm>

namespace engine {

// The voice is not copied: two sources holding one index would each release it.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other), clip(other.clip), playOnAwake(other.playOnAwake), pVolume(other.pVolume),
      pPitch(other.pPitch), pLoop(other.pLoop), pMute(other.pMute), pPriority(other.pPriority),
      pMinDistance(other.pMinDistance), pDoppler(other.pDoppler) {}

AudioSource::~AudioSource() {
    if (pVoice >= 0) {
        if (AudioSystem* s = pSystem()) {
            s->pRelease(*this);
        }
    }
}

// Looked up on each call and null without a runtime, so a source can be destroyed after the
// runtime has gone.
AudioSystem* AudioSource::pSystem() const {
    if (!Runtime::exists()) {
        return nullptr;
    }
    return Runtime::current().subsystem<AudioSystem>();
}

// Without a voice the value is just stored; play later hands the whole source to the system.
void AudioSource::setVolume(float v) {
    pVolume = std::clamp(v, 0.0f, 1.0f);
    if (pVoice >= 0) {
        pSystem()->pApply(pVoice, *this);
    }
}

void AudioSource::setPitch(float p) {
    // The floor stays above zero, so 0 or a negative pitch becomes 0.01.
    pPitch = std::clamp(p, 0.01f, 3.0f);
    if (pVoice >= 0) {
        pSystem()->pApply(pVoice, *this);
    }
}

void AudioSource::setLoop(bool loop) {
    pLoop = loop;
    if (pVoice >= 0) {
        pSystem()->pApply(pVoice, *this);
    }
}

void AudioSource::setMute(bool mute) {
    pMute = mute;
    if (pVoice >= 0) {
        pSystem()->pApply(pVoice, *this);
    }
}

void AudioSource::setBus(AudioBus bus) {
    pBus = bus;
    if (pVoice >= 0) {
        pSystem()->pApply(pVoice, *this);
    }
}

void AudioSource::setPriority(int p) {
    pPriority = std::clamp(p, 0, 256);
    if (pVoice >= 0) {
        pSystem()->pApply(pVoice, *this);
    }
}

void AudioSource::play() {
    if (!clip || !isActiveAndEnabled()) {
        return;
    }
    AudioSystem* s = pSystem();
    if (!s) {
        return;
    }
    // Playing again restarts the sound. The old voice must go first, because the assignment below
    // overwrites its index.
    if (pVoice >= 0) {
        s->pRelease(*this);
    }
    pVoice = s->pStart(*this);
}

void AudioSource::stop() {
    if (pVoice >= 0) {
        if (AudioSystem* s = pSystem()) {
            s->pRelease(*this);
        }
        // Cleared even when the system is gone, so a second stop does nothing.
        pVoice = -1;
    }
}

bool AudioSource::isPlaying() const {
    if (pVoice < 0) {
        return false;
    }
    AudioSystem* s = pSystem();
    // Holding an index is not enough; the system decides whether that voice still sounds.
    return s && s->pIsPlaying(pVoice);
}

float AudioSource::time() const {
    if (pVoice < 0) {
        return 0;
    }
    AudioSystem* s = pSystem();
    return s ? s->pTime(pVoice) : 0.0f;
}

void AudioSource::onLiveChanged(bool live) {
    if (!live) {
        // Testing pVoice keeps a sound that already has a voice from restarting. stop clears it,
        // so going live again can start the clip once more if playOnAwake is set.
        stop(); // a disabled source is silent
    } else if (playOnAwake && clip && pVoice < 0) {
        play();
    }
}

void AudioSource::registerType() {
    // These strings are the names component data refers to, so renaming one breaks data that uses
    // it.
    Registry::instance()
        .add<AudioSource>("AudioSource")
        .field("clip", &AudioSource::clip)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("volume", &AudioSource::pVolume)
        .field("pitch", &AudioSource::pPitch)
        .field("loop", &AudioSource::pLoop)
        .field("mute", &AudioSource::pMute)
        .field("priority", &AudioSource::pPriority)
        .field("minDistance", &AudioSource::pMinDistance)
        .field("dopplerLevel", &AudioSource::pDoppler)
        .operation("Play", &AudioSource::play)
        .operation("Stop", &AudioSource::stop);
}

float AudioListener::volume() {
    if (!Runtime::exists()) {
        return 1;
    }
    AudioSystem* s = Runtime::current().subsystem<AudioSystem>();
    return s ? s->masterVolume() : 1.0f;
}

// With no runtime or audio system the value is dropped, not kept for later; volume() then reports
// 1.
void AudioListener::setVolume(float v) {
    if (!Runtime::exists()) {
        return;
    }
    if (AudioSystem* s = Runtime::current().subsystem<AudioSystem>()) {
        s->setMasterVolume(v);
    }
}

void AudioListener::registerType() {
    Registry::instance().add<AudioListener>("AudioListener");
}

} // namespace engine
