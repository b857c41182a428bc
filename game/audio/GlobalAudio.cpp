/*
 * Plays named clips on fresh sources and keeps a handle to each in one of two lists, effects or
 * music, which muting, volume changes, lookup and stopping walk. The play overloads fill in
 * defaults and end in pPlay. The fade calls just record a start; update turns the elapsed real
 * time into volumes frame by frame. A handle goes empty when its source is destroyed, so the lists
 * are purged before handles are dereferenced untested. A separate behaviour fades the whole output
 * in game time and then destroys itself.
 */
#include "game/audio/GlobalAudio.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/core/Scripts.h"

#include <algorithm>

using engine::AudioSource;

namespace {
constexpr float kDefaultSFXVolume = 0.6f;
constexpr float kDefaultMusicVolume = 1.0f;
constexpr int kSFXPriority = 10;
constexpr int kMusicPriority = 1;
} // namespace

// FadeSoundData stamps its start from this same clock. Being real time, it keeps fades from
// stretching in slow motion.
float GlobalAudio::pNow() const {
    return static_cast<float>(runtime().time().realTime);
}

// An empty handle is normal here: the timed destroy in pPlay ends sources without telling the
// lists.
void GlobalAudio::pDropDead(SourceList& aList) {
    std::erase_if(aList, [](const engine::Handle<AudioSource>& h) { return !h; });
}

AudioSource* GlobalAudio::PlaySFX(const std::string& aSFXName) {
    return PlaySFX(aSFXName, kDefaultSFXVolume, 0, nullptr);
}
AudioSource* GlobalAudio::PlaySFX(const std::string& aSFXName, float aVolume) {
    return PlaySFX(aSFXName, aVolume, 0, nullptr);
}
AudioSource* GlobalAudio::PlaySFX(const std::string& aSFXName, float aVolume, int aLoop) {
    return PlaySFX(aSFXName, aVolume, aLoop, nullptr);
}
AudioSource* GlobalAudio::PlaySFX(const std::string& aSFXName, float aVolume, int aLoop,
                                  engine::Object* anObjectToBindTo) {
    return pPlay(aSFXName, aVolume, aLoop, anObjectToBindTo, false);
}

AudioSource* GlobalAudio::PlayMusic(const std::string& aMusicName) {
    return PlayMusic(aMusicName, kDefaultMusicVolume, 0, nullptr);
}
AudioSource* GlobalAudio::PlayMusic(const std::string& aMusicName, float aVolume) {
    return PlayMusic(aMusicName, aVolume, 0, nullptr);
}
AudioSource* GlobalAudio::PlayMusic(const std::string& aMusicName, float aVolume, int aLoop) {
    return PlayMusic(aMusicName, aVolume, aLoop, nullptr);
}
AudioSource* GlobalAudio::PlayMusic(const std::string& aMusicName, float aVolume, int aLoop,
                                    engine::Object* anObjectToBindTo) {
    return pPlay(aMusicName, aVolume, aLoop, anObjectToBindTo, true);
}

// aLoop counts the extra repeats: 0 plays once, 2 plays three times, and a negative value repeats
// until the source is stopped.
AudioSource* GlobalAudio::pPlay(const std::string& aName, float aVolume, int aLoop,
                                engine::Object* anObjectToBindTo, bool aMusic) {
    engine::Object* target = anObjectToBindTo ? anObjectToBindTo : &object();
    auto clip = runtime().resources().load<engine::AudioClip>("Audio/" + aName);
    if (!clip) {
        // A sound or a music the game can do without: logged once, and the
        // caller goes on without a source (every caller checks for none).
        if (pMissing.insert(aName).second) {
            engine::log::warning(
                (aMusic ? "Music not found: Audio/" : "SFX sound not found: Audio/") + aName +
                "; the game goes on without it");
        }
        return nullptr;
    }
    auto* source = target->add<AudioSource>();
    source->setPriority(aMusic ? kMusicPriority : kSFXPriority);
    source->setBus(aMusic ? engine::AudioBus::Music : engine::AudioBus::Effects);
    source->clip = clip;
    source->setVolume(aVolume);
    // A source that starts muted still plays, so MuteSFX or MuteMusic can make it heard later,
    // part way through its clip.
    bool on = aMusic ? Data::music : Data::sfx;
    source->setMute(!on || Data::muteAllSound);
    // Looping has no count of its own, so the timed destroy below ends it. A 3 s clip with aLoop 2
    // is removed after 3 * (2 + 1) = 9 s; a negative aLoop sets no timer.
    if (aLoop != 0) {
        source->setLoop(true);
    }
    if (aLoop >= 0) {
        // Game time: slow motion keeps a repeated sound for longer than it plays.
        runtime().destroy(source, clip->length() * static_cast<float>(aLoop + 1));
    }
    source->play();
    (aMusic ? pMusicAudioSources : pSFXAudioSources).push_back(engine::Handle<AudioSource>(source));
    return source;
}

// Reaches just the sources that exist now. Later ones take their mute from the settings in Data,
// so a lasting change has to be made there too.
void GlobalAudio::MuteSFX(bool aMuted) {
    pDropDead(pSFXAudioSources);
    for (auto& h : pSFXAudioSources) {
        h->setMute(aMuted);
    }
}

void GlobalAudio::MuteMusic(bool aMuted) {
    pDropDead(pMusicAudioSources);
    for (auto& h : pMusicAudioSources) {
        h->setMute(aMuted);
    }
}

void GlobalAudio::SetAllVolumeSounds(float aVolume) {
    pDropDead(pSFXAudioSources);
    pDropDead(pMusicAudioSources);
    for (SourceList* list : {&pSFXAudioSources, &pMusicAudioSources}) {
        for (auto& h : *list) {
            h->setVolume(aVolume);
        }
    }
}

// Effects are searched before music, each list from its newest entry back, so of two effects with
// the same clip the later one is returned. Null means that no live source plays it.
AudioSource* GlobalAudio::GetSound(const std::string& aName) {
    pDropDead(pSFXAudioSources);
    pDropDead(pMusicAudioSources);
    for (SourceList* list : {&pSFXAudioSources, &pMusicAudioSources}) {
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            AudioSource* s = it->get();
            if (s->clip && s->clip->name == aName) {
                return s;
            }
        }
    }
    return nullptr;
}

// Stops the one source GetSound picks; older sources of the same clip play on.
void GlobalAudio::StopSound(const std::string& aName) {
    AudioSource* found = GetSound(aName);
    if (!found) {
        return;
    }
    // The handle leaves its list now rather than at the next purge, so a second call with the same
    // name moves on to the next older source.
    for (SourceList* list : {&pSFXAudioSources, &pMusicAudioSources}) {
        auto it = std::find_if(list->begin(), list->end(),
                               [&](const engine::Handle<AudioSource>& h) { return h == found; });
        if (it != list->end()) {
            list->erase(it);
            break;
        }
    }
    found->stop();
    runtime().destroy(found);
}

// Tests each handle itself instead of purging, as the lists are emptied anyway. Single fades of
// these sources are dropped by update once their handles are empty.
void GlobalAudio::StopAllSounds() {
    for (SourceList* list : {&pSFXAudioSources, &pMusicAudioSources}) {
        for (auto& h : *list) {
            if (AudioSource* s = h.get()) {
                s->stop();
                runtime().destroy(s);
            }
        }
        list->clear();
    }
}

// Always a fade-out, ending in StopSound. An unknown name does nothing; a time of zero stops the
// sound at the next update.
void GlobalAudio::FadeSound(const std::string& aName, float aFadeTime) {
    if (AudioSource* s = GetSound(aName)) {
        pFadeSounds.emplace_back(s, aFadeTime, false);
    }
}

// Replaces a fade of the output that is still running and starts counting afresh.
void GlobalAudio::FadeAllSounds(bool aFadeIn, float aFadeTime) {
    pFadeMode = aFadeIn ? FadeMode::IN : FadeMode::OUT;
    pFadeLength = aFadeTime;
    pFadeTimeSet = pNow();
}

void GlobalAudio::update() {
    // 1. The mute key.
    if (auto* input = runtime().subsystem<engine::InputSystem>(); input && input->keyUp("m")) {
        Data::muteAllSound = !Data::muteAllSound;
        // A kind the player has switched off is skipped, so lifting the general mute does not
        // bring it back.
        if (Data::sfx) {
            MuteSFX(Data::muteAllSound);
        }
        if (Data::music) {
            MuteMusic(Data::muteAllSound);
        }
    }

    float now = pNow();
    // 2. The whole output.
    if (pFadeMode != FadeMode::NONE) {
        // Half a second into a 2 s fade p is 0.25: the output stands at 0.25 fading in and at 0.75
        // fading out. A length of zero or less gives 1 and ends the fade at once.
        float p = pFadeLength > 0 ? (now - pFadeTimeSet) / pFadeLength : 1.0f;
        if (pFadeMode == FadeMode::IN) {
            if (p < 1) {
                engine::AudioListener::setVolume(p);
            } else {
                engine::AudioListener::setVolume(1);
                pFadeMode = FadeMode::NONE;
            }
        } else {
            if (p < 1) {
                engine::AudioListener::setVolume(1 - p);
            } else {
                // The sources go silent before the listener returns to full volume. Old sounds
                // stay unheard, while sounds started after the fade-out play normally.
                SetAllVolumeSounds(0);
                engine::AudioListener::setVolume(1);
                pFadeMode = FadeMode::NONE;
            }
        }
    }

    // 3. Single sounds, newest first.
    for (size_t i = pFadeSounds.size(); i-- > 0;) {
        FadeSoundData& f = pFadeSounds[i];
        AudioSource* s = f.audioSource.get();
        if (!s) {
            // Counting down makes this erase harmless to the loop: it shifts just the entries
            // already handled.
            pFadeSounds.erase(pFadeSounds.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        float p = f.fadeLength > 0 ? (now - f.fadeTimeSet) / f.fadeLength : 1.0f;
        if (f.fadeIn) {
            if (p < 1) {
                s->setVolume(p * f.originalVolume);
            } else {
                s->setVolume(f.originalVolume);
                pFadeSounds.erase(pFadeSounds.begin() + static_cast<std::ptrdiff_t>(i));
            }
        } else {
            if (p < 1) {
                // Scaled from the volume at the start of the fade, not the present one, which
                // would compound. From 0.6, a quarter of the way through, this gives 0.75 * 0.6 =
                // 0.45.
                s->setVolume((1 - p) * f.originalVolume);
            } else {
                std::string name = s->clip ? s->clip->name : std::string();
                pFadeSounds.erase(pFadeSounds.begin() + static_cast<std::ptrdiff_t>(i));
                StopSound(name);
            }
        }
    }

    // 4. The lists, every LIST_CLEAN_TIME frames.
    if (--pCleanLists <= 0) {
        // Playing a sound does not purge, so without this the lists would keep the empty handles
        // of finished clips until some other call cleared them.
        pCleanLists = LIST_CLEAN_TIME;
        pDropDead(pSFXAudioSources);
        pDropDead(pMusicAudioSources);
    }
}

void FadeAudioScript::setFade(bool aFadeIn, float aFadeTime) {
    pFadeIn = aFadeIn;
    pConstFadeTime = aFadeTime;
    pFadeTimeCur = aFadeTime;
}

void FadeAudioScript::update() {
    pFadeTimeCur -= runtime().deltaTime();
    if (pFadeTimeCur < 0) {
        runtime().destroy(this);
        return;
    }
    // With music switched off the countdown still runs to its end, but the output volume is left
    // alone.
    if (Data::music) {
        float v = pConstFadeTime > 0 ? pFadeTimeCur / pConstFadeTime : 0.0f;
        engine::AudioListener::setVolume(pFadeIn ? 1 - v : v);
    }
}

void RegisterAudioBehaviours() {
    auto& r = engine::Registry::instance();
    r.add<GlobalAudio>("GlobalAudio");
    r.add<FadeAudioScript>("FadeAudioScript");
}

// The comparison keeps another manager registered if it has already taken this one's place.
void GlobalAudio::onDestroy() {
    // The registry must never point at a manager that is gone.
    if (Scripts::audioManager == this) {
        Scripts::audioManager = nullptr;
    }
}
