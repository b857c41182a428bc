// A whole autopilot run with its sound written through the loopback device:
// the file keeps step with the frames and carries the run's sounds.
#include "RaceTestSupport.h"

#include "engine/audio/AudioSystem.h"
#include "game/core/RunConfiguration.h"
#include "game/race/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace racetest {
namespace {

// Builds the number from four bytes, lowest first: 44 AC 00 00 in hex gives 68 + 44032 = 44100.
// Each byte goes through unsigned char because a signed AC would be widened with ones and spoil
// the upper bits. The index is not checked, so the caller must make sure that at + 3 is inside the
// buffer.
uint32_t pRead32(const std::vector<char>& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// The two-byte form of pRead32, with the same byte order and the same duty on the caller.
uint16_t pRead16(const std::vector<char>& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                                 static_cast<unsigned char>(b[at + 1]) << 8);
}

// Runs the race with sound captured to a file. The process id in the name keeps test processes
// running side by side from writing to the same file.
class AudioRenderFixture : public RaceFixture {
protected:
    std::string path = (std::filesystem::temp_directory_path() /
                        ("pileup-audio-" + std::to_string(::getpid()) + ".wav"))
                           .string();

    void Configure(engine::AppOptions& anOptions) override {
        anOptions.audio = "loopback";
        anOptions.audioOut = path;
    }
    // Runs even after a failed ASSERT, so the file does not stay behind. The result of remove is
    // ignored, as the file may not exist.
    void TearDown() override {
        RaceFixture::TearDown();
        std::remove(path.c_str());
    }
};

TEST_F(AudioRenderFixture, ARunsSoundKeepsStepWithTheFramesAndCarriesEngineCrashAndBlast) {
    auto* audio = rt->subsystem<engine::AudioSystem>();
    ASSERT_TRUE(audio->capturing());
    Autopilot::Options options;
    options.seed = 1;
    Autopilot* pilot = DriveAutopilot(options);
    pilot->Finish();
    ASSERT_TRUE(pilot->done());
    const long long frames = rt->time().frameCount;
    // The capture has to be finished before the file is read, and no frame runs after the count
    // was taken, so the sizes below can be exact.
    ASSERT_TRUE(audio->finishCapture());

    // 16-bit stereo at 44.1 kHz, 490 sample frames for each game frame of 1/90 s.
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // Guards the reads at fixed header offsets that follow.
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
    EXPECT_EQ(std::string(bytes.data() + 8, 8), "WAVEfmt ");
    EXPECT_EQ(pRead16(bytes, 22), 2);
    EXPECT_EQ(pRead32(bytes, 24), 44100u);
    EXPECT_EQ(pRead16(bytes, 34), 16);
    // 490 sample frames of 2 channels and 2 bytes make 1960 bytes for each game frame, so 90
    // frames give 176400 bytes, one second of sound.
    EXPECT_EQ(pRead32(bytes, 40), static_cast<uint32_t>(frames * 490 * 4));
    EXPECT_EQ(bytes.size(), 44u + static_cast<size_t>(frames) * 490 * 4);
    // The RIFF size leaves out the tag and the size field itself, 8 bytes together.
    EXPECT_EQ(pRead32(bytes, 4), static_cast<uint32_t>(bytes.size() - 8));

    // What the run played: the engine throughout, a crash, the car's blast.
    auto heard = [&](const std::string& aPrefix) {
        double seconds = 0;
        for (const auto& c : audio->capturedClips()) {
            // rfind with position 0 can match only at the start, so this is a prefix test and adds
            // up every clip whose name begins that way.
            if (c.name.rfind(aPrefix, 0) == 0) {
                seconds += c.audibleSeconds;
            }
        }
        return seconds;
    };
    const std::string car = Data::currRunConfig ? Data::currRunConfig->vehicle : Data::playerCar;
    // The engine sound is split between two clips, so their audible times are added before the
    // check.
    EXPECT_GT(heard(car + "Stationair_SFX") + heard(car + "Driving_SFX"), 5.0);
    EXPECT_GT(heard("Crash"), 0.5);
    EXPECT_GT(heard("CarExplosion_SFX"), 1.0);

    // Sound all through the run until the car blows up (the results may be quiet):
    // every half second of the file up to there has sound in it.
    double blast = -1;
    for (const auto& c : audio->capturedClips()) {
        if (c.name == "CarExplosion_SFX") {
            // If no clip matches, blast stays at -1 and the assertion below stops the test.
            blast = c.firstStart;
        }
    }
    ASSERT_GT(blast, 0.0);
    // Half a second counted in single samples: 22050 for each of the two channels, 44100 in all.
    const size_t window = 44100 / 2 * 2;
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.data() + 44);
    // The time is cut to a whole sample frame before it is doubled, so the count never splits a
    // left and right pair. The smaller value keeps the loop inside the file.
    const size_t count = std::min((bytes.size() - 44) / 2, static_cast<size_t>(blast * 44100) * 2);
    // A last piece shorter than half a second is left out.
    for (size_t at = 0; at + window <= count; at += window) {
        double sum = 0;
        for (size_t i = at; i < at + window; ++i) {
            sum += static_cast<double>(samples[i]) * samples[i];
        }
        // Dividing by 32768 scales the level to the range 0 to 1, so the limit of 0.01 is about
        // 328 in sample units.
        const double rms = std::sqrt(sum / window) / 32768.0;
        EXPECT_GT(rms, 0.01) << "silent at " << at / 2 / 44100.0 << " s";
    }
}

TEST(AudioOutOption, GoesOnlyWithTheLoopbackDevice) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
    };
    // The option is refused with no device named, with another device, and when its own value is
    // missing.
    const Case cases[] = {
        {{"pileup", "--audio", "loopback", "--audio-out", "a.wav"}, true},
        {{"pileup", "--audio-out", "a.wav"}, false},
        {{"pileup", "--audio", "none", "--audio-out", "a.wav"}, false},
        {{"pileup", "--audio", "loopback", "--audio-out"}, false},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.args) {
            // App takes non-const pointers. They point at string literals, which outlive the
            // parsed object.
            argv.push_back(const_cast<char*>(a));
        }
        engine::App parsed(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(parsed.ok(), c.ok) << parsed.error();
        if (c.ok) {
            EXPECT_EQ(parsed.options().audioOut, "a.wav");
        }
    }
}

} // namespace
} // namespace racetest
