// The game's audio manager: defaults, repeat counts, the player's sound
// settings, stopping by name, the mute key and fades in real time.
#include "game/audio/GlobalAudio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"

#include <gtest/gtest.h>

using engine::AudioListener;
using engine::AudioSource;

namespace {

// At 1000 Hz with one channel the sample count is the length in milliseconds: 1.5 s gives 1500
// zero samples. The tests measure when sources end and what volume they carry, so the samples
// themselves can be silent.
std::shared_ptr<engine::AudioClip> silence(const std::string& name, float seconds) {
    return engine::AudioClip::fromSamples(
        name, 1000, 1, std::vector<int16_t>(static_cast<size_t>(seconds * 1000), 0));
}

// The sound switches in Data are static and outlive a test, so they are set on the way in and put
// back on the way out; a test may change them freely. The audio system runs on Backend::None, so
// time passes through the frames the test runs.
struct GlobalAudioFixture : ::testing::Test {
    // Has to stay above input and audio: members are initialised in declaration order, and both of
    // those call rt.addSubsystem.
    engine::Runtime rt;
    engine::InputSystem* input = rt.addSubsystem<engine::InputSystem>();
    engine::AudioSystem* audio =
        rt.addSubsystem<engine::AudioSystem>(engine::AudioSystem::Backend::None);
    engine::Object* gameAudio = nullptr;
    GlobalAudio* manager = nullptr;

    void SetUp() override {
        Data::sfx = true;
        Data::music = true;
        Data::muteAllSound = false;
        rt.resources().add<engine::AudioClip>("Audio/Crash1_SFX", silence("Crash1_SFX", 1.5f));
        rt.resources().add<engine::AudioClip>("Audio/InGame_MSC", silence("InGame_MSC", 30));
        rt.resources().add<engine::AudioClip>("Audio/TrafficSounds/Horn1", silence("Horn1", 0.5f));
        gameAudio = rt.createObject("GameAudio");
        gameAudio->add<AudioListener>();
        manager = gameAudio->add<GlobalAudio>();
        rt.runFrames(1);
    }
    void TearDown() override {
        Data::sfx = true;
        Data::music = true;
        Data::muteAllSound = false;
    }
    // Turns seconds into whole frames at 90 a second, rounded to the nearest: 0.25 s is 22.5
    // frames and runs 23. Checks close to a deadline therefore need a margin of more than one
    // frame.
    void seconds(double s) { rt.runFrames(static_cast<int>(s * 90 + 0.5)); }
};

} // namespace

TEST_F(GlobalAudioFixture, PlaysWithTheDefaultsAndFailsOnMissingClips) {
    // Only the name is passed, so the volume, priority and single play checked below are the
    // defaults of PlaySFX.
    AudioSource* sfx = manager->PlaySFX("Crash1_SFX");
    EXPECT_FLOAT_EQ(sfx->volume(), 0.6f);
    EXPECT_EQ(sfx->priority(), 10);
    EXPECT_FALSE(sfx->loop());
    EXPECT_FALSE(sfx->mute());
    EXPECT_TRUE(sfx->isPlaying());
    EXPECT_EQ(&sfx->object(), gameAudio);
    EXPECT_FLOAT_EQ(manager->PlaySFX("Crash1_SFX", 0.2f)->volume(), 0.2f);
    engine::Object* car = rt.createObject("Car");
    // The last argument picks the object that carries the source; without it the source lands on
    // the manager's own object. The name is a path below Audio/, while the clip keeps its short
    // name.
    AudioSource* horn = manager->PlaySFX("TrafficSounds/Horn1", 0.5f, 0, car);
    EXPECT_EQ(&horn->object(), car);
    EXPECT_EQ(horn->clip->name, "Horn1");
    AudioSource* music = manager->PlayMusic("InGame_MSC");
    EXPECT_FLOAT_EQ(music->volume(), 1.0f);
    EXPECT_EQ(music->priority(), 1);
    // Two crashes and the horn. Music is counted apart from the effects, whichever object carries
    // them.
    EXPECT_EQ(manager->sfxSourceCount(), 3u);
    EXPECT_EQ(manager->musicSourceCount(), 1u);

    // A missing clip is logged once and plays nothing: the game goes on without it.
    engine::log::Capture log;
    EXPECT_EQ(manager->PlaySFX("Nope_SFX"), nullptr);
    EXPECT_EQ(manager->PlaySFX("Nope_SFX"), nullptr);
    EXPECT_EQ(manager->PlayMusic("Nope_MSC"), nullptr);
    EXPECT_TRUE(log.contains(engine::log::Level::Warning, "SFX sound not found: Audio/Nope_SFX"));
    EXPECT_TRUE(log.contains(engine::log::Level::Warning, "Music not found: Audio/Nope_MSC"));
    // Three calls failed but only two names were missing, so the repeated one adds no warning.
    EXPECT_EQ(log.count(engine::log::Level::Warning), 2);
    // Two crashes and one music source; the horn sits on the car and is not among them.
    EXPECT_EQ(gameAudio->getAll<AudioSource>().size(), 3u); // no source for the failures
}

TEST_F(GlobalAudioFixture, RepeatCountsDecideWhenTheSourceGoes) {
    // The third argument counts repeats after the first play: 0 plays once, 2 plays three times
    // and -1 goes on until it is stopped.
    AudioSource* once = manager->PlaySFX("Crash1_SFX", 0.6f, 0);
    AudioSource* thrice = manager->PlaySFX("Crash1_SFX", 0.6f, 2);
    AudioSource* forever = manager->PlaySFX("Crash1_SFX", 0.6f, -1);
    // Handles, because the manager destroys finished sources: a handle then turns false, where a
    // raw pointer would dangle.
    engine::Handle<AudioSource> hOnce(once), hThrice(thrice), hForever(forever);
    EXPECT_FALSE(once->loop());
    EXPECT_TRUE(thrice->loop());
    EXPECT_TRUE(forever->loop());
    // Just short of the clip's 1.5 s; the next 0.1 s carries it over the end.
    seconds(1.45);
    EXPECT_TRUE(hOnce);
    seconds(0.1);
    EXPECT_FALSE(hOnce);
    seconds(2.8); // 4.35 s
    EXPECT_TRUE(hThrice);
    EXPECT_TRUE(hThrice->isPlaying()); // its third play
    seconds(0.2);
    EXPECT_FALSE(hThrice); // gone after 3 x 1.5 s
    seconds(20);
    EXPECT_TRUE(hForever);
    // Stopping ends the sound, but the source is removed only as a frame runs, hence the frame
    // before the handle is checked.
    manager->StopSound("Crash1_SFX");
    rt.runFrames(1);
    EXPECT_FALSE(hForever);
}

TEST_F(GlobalAudioFixture, SettingsMuteNewSourcesThatStillExist) {
    Data::sfx = false;
    AudioSource* s = manager->PlaySFX("Crash1_SFX");
    // A muted source is still created and registered, so callers get a usable pointer and can find
    // it by name.
    EXPECT_TRUE(s->mute());
    EXPECT_EQ(manager->GetSound("Crash1_SFX"), s);
    // The effects switch leaves music alone; muteAllSound reaches it.
    EXPECT_FALSE(manager->PlayMusic("InGame_MSC")->mute());
    Data::muteAllSound = true;
    EXPECT_TRUE(manager->PlayMusic("InGame_MSC")->mute());
    EXPECT_EQ(manager->GetSound("Nothing_SFX"), nullptr);
    manager->StopSound("Nothing_SFX"); // nothing to do
    manager->FadeSound("Nothing_SFX", 1);
}

TEST_F(GlobalAudioFixture, StopSoundTakesTheNewestOnly) {
    AudioSource* first = manager->PlaySFX("Crash1_SFX", 0.6f, -1);
    AudioSource* second = manager->PlaySFX("Crash1_SFX", 0.6f, -1);
    engine::Handle<AudioSource> h1(first), h2(second);
    // With two sources of one name, lookup and stop both take the later one; once that is gone the
    // earlier one is found again.
    EXPECT_EQ(manager->GetSound("Crash1_SFX"), second);
    manager->StopSound("Crash1_SFX");
    EXPECT_FALSE(second->isPlaying());
    rt.runFrames(1);
    EXPECT_TRUE(h1);
    EXPECT_FALSE(h2);
    EXPECT_EQ(manager->GetSound("Crash1_SFX"), first);
    manager->PlayMusic("InGame_MSC", 1, -1);
    // Clears effects and music together, looping ones included.
    manager->StopAllSounds();
    rt.runFrames(1);
    EXPECT_FALSE(h1);
    EXPECT_EQ(manager->GetSound("InGame_MSC"), nullptr);
    EXPECT_EQ(manager->sfxSourceCount() + manager->musicSourceCount(), 0u);
}

TEST_F(GlobalAudioFixture, MuteKeyTogglesAndTwiceRestores) {
    AudioSource* sfx = manager->PlaySFX("Crash1_SFX", 0.6f, -1);
    AudioSource* music = manager->PlayMusic("InGame_MSC", 1, -1);
    input->pressKey("m");
    rt.runFrames(1);
    EXPECT_FALSE(sfx->mute()); // on release, not on press
    input->releaseKey("m");
    rt.runFrames(1);
    EXPECT_TRUE(Data::muteAllSound);
    EXPECT_TRUE(sfx->mute());
    EXPECT_TRUE(music->mute());
    // Press and release fall between the same two frames and must still count as one toggle.
    input->pressKey("m");
    input->releaseKey("m");
    rt.runFrames(1);
    EXPECT_FALSE(Data::muteAllSound);
    EXPECT_FALSE(sfx->mute());
    EXPECT_FALSE(music->mute());
}

TEST_F(GlobalAudioFixture, WholeOutputFadeOutRunsInRealTime) {
    AudioSource* a = manager->PlaySFX("Crash1_SFX", 0.6f, -1);
    AudioSource* m = manager->PlayMusic("InGame_MSC", 0.8f, -1);
    rt.setTimeScale(0); // paused: the fade still runs
    manager->FadeAllSounds(false, 0.4f);
    // Half of the 0.4 s fade. One frame moves the volume by 1/36, about 0.028, which the tolerance
    // of 0.03 just covers.
    seconds(0.2);
    EXPECT_NEAR(AudioListener::volume(), 0.5f, 0.03f);
    EXPECT_EQ(manager->fadeMode(), GlobalAudio::FadeMode::OUT);
    seconds(0.25);
    EXPECT_EQ(manager->fadeMode(), GlobalAudio::FadeMode::NONE);
    // At the end the silence moves from the listener to the sources: the listener returns to 1 and
    // the running sources stay at 0. Without that, sounds started later would be silent too.
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    EXPECT_FLOAT_EQ(a->volume(), 0.0f);
    EXPECT_FLOAT_EQ(m->volume(), 0.0f);
    EXPECT_FLOAT_EQ(manager->PlaySFX("Crash1_SFX")->volume(), 0.6f); // later sounds play normally

    // A fade in raises the listener from 0 to 1. The time scale is still 0, so this one runs in
    // real time as well.
    manager->FadeAllSounds(true, 1.0f);
    seconds(0.5);
    EXPECT_NEAR(AudioListener::volume(), 0.5f, 0.03f);
    seconds(0.6);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    EXPECT_EQ(manager->fadeMode(), GlobalAudio::FadeMode::NONE);
}

TEST_F(GlobalAudioFixture, SingleSoundFadeOutStopsIt) {
    AudioSource* m = manager->PlayMusic("InGame_MSC", 0.8f, -1);
    engine::Handle<AudioSource> h(m);
    manager->FadeSound("InGame_MSC", 1.0f);
    seconds(0.5);
    // A single fade works on the source's own volume, from where it stood: half of 0.8.
    EXPECT_NEAR(m->volume(), 0.4f, 0.02f);
    seconds(0.6);
    EXPECT_FALSE(h);
    EXPECT_EQ(manager->GetSound("InGame_MSC"), nullptr);
}

TEST_F(GlobalAudioFixture, FadeAudioScriptFadesInAndRemovesItself) {
    auto* fader = gameAudio->add<FadeAudioScript>();
    engine::Handle<FadeAudioScript> h(fader);
    // The script drives the listener's volume by itself, without the manager's fade mode, and goes
    // away when its second is over.
    fader->setFade(true, 1.0f);
    seconds(0.5);
    EXPECT_NEAR(AudioListener::volume(), 0.5f, 0.03f);
    seconds(0.6);
    EXPECT_FALSE(h);
    EXPECT_GT(AudioListener::volume(), 0.97f); // stays where it last was
}
