// A chain reaction as the player hears it: fifty traffic blasts, each with its
// glass, started within 0.4 s over the music and the engine, mixed through the
// loopback device with the game's own clips. Nothing reaches full scale, only
// a few copies of each sound start per window, and the nearest blast is heard.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/Data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

const std::string kAudio = std::string(PILEUP_BUILD_DIR) + "/assets/Audio/";

TEST(ChainReactionMix, FiftyBlastsStayUnderFullScaleAndTheNearestIsHeard) {
    Data::sfx = true;
    Data::music = true;
    Data::muteAllSound = false;
    engine::Runtime rt;
    auto* audio = rt.addSubsystem<engine::AudioSystem>(engine::AudioSystem::Backend::Loopback);
    for (const char* name : {"Explosion_SFX", "CrashGlass1_SFX", "CrashGlass2_SFX", "InGame_MSC",
                             "MustangDriving_SFX"}) {
        rt.resources().add<engine::AudioClip>(
            std::string("Audio/") + name,
            engine::AudioClip::loadFile(kAudio + name + ".wav", name));
    }
    rt.createObject("Main Camera")->add<engine::Camera>();
    GlobalAudio* manager = rt.createObject("GameAudio")->add<GlobalAudio>();
    manager->PlayMusic("InGame_MSC", 0.6f, -1);
    manager->PlaySFX("MustangDriving_SFX", 0.75f, -1);

    // Fifty wrecks spread 30 to 400 m from the camera, the nearest one last but one.
    std::vector<engine::Object*> wrecks;
    for (int i = 0; i < 50; ++i) {
        engine::Object* o = rt.createObject("Traffic" + std::to_string(i));
        const float d = i == 48 ? 8.0f : 30.0f + 7.5f * static_cast<float>((i * 37) % 50);
        o->transform().setPosition(engine::Vec3(d, 0, 0));
        wrecks.push_back(o);
    }
    std::vector<float> mix;
    int started = 0;
    bool nearestKept = false;
    // Each blast that got a voice, with the frame it started in.
    std::vector<std::pair<int, engine::AudioSource*>> blasts;
    int mostFromOneWindow = 0;
    const int windowFrames = static_cast<int>(engine::AudioSystem::kClipWindow * 90);
    const int chainFrames = 36; // 0.4 s at 90 frames a second
    for (int frame = 0; frame < 270; ++frame) {
        for (size_t i = 0; i < wrecks.size(); ++i) {
            if (static_cast<int>(i) * chainFrames / 50 == frame) {
                engine::AudioSource* blast = manager->PlaySFX("Explosion_SFX", 1, 0, wrecks[i]);
                const bool playing = blast->isPlaying();
                started += playing ? 1 : 0;
                if (playing) {
                    blasts.emplace_back(frame, blast);
                }
                nearestKept = nearestKept || (i == 48 && playing);
                manager->PlaySFX(i % 2 ? "CrashGlass1_SFX" : "CrashGlass2_SFX", 1, 0, wrecks[i]);
            }
        }
        // Heard now: copies started within one window of each other.
        for (const auto& [from, b] : blasts) {
            int n = 0;
            for (const auto& [at, other] : blasts) {
                n += at >= from && at < from + windowFrames && other->isPlaying() ? 1 : 0;
            }
            mostFromOneWindow = std::max(mostFromOneWindow, n);
        }
        rt.runFrames(1);
        std::vector<float> block = audio->renderLoopback(490);
        mix.insert(mix.end(), block.begin(), block.end());
    }

    EXPECT_LE(mostFromOneWindow, engine::AudioSystem::kStartsPerClipWindow);
    EXPECT_GE(started, 2);
    EXPECT_LE(started, 16) << "a few blasts, not fifty";
    EXPECT_TRUE(nearestKept) << "the nearest blast is kept";

    float peak = 0;
    int fullScale = 0;
    double sum = 0;
    for (float v : mix) {
        peak = std::max(peak, std::fabs(v));
        fullScale += std::fabs(v) >= 32767.0f / 32768.0f ? 1 : 0;
        sum += v;
    }
    EXPECT_EQ(fullScale, 0);
    EXPECT_LE(peak, engine::AudioSystem::kCeiling + 1e-6f);
    EXPECT_GT(peak, 0.5f) << "the chain is loud";
    EXPECT_LT(std::fabs(sum / static_cast<double>(mix.size())), 0.01) << "no DC";
}

} // namespace
