// The generated sounds: none is silent, and the clips the game loops join
// their last sample to their first without a jump.
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kAudio = std::string(PILEUP_BUILD_DIR) + "/assets/Audio/";

std::vector<std::string> allClips() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(kAudio)) {
        if (e.path().extension() == ".wav") {
            out.push_back(
                std::filesystem::relative(e.path(), kAudio).replace_extension().generic_string());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::shared_ptr<engine::AudioClip> load(const std::string& name) {
    return engine::AudioClip::loadFile(kAudio + name + ".wav", name);
}

float channelSample(const engine::AudioClip& c, size_t frame, int ch) {
    return c.samples[frame * c.channels + ch] / 32768.0f;
}

TEST(GeneratedAudio, EveryClipIsAudible) {
    std::vector<std::string> clips = allClips();
    ASSERT_GT(clips.size(), 100u) << "the generator has not run";
    for (const std::string& name : clips) {
        auto clip = load(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->sampleRate, 44100) << name;
        double sum = 0;
        for (int16_t s : clip->samples) {
            sum += (s / 32768.0) * (s / 32768.0);
        }
        double rms = std::sqrt(sum / std::max<size_t>(1, clip->samples.size()));
        EXPECT_GT(rms, 0.02) << name << " is (nearly) silent";
        EXPECT_GT(clip->length(), 0.04f) << name;
    }
}

// A seam is a jump when the step from the last sample to the first is far
// larger than the clip's own ordinary steps.
TEST(GeneratedAudio, LoopsJoinWithoutAJump) {
    const std::vector<std::string> loops = {
        "MustangStationair_SFX",
        "MustangDriving_SFX",
        "ChevyNovaStationair_SFX",
        "ChevyNovaDriving_SFX",
        "SchoolbusStationair_SFX",
        "SchoolbusDriving_SFX",
        "MonsterTruckStationair_SFX",
        "MonsterTruckDriving_SFX",
        "WheelLoaderStationair_SFX",
        "WheelLoaderDriving_SFX",
        "TankStationair_SFX",
        "TankDriving_SFX",
        "BoeingStationair_SFX",
        "BoeingDriving_SFX",
        "Stationair_SFX",
        "Driving_SFX",
        "Skid_SFX",
        "CarAsphalt_SFX",
        "Slide_SFX",
        "Ambient_SFX",
        "Fire_SFX",
        "NukeAlarm_SFX",
        "Title_MSC",
        "InGame_MSC",
        "Stats_MSC",
    };
    for (const std::string& name : loops) {
        auto clip = load(name);
        ASSERT_TRUE(clip) << name;
        size_t n = clip->frameCount();
        ASSERT_GT(n, 1000u) << name;
        for (int ch = 0; ch < clip->channels; ++ch) {
            std::vector<float> steps;
            steps.reserve(n);
            for (size_t i = 1; i < n; ++i) {
                steps.push_back(
                    std::fabs(channelSample(*clip, i, ch) - channelSample(*clip, i - 1, ch)));
            }
            std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
            float p99 = steps[steps.size() * 99 / 100];
            float seam = std::fabs(channelSample(*clip, 0, ch) - channelSample(*clip, n - 1, ch));
            EXPECT_LE(seam, 1.5f * p99 + 0.003f)
                << name << " channel " << ch << ": seam " << seam << ", ordinary step " << p99;
        }
    }
}

} // namespace
