// The game's one audio manager: plays effects ("_SFX") and music ("_MSC") by
// name from "Audio/", each on a fresh source attached to an object, removes
// the source once its clip has played the requested number of times, applies
// the player's sound settings, and fades single sounds or the whole output in
// real time. Lives on "GameAudio" for the whole program.
#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/audio/FadeSoundData.h"

#include <set>
#include <string>
#include <vector>

namespace engine {
class Object;
}

class GlobalAudio : public engine::Behaviour {
    ENGINE_COMPONENT(GlobalAudio)
public:
    enum class FadeMode { NONE = 0, IN = 1, OUT = 2 };
    static constexpr int LIST_CLEAN_TIME = 60; // frames between clean-ups of the source lists

    engine::AudioSource* PlaySFX(const std::string& aSFXName);
    engine::AudioSource* PlaySFX(const std::string& aSFXName, float aVolume);
    engine::AudioSource* PlaySFX(const std::string& aSFXName, float aVolume, int aLoop);
    engine::AudioSource* PlaySFX(const std::string& aSFXName, float aVolume, int aLoop,
                                 engine::Object* anObjectToBindTo);
    engine::AudioSource* PlayMusic(const std::string& aMusicName);
    engine::AudioSource* PlayMusic(const std::string& aMusicName, float aVolume);
    engine::AudioSource* PlayMusic(const std::string& aMusicName, float aVolume, int aLoop);
    engine::AudioSource* PlayMusic(const std::string& aMusicName, float aVolume, int aLoop,
                                   engine::Object* anObjectToBindTo);

    void MuteSFX(bool aMuted);
    void MuteMusic(bool aMuted);
    void SetAllVolumeSounds(float aVolume);
    engine::AudioSource* GetSound(const std::string& aName);
    void StopSound(const std::string& aName);
    void StopAllSounds();
    void FadeSound(const std::string& aName, float aFadeTime);
    void FadeAllSounds(bool aFadeIn, float aFadeTime);

    void update() override;
    void onDestroy() override;

    // Read-only views for the interface and tests.
    FadeMode fadeMode() const { return pFadeMode; }
    size_t sfxSourceCount() const { return pSFXAudioSources.size(); }
    size_t musicSourceCount() const { return pMusicAudioSources.size(); }

private:
    using SourceList = std::vector<engine::Handle<engine::AudioSource>>;

    engine::AudioSource* pPlay(const std::string& aName, float aVolume, int aLoop,
                               engine::Object* anObjectToBindTo, bool aMusic);
    static void pDropDead(SourceList& aList);
    std::set<std::string> pMissing; // clips already reported missing
    float pNow() const;

    SourceList pSFXAudioSources;
    SourceList pMusicAudioSources;
    int pCleanLists = LIST_CLEAN_TIME;
    FadeMode pFadeMode = FadeMode::NONE;
    float pFadeLength = -1;  // s
    float pFadeTimeSet = -1; // real time, s
    std::vector<FadeSoundData> pFadeSounds;
};

// A stand-alone fader of the whole output (the interface fades the sound in
// over a second when a game starts). Removes itself when done.
class FadeAudioScript : public engine::Behaviour {
    ENGINE_COMPONENT(FadeAudioScript)
public:
    void setFade(bool aFadeIn, float aFadeTime);
    void update() override;

private:
    bool pFadeIn = false;
    float pConstFadeTime = 1; // s
    float pFadeTimeCur = 1;   // s
};

// Makes both known to scenes and templates by name.
void RegisterAudioBehaviours();
