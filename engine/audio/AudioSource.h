// A sound source on an object: plays one clip at a time, 2D (not tied to any
// position), unaffected by the game's time scale and pause. Voices are
// limited; when they run out the lowest priority (highest number) is dropped.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

#include <cstdint>
#include <memory>

namespace engine {

class AudioSystem;

// The mix a source belongs to; each has the player's volume.
enum class AudioBus { Effects = 0, Music = 1 };

class AudioSource final : public Component {
    ENGINE_COMPONENT(AudioSource)
public:
    AudioSource() = default;
    // Copies settings; the copy is not playing.
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    std::shared_ptr<AudioClip> clip;
    // Starts on becoming live (loaded templates with a looping engine sound).
    bool playOnAwake = true;

    float volume() const { return pVolume; }
    void setVolume(float v); // clamped to 0..1
    float pitch() const { return pPitch; }
    void setPitch(float p); // playback-rate factor, clamped to 0.01..3 (mixer limit)
    bool loop() const { return pLoop; }
    void setLoop(bool loop);
    bool mute() const { return pMute; }
    void setMute(bool mute);
    AudioBus bus() const { return pBus; }
    void setBus(AudioBus bus);
    // 0 highest ... 256 lowest.
    int priority() const { return pPriority; }
    void setPriority(int p);
    // Stored for content and callers; sources are 2D, so they are not heard.
    float minDistance() const { return pMinDistance; } // m
    void setMinDistance(float d) { pMinDistance = d; }
    float dopplerLevel() const { return pDoppler; }
    void setDopplerLevel(float d) { pDoppler = d; }

    // Does nothing on a disabled source or without a clip; restarts a playing one.
    void play();
    void stop();
    bool isPlaying() const;
    // Seconds into the clip.
    float time() const;

    void onLiveChanged(bool live) override;

    static void registerType();

private:
    friend class AudioSystem;
    AudioSystem* pSystem() const;

    float pVolume = 1;
    float pPitch = 1;
    bool pLoop = false;
    bool pMute = false;
    AudioBus pBus = AudioBus::Effects;
    int pPriority = 128;
    float pMinDistance = 1;
    float pDoppler = 1;
    int pVoice = -1; // index into the system's voices, -1 when silent
};

// The listener: one per program. Its volume is the master output volume.
class AudioListener : public Component {
    ENGINE_COMPONENT(AudioListener)
public:
    bool isUnique() const override { return true; }
    // The master output volume of the running program (0..1); 1 without audio.
    static float volume();
    static void setVolume(float v);

    static void registerType();
};

} // namespace engine
