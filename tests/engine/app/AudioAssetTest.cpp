// Sound assets through the application's loaders: an OGG Vorbis clip decodes
// to the tone it holds (tests/engine/app/data/Tone440.ogg: 0.25 s at 22050 Hz,
// left 440 Hz at half scale, right 880 Hz at a quarter).
#include "engine/app/App.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace engine;

namespace {

struct Channel {
    double rms = 0;
    int zeroCrossings = 0;
};

Channel measure(const AudioClip& clip, int channel) {
    Channel c;
    double sum = 0;
    int16_t last = 0;
    for (size_t f = 0; f < clip.frameCount(); ++f) {
        int16_t s = clip.samples[f * clip.channels + channel];
        sum += (s / 32768.0) * (s / 32768.0);
        if (f > 0 && ((last < 0) != (s < 0))) {
            ++c.zeroCrossings;
        }
        last = s;
    }
    c.rms = std::sqrt(sum / static_cast<double>(clip.frameCount()));
    return c;
}

} // namespace

TEST(AudioAssetTest, OggClipDecodesToItsTone) {
    Runtime rt;
    registerPresentationLoaders(rt);
    rt.resources().addRoot(std::string(PILEUP_TEST_DIR) + "/engine/app/data");
    auto clip = rt.resources().load<AudioClip>("Tone440");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, "Tone440");
    EXPECT_EQ(clip->channels, 2);
    EXPECT_EQ(clip->sampleRate, 22050);
    EXPECT_NEAR(clip->length(), 0.25f, 0.005f);
    // Lossy, but the level and pitch of each side survive, in the right order.
    Channel left = measure(*clip, 0), right = measure(*clip, 1);
    EXPECT_NEAR(left.rms, 0.5 / std::sqrt(2.0), 0.03);
    EXPECT_NEAR(right.rms, 0.25 / std::sqrt(2.0), 0.03);
    EXPECT_NEAR(left.zeroCrossings, 2 * 440 * 0.25, 6);
    EXPECT_NEAR(right.zeroCrossings, 2 * 880 * 0.25, 10);
}

TEST(AudioAssetTest, BrokenOggIsRefusedWithItsName) {
    std::vector<uint8_t> junk = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    try {
        AudioClip::decodeOgg(junk, "Crash1_SFX");
        FAIL() << "decoded junk";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Crash1_SFX"), std::string::npos) << e.what();
    }
}
