// Pictures decode once for the whole game: the same encoded bytes and equal
// pixels give one shared texture, only while something still uses it.
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace engine;

namespace {

std::vector<uint8_t> pngBytes(int w, int h, uint8_t shade) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, shade);
    for (size_t i = 3; i < px.size(); i += 4) {
        px[i] = 255;
    }
    std::string dir = std::string(PILEUP_BUILD_DIR) + "/tests";
    std::filesystem::create_directories(dir);
    std::string file = dir + "/cache_" + std::to_string(w) + "x" + std::to_string(h) + "_" +
                       std::to_string(shade) + ".png";
    EXPECT_TRUE(writePng(file, w, h, px));
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> out((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    return out;
}

} // namespace

TEST(TextureCache, SameBytesDecodeOnceDifferentBytesApart) {
    std::vector<uint8_t> grey = pngBytes(8, 4, 128), light = pngBytes(8, 4, 200);
    size_t hits = texture_cache::hits();
    auto a = texture_cache::decode(grey.data(), grey.size(), "A");
    auto b = texture_cache::decode(grey.data(), grey.size(), "B");
    auto c = texture_cache::decode(light.data(), light.size(), "C");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(texture_cache::hits(), hits + 1);
    EXPECT_EQ(a->width(), 8);
    EXPECT_EQ(a->height(), 4);
    EXPECT_EQ(a->pixels()[0], 128);
    EXPECT_EQ(c->pixels()[0], 200);

    // Equal pixels from elsewhere (a glTF reader's own decode) join the same texture.
    auto d = texture_cache::share(8, 4, a->pixels(), "D");
    EXPECT_EQ(d, a);
    std::vector<uint8_t> other = a->pixels();
    other[5] ^= 1;
    EXPECT_NE(texture_cache::share(8, 4, other, "E"), a);
    // Same bytes, other shape: not the same picture.
    EXPECT_NE(texture_cache::share(4, 8, a->pixels(), "F"), a);
}

TEST(TextureCache, ReleasedPicturesDecodeAfreshAndBadBytesThrow) {
    std::vector<uint8_t> bytes = pngBytes(2, 2, 77);
    std::weak_ptr<Texture> first = texture_cache::decode(bytes.data(), bytes.size(), "A");
    EXPECT_TRUE(first.expired()); // the cache keeps nothing alive
    size_t hits = texture_cache::hits();
    auto again = texture_cache::decode(bytes.data(), bytes.size(), "A");
    EXPECT_EQ(texture_cache::hits(), hits);
    EXPECT_EQ(again->pixels()[0], 77);

    const uint8_t junk[] = {1, 2, 3, 4, 5};
    EXPECT_THROW(texture_cache::decode(junk, sizeof junk, "Junk"), std::runtime_error);
}

// A picture decoded early on a worker thread loads as if decoded then; a file
// that cannot be decoded still fails where it is loaded, with the reason.
TEST(TexturePrefetch, EarlyDecodesGiveTheSamePicturesAndTheSameErrors) {
    const std::string dir = std::string(PILEUP_BUILD_DIR) + "/tests";
    std::filesystem::create_directories(dir);
    const std::string good = dir + "/prefetch_good.png", bad = dir + "/prefetch_bad.png";
    std::vector<uint8_t> px(16 * 8 * 4);
    for (size_t i = 0; i < px.size(); ++i) {
        px[i] = static_cast<uint8_t>(i * 7);
    }
    ASSERT_TRUE(writePng(good, 16, 8, px));
    std::ofstream(bad, std::ios::binary) << "not a picture";

    texture_prefetch::start(good);
    texture_prefetch::start(good); // asked twice: decoded once, taken once
    texture_prefetch::start(bad);
    auto early = Texture::fromFile(good, "Early");
    auto direct = Texture::fromFile(good, "Direct");
    EXPECT_EQ(early->width(), 16);
    EXPECT_EQ(early->height(), 8);
    EXPECT_EQ(early->pixels(), px);
    EXPECT_EQ(early->pixels(), direct->pixels());
    EXPECT_EQ(early->name, "Early");
    EXPECT_THROW(Texture::fromFile(bad, "Bad"), std::runtime_error);
}

namespace {

std::vector<uint8_t> readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const std::string& file, const std::vector<uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

} // namespace

// A raw picture beside a PNG gives its pixels without a decode only while it
// was made from exactly that PNG: a replaced PNG (a modder's) is decoded, and
// a damaged or foreign raw file is ignored, never half read.
TEST(RawPicture, UsedOnlyWhenMadeFromThePngBesideIt) {
    const std::string dir = std::string(PILEUP_BUILD_DIR) + "/tests/raw";
    std::filesystem::create_directories(dir);
    const std::string png = dir + "/Pic.png", raw = raw_picture::besideFile(png);
    EXPECT_EQ(raw, dir + "/Pic.ktx");
    std::vector<uint8_t> grey(6 * 3 * 4, 90), marked(6 * 3 * 4, 210);
    ASSERT_TRUE(writePng(png, 6, 3, grey));
    const std::vector<uint8_t> bytes = readAll(png);
    const uint64_t source = raw_picture::sourceHash(bytes.data(), bytes.size());
    // Other pixels than the PNG's, so the test sees which one was read.
    const std::vector<uint8_t> file = raw_picture::encode(6, 3, marked, source);
    writeAll(raw, file);

    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(raw_picture::read(raw, source, w, h, px));
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(px, marked);
    EXPECT_EQ(Texture::fromFile(png, "Pic")->pixels(), marked);
    size_t raws = texture_cache::rawReads();
    auto shared = texture_cache::decode(bytes.data(), bytes.size(), "Pic", raw);
    EXPECT_EQ(shared->pixels(), marked);
    EXPECT_EQ(texture_cache::rawReads(), raws + 1);

    // The PNG replaced: its own pixels, the raw file no longer fits it.
    ASSERT_TRUE(writePng(png, 6, 3, std::vector<uint8_t>(6 * 3 * 4, 40)));
    EXPECT_EQ(Texture::fromFile(png, "Pic")->pixels()[0], 40);
    const std::vector<uint8_t> replaced = readAll(png);
    EXPECT_EQ(texture_cache::decode(replaced.data(), replaced.size(), "Pic", raw)->pixels()[0], 40);

    // Cut short, or a size that does not match its pixels: not read.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> wrongSize = file;
    wrongSize[12 + 6 * 4] = 7; // the width
    std::vector<Case> cases = {{"cut short", {file.begin(), file.end() - 1}},
                               {"header only", {file.begin(), file.begin() + 40}},
                               {"wrong width", wrongSize},
                               {"not a raw picture", bytes}};
    for (const Case& c : cases) {
        writeAll(raw, c.bytes);
        EXPECT_FALSE(raw_picture::read(raw, source, w, h, px)) << c.what;
    }
    EXPECT_FALSE(raw_picture::read(dir + "/Missing.ktx", source, w, h, px));

    // Mipmaps made ahead come back as a whole chain, down to 1x1.
    std::vector<std::vector<uint8_t>> chain = {std::vector<uint8_t>(3 * 1 * 4, 1),
                                               std::vector<uint8_t>(1 * 1 * 4, 2)};
    writeAll(raw, raw_picture::encode(6, 3, marked, source, chain));
    std::vector<std::vector<uint8_t>> mips;
    ASSERT_TRUE(raw_picture::read(raw, source, w, h, px, &mips));
    EXPECT_EQ(mips, chain);
    EXPECT_THROW(raw_picture::encode(6, 3, marked, source, {chain[0]}), std::runtime_error);
    EXPECT_THROW(raw_picture::encode(6, 3, std::vector<uint8_t>(5), source), std::runtime_error);
}
