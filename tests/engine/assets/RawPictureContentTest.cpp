// Every picture the content build writes has its raw picture beside it, made
// from that very PNG and holding the PNG's pixels: a start reads them instead
// of decoding, and must see exactly what a decode would give.
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace engine;
namespace fs = std::filesystem;

TEST(RawPictureContent, EveryGeneratedPngHasItsPixelsBesideIt) {
    int checked = 0;
    for (const auto& e : fs::recursive_directory_iterator(PILEUP_BUILD_DIR "/assets")) {
        if (e.path().extension() != ".png") {
            continue;
        }
        std::ifstream in(e.path(), std::ios::binary);
        const std::vector<uint8_t> png{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
        const auto decoded = Texture::fromMemory(png.data(), png.size(), "png");
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        std::vector<std::vector<uint8_t>> mips;
        ASSERT_TRUE(raw_picture::read(raw_picture::besideFile(e.path().string()),
                                      raw_picture::sourceHash(png.data(), png.size()), w, h, px,
                                      &mips))
            << e.path();
        // Pictures of the world come with their mipmaps; the interface's sheet has none.
        const bool ui = e.path().parent_path().filename() == "UI";
        EXPECT_EQ(mips.empty(), ui) << e.path();
        if (!mips.empty()) {
            EXPECT_TRUE(decoded->setMipLevels(mips)) << e.path();
        }
        EXPECT_EQ(w, decoded->width()) << e.path();
        EXPECT_EQ(h, decoded->height()) << e.path();
        EXPECT_TRUE(px == decoded->pixels()) << e.path();
        ++checked;
    }
    EXPECT_GT(checked, 50);
}
