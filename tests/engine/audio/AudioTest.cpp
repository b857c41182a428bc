// Clips decode to the right samples, and the loopback mix shows what a player
// would hear: volume, mute, loop, pitch, the voice limit and the master volume.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/PeakLimiter.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace engine;

namespace {

std::shared_ptr<AudioClip> sine(const std::string& name, float seconds, float amplitude,
                                float hz = 440, int channels = 1) {
    std::vector<int16_t> s;
    int frames = static_cast<int>(seconds * 44100);
    for (int i = 0; i < frames; ++i) {
        auto v = static_cast<int16_t>(amplitude * 32767 * std::sin(2 * kPi * hz * i / 44100.0f));
        for (int c = 0; c < channels; ++c) {
            s.push_back(v);
        }
    }
    return AudioClip::fromSamples(name, 44100, channels, std::move(s));
}

// RMS of the left channel over a stereo interleaved buffer.
float rmsLeft(const std::vector<float>& buf, size_t fromFrame = 0) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = fromFrame * 2; i < buf.size(); i += 2, ++n) {
        sum += buf[i] * buf[i];
    }
    return n ? static_cast<float>(std::sqrt(sum / n)) : 0.0f;
}

struct LoopbackFixture : ::testing::Test {
    Runtime rt;
    AudioSystem* audio = rt.addSubsystem<AudioSystem>(AudioSystem::Backend::Loopback);
    Object* obj = rt.createObject("Speaker");

    AudioSource* source(std::shared_ptr<AudioClip> clip) {
        auto* s = obj->add<AudioSource>();
        s->playOnAwake = false;
        s->clip = std::move(clip);
        return s;
    }
};

} // namespace

TEST(AudioClipTest, VariantsBelongToOneFamily) {
    for (auto [name, family] : {std::pair{"CrashGlass2_SFX", "CrashGlass_SFX"},
                                {"Debris_Impact5_SFX", "Debris_Impact_SFX"},
                                {"Crash1_SFX", "Crash_SFX"},
                                {"Explosion_SFX", "Explosion_SFX"},
                                {"Horn12", "Horn"}}) {
        EXPECT_EQ(clipFamilyOf(name), family) << name;
    }
}

TEST(AudioClipTest, DecodesWavFormatsAndRejectsBrokenFiles) {
    auto clip = AudioClip::fromSamples("Beep", 22050, 2, {0, 1000, -1000, 32767, 5, -5});
    std::vector<uint8_t> wav = encodeWav(*clip);
    auto back = AudioClip::decodeWav(wav, "Beep");
    EXPECT_EQ(back->channels, 2);
    EXPECT_EQ(back->sampleRate, 22050);
    EXPECT_EQ(back->samples, clip->samples);
    EXPECT_FLOAT_EQ(back->length(), 3.0f / 22050);

    // 8-bit unsigned: 128 is silence, 255 nearly full scale.
    std::vector<uint8_t> w8 = {'R',  'I',  'F', 'F', 0,    0,    0, 0, 'W', 'A', 'V', 'E',
                               'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   1,   0,
                               0x44, 0xAC, 0,   0,   0x44, 0xAC, 0, 0, 1,   0,   8,   0,
                               'd',  'a',  't', 'a', 2,    0,    0, 0, 128, 255};
    auto c8 = AudioClip::decodeWav(w8, "Eight");
    ASSERT_EQ(c8->samples.size(), 2u);
    EXPECT_EQ(c8->samples[0], 0);
    EXPECT_EQ(c8->samples[1], 127 << 8);

    for (std::vector<uint8_t> bad :
         {std::vector<uint8_t>{}, std::vector<uint8_t>(wav.begin(), wav.begin() + 20),
          std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}}) {
        EXPECT_THROW(AudioClip::decodeWav(bad, "Bad"), std::runtime_error);
    }
    EXPECT_THROW(AudioClip::decodeOgg({1, 2, 3, 4}, "Bad"), std::runtime_error);
    EXPECT_EQ(clipNameOf("Audio/DebrisSounds/Debris_Impact3_SFX"), "Debris_Impact3_SFX");
}

TEST_F(LoopbackFixture, PlaysAtTheExpectedLevelAndFollowsVolumeAndMute) {
    auto clip = sine("Tone", 1.0f, 0.5f, 441, 2);
    auto* s = source(clip);
    s->play();
    ASSERT_TRUE(s->isPlaying());
    // A stereo sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2).
    EXPECT_NEAR(rmsLeft(audio->renderLoopback(4410)), 0.5f / std::sqrt(2.0f), 0.01f);
    s->setVolume(0.5f);
    EXPECT_NEAR(rmsLeft(audio->renderLoopback(4410), 2205), 0.25f / std::sqrt(2.0f), 0.01f);
    audio->setMasterVolume(0.5f);
    EXPECT_NEAR(rmsLeft(audio->renderLoopback(4410), 2205), 0.125f / std::sqrt(2.0f), 0.01f);
    audio->setMasterVolume(1);
    s->setMute(true);
    // The mixer's own fade and the limiter's look-ahead settle within 3000 frames.
    EXPECT_LT(rmsLeft(audio->renderLoopback(4410), 3000), 1e-4f);
    EXPECT_TRUE(s->isPlaying()); // muted, not stopped
    s->setMute(false);
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_LT(rmsLeft(audio->renderLoopback(4410), 2205), 1e-4f);
}

TEST_F(LoopbackFixture, MonoClipsPlayCentred) {
    auto* s = source(sine("Mono", 1.0f, 0.5f, 441, 1));
    s->play();
    std::vector<float> buf = audio->renderLoopback(4410);
    float left = rmsLeft(buf, 1000);
    double right = 0;
    for (size_t i = 2001; i < buf.size(); i += 2) {
        right += buf[i] * buf[i];
    }
    right = std::sqrt(right / (buf.size() / 2 - 1000));
    EXPECT_GT(left, 0.1f);
    EXPECT_NEAR(left, right, 0.01);
}

TEST_F(LoopbackFixture, EndsOrLoops) {
    auto clip = sine("Short", 0.1f, 0.5f, 441, 2);
    auto* once = source(clip);
    once->play();
    std::vector<float> buf = audio->renderLoopback(13230); // 0.3 s
    EXPECT_GT(rmsLeft(std::vector<float>(buf.begin(), buf.begin() + 2 * 4000)), 0.2f);
    EXPECT_LT(rmsLeft(buf, 5000), 1e-4f);
    EXPECT_FALSE(once->isPlaying());

    auto* looped = source(clip);
    looped->setLoop(true);
    looped->play();
    buf = audio->renderLoopback(13230);
    EXPECT_GT(rmsLeft(buf, 11000), 0.2f); // still sounding in the third pass
    EXPECT_TRUE(looped->isPlaying());
}

TEST_F(LoopbackFixture, PitchChangesTheRateNotTheTimeScale) {
    auto* s = source(sine("Half", 0.2f, 0.5f, 441, 2));
    s->setPitch(0.5f);
    rt.setTimeScale(0); // pause: sound goes on
    s->play();
    audio->renderLoopback(13230); // 0.3 s: past the clip's own length
    EXPECT_TRUE(s->isPlaying());
    audio->renderLoopback(4410 * 2); // 0.5 s in all: 0.2 s at half speed is 0.4 s
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(LoopbackFixture, DisabledSourcesAreSilentAndCannotPlay) {
    auto* s = source(sine("Tone", 1.0f, 0.5f));
    s->play();
    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    s->play();
    EXPECT_FALSE(s->isPlaying());
    s->setEnabled(true);
    s->play();
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(LoopbackFixture, VoiceLimitDropsTheLowestPriorityFirst) {
    auto clip = sine("Tone", 2.0f, 0.01f);
    std::vector<AudioSource*> all;
    for (int i = 0; i < AudioSystem::kMaxVoices; ++i) {
        auto* s = source(sine("Tone" + std::to_string(i) + "x", 2.0f, 0.01f)); // not variants
        s->setPriority(i == 7 ? 200 : 10);
        s->play();
        all.push_back(s);
    }
    EXPECT_EQ(audio->activeVoices(), AudioSystem::kMaxVoices);
    auto* music = source(clip);
    music->setPriority(1);
    music->play();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FALSE(all[7]->isPlaying()); // the 200 went
    EXPECT_EQ(audio->activeVoices(), AudioSystem::kMaxVoices);
    // A sound that matters less than all the playing ones does not get a voice.
    auto* faint = source(clip);
    faint->setPriority(256);
    faint->play();
    EXPECT_FALSE(faint->isPlaying());
    for (int i = 0; i < AudioSystem::kMaxVoices; ++i) {
        if (i != 7) {
            EXPECT_TRUE(all[i]->isPlaying()) << i;
        }
    }
}

TEST_F(LoopbackFixture, ABurstOfOneClipStartsOnlyTheLoudestFewAndNeverClips) {
    // A chain reaction: forty loud blasts in the same frame, over a running engine.
    auto blast = sine("Blast", 1.0f, 0.9f, 60);
    auto* car = source(sine("Engine", 2.0f, 0.5f, 110));
    car->setLoop(true);
    car->play();
    std::vector<AudioSource*> blasts;
    for (int i = 0; i < 40; ++i) {
        blasts.push_back(source(blast));
        blasts.back()->setVolume(i == 23 ? 1.0f : 0.5f + 0.01f * static_cast<float>(i % 10));
        blasts.back()->play();
    }
    int playing = 0;
    for (AudioSource* b : blasts) {
        playing += b->isPlaying() ? 1 : 0;
    }
    EXPECT_EQ(playing, AudioSystem::kStartsPerClipWindow);
    EXPECT_TRUE(blasts[23]->isPlaying()) << "the loudest blast is kept";
    EXPECT_TRUE(car->isPlaying());
    // Numbered variants of one sound share its window.
    auto glassA = sine("Glass1_SFX", 0.5f, 0.1f, 3000),
         glassB = sine("Glass2_SFX", 0.5f, 0.1f, 3500);
    int glassPlaying = 0;
    for (int i = 0; i < 10; ++i) {
        auto* g = source(i % 2 ? glassA : glassB);
        g->play();
        glassPlaying += g->isPlaying() ? 1 : 0;
    }
    EXPECT_EQ(glassPlaying, AudioSystem::kStartsPerClipWindow);

    // Even the few that play sum past full scale: the limiter holds them under the ceiling.
    std::vector<float> mix = audio->renderLoopback(22050);
    float peak = 0;
    for (float v : mix) {
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LE(peak, AudioSystem::kCeiling + 1e-6f);
    EXPECT_GT(peak, 0.8f) << "limited, not attenuated across the board";

    // Later starts of the same clip get a voice again once the window has passed.
    rt.runFrames(static_cast<int>(AudioSystem::kClipWindow * 90) + 2);
    auto* later = source(blast);
    later->setVolume(0.2f);
    later->play();
    EXPECT_TRUE(later->isPlaying());
}

TEST_F(LoopbackFixture, OneClipTakesAtMostItsShareOfTheVoices) {
    auto blast = sine("Blast", 5.0f, 0.01f);
    auto* car = source(sine("Engine", 5.0f, 0.01f));
    car->play();
    // Copies started window after window pile up only to the clip's share of voices,
    // the oldest making way for the newest.
    std::vector<AudioSource*> blasts;
    for (int i = 0; i < AudioSystem::kMaxVoicesPerClip + 3; ++i) {
        blasts.push_back(source(blast));
        blasts.back()->play();
        rt.runFrames(static_cast<int>(AudioSystem::kClipWindow * 90) + 2);
    }
    EXPECT_EQ(audio->activeVoices(), AudioSystem::kMaxVoicesPerClip + 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(blasts[i]->isPlaying()) << "the oldest copies make way, " << i;
    }
    EXPECT_TRUE(blasts.back()->isPlaying());
    EXPECT_TRUE(car->isPlaying());
}

TEST(PeakLimiterTest, PassesQuietSoundUntouchedAndHoldsLoudSoundUnderTheCeiling) {
    PeakLimiter limiter(44100, 2, 0.89f, 0.005f, 0.15f);
    const size_t lag = limiter.latency();
    // 0.2 s at 0.3, then 0.2 s of a square wave at 3.0 (ten times full scale), then 0.5 s at 0.3.
    const size_t n = 44100 * 9 / 10;
    std::vector<float> in(n * 2), out;
    for (size_t i = 0; i < n; ++i) {
        float level = (i >= 8820 && i < 17640) ? 3.0f : 0.3f;
        float v = level * std::sin(2 * kPi * 100 * static_cast<float>(i) / 44100.0f);
        if (level > 1) {
            v = (i / 220) % 2 ? level : -level;
        }
        in[2 * i] = v;
        in[2 * i + 1] = -v;
    }
    out = in;
    // In odd-sized blocks, as a mixer hands them over.
    for (size_t at = 0; at < n;) {
        size_t block = std::min<size_t>(n - at, 317 + at % 5);
        limiter.process(out.data() + at * 2, block);
        at += block;
    }
    float peak = 0, worstJump = 0, prevGain = 1;
    for (size_t i = lag; i < n; ++i) {
        peak = std::max(peak, std::fabs(out[2 * i]));
        const float x = in[2 * (i - lag)];
        if (std::fabs(x) > 0.05f) {
            const float g = out[2 * i] / x;
            worstJump = std::max(worstJump, std::fabs(g - prevGain));
            prevGain = g;
        }
    }
    EXPECT_LE(peak, 0.89f);
    EXPECT_LT(worstJump, 0.05f) << "the gain moves smoothly, no hard clipping";
    // Before the loud part: the signal, only delayed.
    for (size_t i = lag; i < 8000; ++i) {
        ASSERT_FLOAT_EQ(out[2 * i], in[2 * (i - lag)]) << i;
    }
    // The loud part is held near the ceiling, not far below it.
    EXPECT_GT(std::fabs(out[2 * (12000 + lag)]), 0.8f);
    // Released again half a second after the loud part: untouched once more.
    EXPECT_NEAR(out[2 * (n - 1)], in[2 * (n - 1 - lag)], 0.01f);
}

TEST(AudioSystemTest, SilentBackendKeepsStateInRealTime) {
    Runtime rt;
    auto* audio = rt.addSubsystem<AudioSystem>(AudioSystem::Backend::None);
    Object* obj = rt.createObject("Speaker");
    auto* s = obj->add<AudioSource>();
    s->clip = sine("Tone", 0.5f, 0.5f);
    s->play();
    EXPECT_TRUE(s->isPlaying());
    rt.setTimeScale(0); // paused game: the clip still ends after half a second of real time
    rt.runFrames(40);
    EXPECT_TRUE(s->isPlaying());
    rt.runFrames(10);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(audio->activeVoices(), 0);
    EXPECT_EQ(AudioListener::volume(), 1.0f);
    AudioListener::setVolume(0.3f);
    EXPECT_FLOAT_EQ(audio->masterVolume(), 0.3f);
}

TEST(AudioSystemTest, DestroyedSourceFreesItsVoice) {
    Runtime rt;
    auto* audio = rt.addSubsystem<AudioSystem>(AudioSystem::Backend::Loopback);
    Object* obj = rt.createObject("Speaker");
    auto* s = obj->add<AudioSource>();
    s->clip = sine("Tone", 2.0f, 0.5f, 441, 2);
    s->play();
    EXPECT_EQ(audio->activeVoices(), 1);
    rt.destroy(obj);
    rt.processDestroyed();
    EXPECT_EQ(audio->activeVoices(), 0);
    EXPECT_LT(rmsLeft(audio->renderLoopback(4410)), 1e-4f);
}

TEST_F(LoopbackFixture, ThePlayersVolumesScaleTheirBusAndThePauseHoldsEverySound) {
    auto* effect = source(sine("Tone", 2.0f, 0.5f, 441, 2));
    auto* music = source(sine("Tune", 2.0f, 0.5f, 441, 2));
    music->setBus(AudioBus::Music);
    effect->play();
    audio->setBusVolume(AudioBus::Effects, 0.5f);
    audio->setBusVolume(AudioBus::Music, 0.0f);
    music->play(); // started after the change: it gets its bus's volume too
    EXPECT_NEAR(rmsLeft(audio->renderLoopback(4410), 2205), 0.25f / std::sqrt(2.0f), 0.01f);
    audio->setBusVolume(AudioBus::Music, 1.0f);
    EXPECT_NEAR(rmsLeft(audio->renderLoopback(4410), 2205), 0.75f / std::sqrt(2.0f), 0.02f);

    const float before = effect->time();
    audio->setPaused(true);
    EXPECT_LT(rmsLeft(audio->renderLoopback(4410), 3000), 1e-4f);
    EXPECT_TRUE(effect->isPlaying()) << "held, not stopped";
    EXPECT_NEAR(effect->time(), before, 0.01f);
    audio->setPaused(false);
    EXPECT_GT(rmsLeft(audio->renderLoopback(4410), 2205), 0.4f);
    EXPECT_GT(effect->time(), before);
}
