// The audio module: an OpenAL Soft mixer with a fixed set of voices, the
// decoded clips' buffers, the master volume and the master bus's limiter.
// Three back-ends: the system's sound device (SDL pulls the mix block by block,
// through the limiter), none (no device: silent, but sources keep their
// state), and a loopback device whose samples are computed on request (tests),
// or every frame into a WAV file while it captures.
#pragma once

#include "engine/core/Subsystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioSource;
enum class AudioBus;
struct AudioClip;
class Resources;

class AudioSystem : public Subsystem {
public:
    enum class Backend { System, None, Loopback };
    static constexpr int kMaxVoices = 32;
    static constexpr int kMaxVoicesPerClip = 8;
    // A one-shot clip (with its numbered variants: "Crash1_SFX", "Crash2_SFX")
    // starts at most this many copies within kClipWindow seconds; a louder start
    // takes the place of the quietest copy, the rest are dropped.
    // A chain of blasts so stays a run of separate bangs instead of one roar.
    static constexpr int kStartsPerClipWindow = 2;
    static constexpr double kClipWindow = 0.2;
    // Every mix goes through the master bus's peak limiter: no sample above this.
    static constexpr float kCeiling = 0.89f;    // -1 dBFS
    static constexpr int kLoopbackRate = 44100; // frames per second, stereo float

    // System falls back to None (logged once) when there is no device.
    explicit AudioSystem(Backend backend = Backend::System);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    Backend backend() const { return pBackend; }
    float masterVolume() const { return pMasterVolume; }
    void setMasterVolume(float v);
    // The player's volume of the effects and of the music (0..1), on top of each
    // source's own volume; changes what is playing at once.
    float busVolume(AudioBus bus) const;
    void setBusVolume(AudioBus bus, float v);
    // Holds every playing sound where it is (the window lost the focus, the app
    // went to the background) and lets them go on from there.
    void setPaused(bool paused);
    bool paused() const { return pPaused; }

    // Voices in use (playing or paused).
    int activeVoices() const;
    // Seconds of real time the mixer has seen (its clock for the clip windows).
    double clock() const { return pClock; }

    // Loopback only: mixes `frames` stereo frames now (interleaved L, R), through
    // the master limiter.
    std::vector<float> renderLoopback(int frames);

    // Loopback only: from now on each frame's real time of sound is mixed at the
    // end of the frame and written to a 16-bit stereo WAV file at exactly this
    // path, so the file keeps step with the game's frames. False (logged) when
    // the file cannot be made.
    bool startCapture(const std::string& path);
    // Completes the file; false (logged) when writing it failed at any point.
    // The destructor completes an unfinished one too.
    bool finishCapture();
    bool capturing() const;
    // What played while capturing, one entry per clip name, in order of first start.
    struct CapturedClip {
        std::string name;
        int starts = 0;
        int dropped = 0;           // starts refused by the clip's window
        double firstStart = -1;    // s into the capture
        double audibleSeconds = 0; // playing, unmuted, gain above -40 dB
        float peakGain = 0;        // the source's volume times the master volume
    };
    const std::vector<CapturedClip>& capturedClips() const;
    // Seconds of sound written so far.
    double capturedSeconds() const;

    void endFrame() override;
    int order() const override { return 100; }

    // Registers the clip loader (".wav", ".ogg") with a resource store.
    static void registerLoaders(Resources& resources);

    struct Impl;

private:
    friend class AudioSource;
    int pStart(AudioSource& source);
    void pStop(int voice);
    void pApply(int voice, const AudioSource& source);
    bool pIsPlaying(int voice) const;
    float pTime(int voice) const;
    void pRelease(AudioSource& source);
    void pCaptureFrame(double dt);
    static void pFeed(void* anImpl, uint8_t* aStream, int aBytes);

    Backend pBackend;
    float pMasterVolume = 1;
    float pBusVolume[2] = {1, 1};
    bool pPaused = false;
    double pClock = 0;
    std::unique_ptr<Impl> pImpl;
};

} // namespace engine
