// The generated sounds: none is silent, the clips the game loops join their
// last sample to their first without a jump, none carries DC (dozens of blasts
// at once would push the mix off centre), and the music stays a bed under the car.
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kAudio = std::string(PILEUP_BUILD_DIR) + "/assets/Audio/";

// Names are relative to the audio folder and lose their extension, so that load can take them back
// as they are: DebrisSounds/Debris_Impact1_SFX.wav becomes DebrisSounds/Debris_Impact1_SFX.
std::vector<std::string> allClips() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(kAudio)) {
        if (e.path().extension() == ".wav") {
            out.push_back(
                std::filesystem::relative(e.path(), kAudio).replace_extension().generic_string());
        }
    }
    // Directory iteration has no fixed order; sorting keeps the order of failures the same between
    // runs.
    std::sort(out.begin(), out.end());
    return out;
}

std::shared_ptr<engine::AudioClip> load(const std::string& name) {
    return engine::AudioClip::loadFile(kAudio + name + ".wav", name);
}

// Samples are interleaved: frame 10 of channel 1 in a stereo clip is samples[21]. Dividing by
// 32768 maps 16 bits to -1 up to just below 1.
float channelSample(const engine::AudioClip& c, size_t frame, int ch) {
    return c.samples[frame * c.channels + ch] / 32768.0f;
}

TEST(GeneratedAudio, EveryClipIsAudible) {
    std::vector<std::string> clips = allClips();
    // An empty folder would let the loop below pass without checking anything.
    ASSERT_GT(clips.size(), 100u) << "the generator has not run";
    for (const std::string& name : clips) {
        auto clip = load(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->sampleRate, 44100) << name;
        double sum = 0;
        for (int16_t s : clip->samples) {
            sum += (s / 32768.0) * (s / 32768.0);
        }
        // The max with 1 avoids dividing by zero; an empty clip gets rms 0 and fails the next
        // check.
        double rms = std::sqrt(sum / std::max<size_t>(1, clip->samples.size()));
        // 0.02 is about -34 dBFS.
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
            // The 99th percentile, not the maximum, so that a few sharp clicks inside the clip
            // cannot excuse a jump at the seam. nth_element puts just that one value in place;
            // 44100 frames give 44099 steps and index 43658.
            std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
            float p99 = steps[steps.size() * 99 / 100];
            float seam = std::fabs(channelSample(*clip, 0, ch) - channelSample(*clip, n - 1, ch));
            // With an ordinary step of 0.02 a seam of up to 0.033 passes. The fixed 0.003 leaves
            // room for very smooth clips, whose steps are close to 0.
            EXPECT_LE(seam, 1.5f * p99 + 0.003f)
                << name << " channel " << ch << ": seam " << seam << ", ordinary step " << p99;
        }
    }
}

// Mean of one channel over frames [from, to).
double meanOf(const engine::AudioClip& c, int ch, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
        sum += channelSample(c, i, ch);
    }
    return to > from ? sum / static_cast<double>(to - from) : 0.0;
}

double rmsOf(const engine::AudioClip& c) {
    double sum = 0;
    for (int16_t s : c.samples) {
        sum += (s / 32768.0) * (s / 32768.0);
    }
    return std::sqrt(sum / std::max<size_t>(1, c.samples.size()));
}

// RMS in dBFS of what lies above `hz` in one channel (four second-order high-passes).
double dbAbove(const engine::AudioClip& c, int ch, double hz) {
    // A second-order high-pass with Q 0.707. Four in a row fall off at about 48 dB per octave, so
    // loud sound well below hz hardly leaks into the sum.
    const double w = 2 * 3.14159265358979 * hz / c.sampleRate, cs = std::cos(w),
                 a = std::sin(w) / (2 * 0.707);
    // Dividing by 1 + a here normalises the filter; b2 equals b0, so the loop uses b0 twice.
    const double b0 = (1 + cs) / 2 / (1 + a), b1 = -(1 + cs) / (1 + a), a1 = -2 * cs / (1 + a),
                 a2 = (1 - a) / (1 + a);
    double x1[4] = {}, x2[4] = {}, y1[4] = {}, y2[4] = {}, sum = 0;
    const size_t n = c.frameCount();
    for (size_t i = 0; i < n; ++i) {
        double x = channelSample(c, i, ch);
        for (int s = 0; s < 4; ++s) {
            // Stage s has its own two past inputs and outputs, and hands its result to the next
            // stage through x.
            double y = b0 * x + b1 * x1[s] + b0 * x2[s] - a1 * y1[s] - a2 * y2[s];
            x2[s] = x1[s];
            x1[s] = x;
            y2[s] = y1[s];
            y1[s] = y;
            x = y;
        }
        if (i > 4410) { // past the filters' start
            sum += x * x;
        }
    }
    // The 1e-30 keeps the logarithm finite: pure silence gives -300 dB.
    return 10 * std::log10(sum / static_cast<double>(n) + 1e-30);
}

TEST(GeneratedAudio, NoClipCarriesDc) {
    for (const std::string& name : allClips()) {
        auto clip = load(name);
        ASSERT_TRUE(clip) << name;
        for (int ch = 0; ch < clip->channels; ++ch) {
            EXPECT_LT(std::fabs(meanOf(*clip, ch, 0, clip->frameCount())), 0.002)
                << name << " channel " << ch;
        }
    }
    // The music loops all the way through a run: no second of it is off centre either.
    for (const char* name : {"Title_MSC", "InGame_MSC", "Stats_MSC"}) {
        auto clip = load(name);
        ASSERT_TRUE(clip) << name;
        // Whole seconds only; a shorter tail is covered by the full-length mean above. The limit
        // is wider than there because a short window evens out less of a slow swing.
        for (size_t at = 0; at + 44100 <= clip->frameCount(); at += 44100) {
            for (int ch = 0; ch < clip->channels; ++ch) {
                EXPECT_LT(std::fabs(meanOf(*clip, ch, at, at + 44100)), 0.01)
                    << name << " at " << at / 44100 << " s";
            }
        }
    }
}

TEST(GeneratedAudio, MusicIsABedUnderTheEngineWithoutHiss) {
    auto engineLoop = load("MustangDriving_SFX");
    ASSERT_TRUE(engineLoop);
    for (const char* name : {"Title_MSC", "InGame_MSC", "Stats_MSC"}) {
        auto music = load(name);
        ASSERT_TRUE(music) << name;
        // 4 dB is a factor of about 1.58: with the engine at rms 0.2 the music must stay below
        // about 0.126.
        EXPECT_LT(20 * std::log10(rmsOf(*music)), 20 * std::log10(rmsOf(*engineLoop)) - 4)
            << name << " is as loud as a car's engine";
        for (int ch = 0; ch < music->channels; ++ch) {
            EXPECT_LT(dbAbove(*music, ch, 16000), -75) << name << " hisses";
        }
    }
}

} // namespace
