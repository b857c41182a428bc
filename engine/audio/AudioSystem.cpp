#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/PeakLimiter.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace engine {

namespace {

struct Voice {
    AudioSource* owner = nullptr;
    std::shared_ptr<AudioClip> clip; // kept while its buffer is attached
    ALuint source = 0;
    int priority = 128;
    uint64_t order = 0;
    std::string family;    // the clip's name without its variant number
    double startTime = -1; // the mixer's clock when it started
    float loudness = 0;    // how loud it started, as heard from the camera
    // The silent back-end keeps time itself (seconds into the clip).
    double position = 0;
    bool simPlaying = false;
    bool heldByPause = false; // paused by the game's pause of all sound
    bool simLoop = false;
    float simPitch = 1;
};

struct Buffer {
    std::weak_ptr<AudioClip> clip;
    ALuint buffer = 0;
};

} // namespace

struct AudioSystem::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool directChannels = false;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    std::vector<Voice> voices;
    std::map<const AudioClip*, Buffer> buffers;
    uint64_t nextOrder = 1;
    PeakLimiter limiter{kLoopbackRate, 2, kCeiling};
    // The system back-end: SDL's sound device pulling the loopback mix.
    bool sdlAudio = false;
    SDL_AudioDeviceID sdlDevice = 0;

    // Capture into a file (loopback).
    WavWriter wav;
    double captureTime = 0;       // real seconds since the capture started
    long long capturedFrames = 0; // stereo frames written
    bool captureFailed = false;
    std::vector<CapturedClip> clips;
    std::map<std::string, size_t> clipIndex;

    CapturedClip& clipEntry(const std::string& name) {
        auto [it, added] = clipIndex.try_emplace(name, clips.size());
        if (added) {
            clips.push_back(CapturedClip{name});
        }
        return clips[it->second];
    }
    double capturedSeconds() const { return static_cast<double>(capturedFrames) / kLoopbackRate; }

    bool hasAl() const { return context != nullptr; }

    ALuint bufferFor(const std::shared_ptr<AudioClip>& clip) {
        auto it = buffers.find(clip.get());
        if (it != buffers.end()) {
            if (it->second.clip.lock() == clip) {
                return it->second.buffer;
            }
            alDeleteBuffers(1, &it->second.buffer);
            buffers.erase(it);
        }
        ALuint b = 0;
        alGetError();
        alGenBuffers(1, &b);
        ALenum format = clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        alBufferData(b, format, clip->samples.data(),
                     static_cast<ALsizei>(clip->samples.size() * sizeof(int16_t)),
                     clip->sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            log::error("audio: cannot make a buffer for clip " + clip->name);
            if (b) {
                alDeleteBuffers(1, &b);
            }
            return 0;
        }
        buffers[clip.get()] = Buffer{clip, b};
        return b;
    }

    // Buffers of clips nobody holds any more.
    void purgeBuffers() {
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.buffer);
                it = buffers.erase(it);
            } else {
                ++it;
            }
        }
    }
};

namespace {

// OpenAL Soft's loopback device: mixes only when asked, so the mix can pass
// through the master bus before anyone hears it.
bool pOpenLoopback(ALCdevice*& aDevice, ALCcontext*& aContext, LPALCRENDERSAMPLESSOFT& aRender,
                   int aRate) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        return false;
    }
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    aRender = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    aDevice = openLoopback ? openLoopback(nullptr) : nullptr;
    if (!aDevice || !aRender) {
        if (aDevice) {
            alcCloseDevice(aDevice);
            aDevice = nullptr;
        }
        return false;
    }
    // Plain float stereo, no HRTF and no limiter of its own: the master bus limits.
    ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                      ALC_STEREO_SOFT,
                      ALC_FORMAT_TYPE_SOFT,
                      ALC_FLOAT_SOFT,
                      ALC_FREQUENCY,
                      aRate,
                      ALC_HRTF_SOFT,
                      ALC_FALSE,
                      ALC_OUTPUT_LIMITER_SOFT,
                      ALC_FALSE,
                      0};
    aContext = alcCreateContext(aDevice, attrs);
    return true;
}

} // namespace

// The sound card's thread asks for the next block: mix it, then limit it.
void AudioSystem::pFeed(void* anImpl, uint8_t* aStream, int aBytes) {
    Impl& im = *static_cast<Impl*>(anImpl);
    const int frames = aBytes / static_cast<int>(2 * sizeof(float));
    auto* out = reinterpret_cast<float*>(aStream);
    im.renderSamples(im.device, out, frames);
    im.limiter.process(out, static_cast<size_t>(frames));
}

AudioSystem::AudioSystem(Backend backend) : pBackend(backend), pImpl(std::make_unique<Impl>()) {
    Impl& im = *pImpl;
    if (backend == Backend::System) {
        // The sound card pulls float stereo through SDL; OpenAL mixes each block
        // on request, and the master limiter runs on it before it goes out.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            im.sdlAudio = true;
            SDL_AudioSpec want{}, have{};
            want.freq = kLoopbackRate;
            want.format = AUDIO_F32SYS;
            want.channels = 2;
            want.samples = 512; // about 12 ms a block
            want.callback = [](void* user, Uint8* stream, int len) { pFeed(user, stream, len); };
            want.userdata = &im;
            im.sdlDevice =
                SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
            if (im.sdlDevice != 0) {
                im.limiter = PeakLimiter(have.freq, 2, kCeiling);
                if (!pOpenLoopback(im.device, im.context, im.renderSamples, have.freq)) {
                    SDL_CloseAudioDevice(im.sdlDevice);
                    im.sdlDevice = 0;
                }
            }
        }
        if (!im.device) {
            // No SDL sound device: OpenAL's own, with its own output limiter.
            im.device = alcOpenDevice(nullptr);
            if (im.device) {
                ALCint attrs[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
                im.context = alcCreateContext(im.device, attrs);
                log::info("audio: SDL has no sound device, playing through OpenAL's");
            }
        }
        if (!im.device) {
            log::warning("audio: no sound device, the game runs silent");
            pBackend = Backend::None;
        }
    } else if (backend == Backend::Loopback) {
        if (!pOpenLoopback(im.device, im.context, im.renderSamples, kLoopbackRate)) {
            throw std::runtime_error("audio: cannot open the loopback device");
        }
    }
    if (im.device && !im.context) {
        log::warning("audio: cannot create a sound context, the game runs silent");
        if (im.sdlDevice != 0) {
            SDL_CloseAudioDevice(im.sdlDevice);
            im.sdlDevice = 0;
        }
        alcCloseDevice(im.device);
        im.device = nullptr;
        if (pBackend == Backend::Loopback) {
            throw std::runtime_error("audio: cannot create the loopback context");
        }
        pBackend = Backend::None;
    }
    if (im.context) {
        alcMakeContextCurrent(im.context);
        im.directChannels = alIsExtensionPresent("AL_SOFT_direct_channels");
        // 2D sound: no distance model at all.
        alDistanceModel(AL_NONE);
        alListenerf(AL_GAIN, 1.0f);
    }
    if (im.sdlDevice != 0) {
        SDL_PauseAudioDevice(im.sdlDevice, 0);
    }
}

AudioSystem::~AudioSystem() {
    Impl& im = *pImpl;
    if (im.wav.isOpen()) {
        finishCapture();
    }
    // The sound card's thread stops before the mixer it calls goes away.
    if (im.sdlDevice != 0) {
        SDL_CloseAudioDevice(im.sdlDevice);
        im.sdlDevice = 0;
    }
    for (Voice& v : im.voices) {
        if (v.owner) {
            v.owner->pVoice = -1;
        }
        if (im.hasAl() && v.source) {
            alSourceStop(v.source);
            alDeleteSources(1, &v.source);
        }
    }
    if (im.hasAl()) {
        for (auto& [clip, b] : im.buffers) {
            alDeleteBuffers(1, &b.buffer);
        }
        if (alcGetCurrentContext() == im.context) {
            alcMakeContextCurrent(nullptr);
        }
        alcDestroyContext(im.context);
    }
    if (im.device) {
        alcCloseDevice(im.device);
    }
    if (im.sdlAudio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioSystem::setMasterVolume(float v) {
    pMasterVolume = std::clamp(v, 0.0f, 1.0f);
    if (pImpl->hasAl()) {
        alListenerf(AL_GAIN, pMasterVolume);
    }
}

float AudioSystem::busVolume(AudioBus bus) const {
    return pBusVolume[bus == AudioBus::Music ? 1 : 0];
}

void AudioSystem::setBusVolume(AudioBus bus, float v) {
    pBusVolume[bus == AudioBus::Music ? 1 : 0] = std::clamp(v, 0.0f, 1.0f);
    for (int i = 0; i < static_cast<int>(pImpl->voices.size()); ++i) {
        if (const AudioSource* owner = pImpl->voices[i].owner; owner && owner->bus() == bus) {
            pApply(i, *owner);
        }
    }
}

void AudioSystem::setPaused(bool paused) {
    if (paused == pPaused) {
        return;
    }
    pPaused = paused;
    Impl& im = *pImpl;
    if (!im.hasAl()) {
        return; // the silent mixer's clock stops in endFrame
    }
    for (Voice& v : im.voices) {
        if (!v.owner) {
            continue;
        }
        ALint state = AL_STOPPED;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        if (paused && state == AL_PLAYING) {
            alSourcePause(v.source);
            v.heldByPause = true;
        } else if (!paused && v.heldByPause) {
            if (state == AL_PAUSED) {
                alSourcePlay(v.source);
            }
            v.heldByPause = false;
        }
    }
}

int AudioSystem::activeVoices() const {
    int n = 0;
    for (int i = 0; i < static_cast<int>(pImpl->voices.size()); ++i) {
        if (pImpl->voices[i].owner && pIsPlaying(i)) {
            ++n;
        }
    }
    return n;
}

bool AudioSystem::pIsPlaying(int voice) const {
    const Voice& v = pImpl->voices[voice];
    if (!pImpl->hasAl()) {
        return v.simPlaying;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

float AudioSystem::pTime(int voice) const {
    const Voice& v = pImpl->voices[voice];
    if (!pImpl->hasAl()) {
        return static_cast<float>(v.position);
    }
    ALfloat t = 0;
    alGetSourcef(v.source, AL_SEC_OFFSET, &t);
    return t;
}

namespace {

// How loud a start is as heard from the camera: sources are 2D, so distance
// changes nothing in the mix, but of two equal blasts the nearer matters more.
float pLoudness(const AudioSource& source) {
    if (source.mute()) {
        return 0;
    }
    float loudness = source.volume();
    if (Camera* camera = Camera::main()) {
        const float d = length(source.object().transform().position() -
                               camera->object().transform().position());
        // Within 20 m (the distance the game's sounds play at full volume) all
        // count alike; callers often set the source's own minimum distance after
        // it has started.
        const float near = std::max(source.minDistance(), 20.0f);
        if (d > near) {
            loudness *= near / d;
        }
    }
    return loudness;
}

} // namespace

int AudioSystem::pStart(AudioSource& source) {
    Impl& im = *pImpl;
    const float loudness = pLoudness(source);
    int chosen = -1;
    if (source.clip && !source.loop()) {
        // A one-shot starts only a few copies per window, its numbered variants
        // counted with it: a louder start replaces the quietest of them, a
        // quieter one is dropped.
        const std::string family = clipFamilyOf(source.clip->name);
        int recent = 0, quietest = -1, copies = 0, oldest = -1;
        for (int i = 0; i < static_cast<int>(im.voices.size()); ++i) {
            const Voice& v = im.voices[i];
            if (!v.owner || !v.clip || v.family != family || !pIsPlaying(i)) {
                continue;
            }
            ++copies;
            if (oldest < 0 || v.order < im.voices[oldest].order) {
                oldest = i;
            }
            if (v.startTime > pClock - kClipWindow) {
                ++recent;
                if (quietest < 0 || v.loudness < im.voices[quietest].loudness) {
                    quietest = i;
                }
            }
        }
        if (recent >= kStartsPerClipWindow) {
            // Only a clearly louder start takes a copy's place, so a chain does
            // not churn through copies that are cut as soon as they start.
            if (loudness <= im.voices[quietest].loudness * 1.5f) {
                if (im.wav.isOpen()) {
                    im.clipEntry(source.clip->name).dropped += 1;
                }
                return -1;
            }
            chosen = quietest;
        } else if (copies >= kMaxVoicesPerClip) {
            // One clip never takes more than its share of the voices: a chain of
            // blasts replaces its own oldest copy instead of drowning every other sound.
            chosen = oldest;
        }
    }
    // A free voice: never used, or its sound has ended.
    for (int i = 0; chosen < 0 && i < static_cast<int>(im.voices.size()); ++i) {
        if (!im.voices[i].owner || !pIsPlaying(i)) {
            chosen = i;
        }
    }
    if (chosen < 0 && static_cast<int>(im.voices.size()) < kMaxVoices) {
        Voice v;
        if (im.hasAl()) {
            alGetError();
            alGenSources(1, &v.source);
            if (alGetError() != AL_NO_ERROR) {
                v.source = 0;
            }
        }
        if (!im.hasAl() || v.source) {
            im.voices.push_back(std::move(v));
            chosen = static_cast<int>(im.voices.size()) - 1;
        }
    }
    if (chosen < 0) {
        // All voices busy: take the one of lowest priority (oldest first among equals),
        // unless every playing sound matters more than this one.
        for (int i = 0; i < static_cast<int>(im.voices.size()); ++i) {
            const Voice& v = im.voices[i];
            if (chosen < 0 || v.priority > im.voices[chosen].priority ||
                (v.priority == im.voices[chosen].priority && v.order < im.voices[chosen].order)) {
                chosen = i;
            }
        }
        if (chosen < 0 || im.voices[chosen].priority < source.priority()) {
            return -1;
        }
    }
    Voice& v = im.voices[chosen];
    if (v.owner && v.owner != &source) {
        v.owner->pVoice = -1;
    }
    if (im.hasAl()) {
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
    }
    v.owner = &source;
    v.clip = source.clip;
    v.family = v.clip ? clipFamilyOf(v.clip->name) : std::string();
    v.priority = source.priority();
    v.order = im.nextOrder++;
    v.startTime = pClock;
    v.loudness = loudness;
    v.position = 0;
    v.simPlaying = true;
    v.heldByPause = false;
    pApply(chosen, source);
    if (im.hasAl()) {
        ALuint buffer = im.bufferFor(v.clip);
        if (!buffer) {
            v.owner = nullptr;
            v.clip.reset();
            return -1;
        }
        alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(v.source, AL_POSITION, 0, 0, 0);
        alSourcef(v.source, AL_ROLLOFF_FACTOR, 0);
        if (im.directChannels) {
            alSourcei(v.source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        }
        alSourcePlay(v.source);
        if (pPaused) {
            // Started while everything is held: it waits with the rest.
            alSourcePause(v.source);
            v.heldByPause = true;
        }
    }
    if (im.wav.isOpen() && v.clip) {
        CapturedClip& entry = im.clipEntry(v.clip->name);
        entry.starts += 1;
        if (entry.firstStart < 0) {
            entry.firstStart = im.capturedSeconds();
        }
        char line[200];
        std::snprintf(line, sizeof line, "audio-out: %.3f s %s gain %.2f pitch %.2f heard %.2f%s%s",
                      im.capturedSeconds(), v.clip->name.c_str(), source.volume(), source.pitch(),
                      v.loudness, source.loop() ? " loop" : "", source.mute() ? " muted" : "");
        log::info(line);
    }
    return chosen;
}

void AudioSystem::pApply(int voice, const AudioSource& source) {
    Voice& v = pImpl->voices[voice];
    v.priority = source.priority();
    v.simLoop = source.loop();
    v.simPitch = source.pitch();
    if (!pImpl->hasAl()) {
        return;
    }
    float gain = source.mute() ? 0.0f : source.volume() * busVolume(source.bus());
    alSourcef(v.source, AL_GAIN, gain);
    alSourcef(v.source, AL_PITCH, source.pitch());
    alSourcei(v.source, AL_LOOPING, source.loop() ? AL_TRUE : AL_FALSE);
}

void AudioSystem::pStop(int voice) {
    Voice& v = pImpl->voices[voice];
    if (pImpl->hasAl()) {
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
    }
    v.simPlaying = false;
    v.owner = nullptr;
    v.clip.reset();
}

void AudioSystem::pRelease(AudioSource& source) {
    if (source.pVoice >= 0 && source.pVoice < static_cast<int>(pImpl->voices.size()) &&
        pImpl->voices[source.pVoice].owner == &source) {
        pStop(source.pVoice);
    }
    source.pVoice = -1;
}

void AudioSystem::endFrame() {
    Impl& im = *pImpl;
    double dt = Runtime::exists() ? Runtime::current().time().realDeltaTime : 0.0;
    pClock += dt;
    if (im.wav.isOpen()) {
        pCaptureFrame(dt);
    }
    for (int i = 0; i < static_cast<int>(im.voices.size()); ++i) {
        Voice& v = im.voices[i];
        if (!v.owner) {
            continue;
        }
        if (!im.hasAl() && v.simPlaying && v.clip && !pPaused) {
            // Real time: slow motion and pause do not touch sound.
            v.position += dt * v.simPitch;
            double len = v.clip->length();
            if (v.position >= len) {
                if (v.simLoop && len > 0) {
                    v.position = std::fmod(v.position, len);
                } else {
                    v.simPlaying = false;
                }
            }
        }
        if (!pIsPlaying(i)) {
            // Ended by itself: free the voice and let go of the clip.
            v.owner->pVoice = -1;
            pStop(i);
        }
    }
    if (im.hasAl()) {
        im.purgeBuffers();
    }
}

std::vector<float> AudioSystem::renderLoopback(int frames) {
    if (pBackend != Backend::Loopback) {
        throw std::logic_error("audio: renderLoopback needs the loopback back-end");
    }
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    alcMakeContextCurrent(pImpl->context);
    pImpl->renderSamples(pImpl->device, out.data(), frames);
    pImpl->limiter.process(out.data(), static_cast<size_t>(frames));
    return out;
}

bool AudioSystem::startCapture(const std::string& path) {
    Impl& im = *pImpl;
    if (pBackend != Backend::Loopback) {
        log::error("audio: sound goes to a file only with the loopback back-end");
        return false;
    }
    if (im.wav.isOpen()) {
        finishCapture();
    }
    if (!im.wav.open(path, kLoopbackRate, 2)) {
        log::error("audio: cannot write the sound to " + path);
        return false;
    }
    im.captureTime = 0;
    im.capturedFrames = 0;
    im.captureFailed = false;
    im.clips.clear();
    im.clipIndex.clear();
    return true;
}

bool AudioSystem::capturing() const {
    return pImpl->wav.isOpen();
}

const std::vector<AudioSystem::CapturedClip>& AudioSystem::capturedClips() const {
    return pImpl->clips;
}

double AudioSystem::capturedSeconds() const {
    return pImpl->capturedSeconds();
}

void AudioSystem::pCaptureFrame(double dt) {
    Impl& im = *pImpl;
    // Whole frames from the running total, so fractions of a frame do not drift.
    im.captureTime += dt;
    const long long due = std::llround(im.captureTime * kLoopbackRate);
    const int frames = static_cast<int>(due - im.capturedFrames);
    if (frames <= 0) {
        return;
    }
    // Before the mix moves on: which clips are heard over this stretch.
    for (int i = 0; i < static_cast<int>(im.voices.size()); ++i) {
        const Voice& v = im.voices[i];
        if (!v.owner || !v.clip || !pIsPlaying(i)) {
            continue;
        }
        const float gain =
            v.owner->mute() ? 0.0f : v.owner->volume() * busVolume(v.owner->bus()) * pMasterVolume;
        CapturedClip& entry = im.clipEntry(v.clip->name);
        entry.peakGain = std::max(entry.peakGain, gain);
        if (gain > 0.01f) {
            entry.audibleSeconds += static_cast<double>(frames) / kLoopbackRate;
        }
    }
    const std::vector<float> mix = renderLoopback(frames);
    im.capturedFrames = due;
    if (!im.wav.write(mix.data(), mix.size())) {
        log::error("audio: writing the sound to " + im.wav.path() + " failed; capture stopped");
        im.captureFailed = true;
        im.wav.close();
    }
}

bool AudioSystem::finishCapture() {
    Impl& im = *pImpl;
    if (!im.wav.isOpen()) {
        return !im.captureFailed;
    }
    const std::string path = im.wav.path();
    if (!im.wav.close()) {
        log::error("audio: writing the sound to " + path + " failed");
        im.captureFailed = true;
        return false;
    }
    char line[200];
    std::snprintf(line, sizeof line, "audio-out: %.3f s of sound written to ",
                  im.capturedSeconds());
    log::info(line + path);
    for (const CapturedClip& c : im.clips) {
        std::snprintf(line, sizeof line,
                      "audio-out: clip %s started %d times (%d dropped), first at %.3f s, "
                      "audible %.3f s, peak gain %.2f",
                      c.name.c_str(), c.starts, c.dropped, c.firstStart, c.audibleSeconds,
                      c.peakGain);
        log::info(line);
    }
    return true;
}

void AudioSystem::registerLoaders(Resources& resources) {
    resources.registerLoader<AudioClip>({".wav", ".ogg"},
                                        [](const std::string& file, const std::string& name) {
                                            try {
                                                return AudioClip::loadFile(file, clipNameOf(name));
                                            } catch (const std::exception& e) {
                                                log::error(std::string("audio: ") + e.what());
                                                return std::shared_ptr<AudioClip>();
                                            }
                                        });
}

} // namespace engine
