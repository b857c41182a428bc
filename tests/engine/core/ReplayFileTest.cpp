/*
 * Encodes a sample recording, reads it back and then damages it in many ways, checking that
 * decode() and load() refuse each one with a fitting reason. The checksum at the end is judged
 * before the content, so a test aimed at the content has to reseal the bytes after changing them.
 * Frames that break the order or the range are stopped earlier, by an exception from encode().
 */
#include "engine/core/ReplayFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

using engine::ReplayEvent;
using engine::ReplayFile;

namespace {

// A valid recording with awkward values: the largest 64-bit seed, a line break as typed text, and
// a setup text whose explicit length of 16 keeps the zero byte and the x after it.
ReplayFile pSample() {
    ReplayFile f;
    f.gameVersion = "0.1.0";
    f.seed = 18446744073709551615ull;
    f.screenWidth = 1920;
    f.screenHeight = 1080;
    f.setup = {{"options", "autopilot=1\n"}, {"save", std::string("{\"values\": {}}\0x", 16)}};
    f.frameCount = 5000;
    ReplayEvent down{ReplayEvent::Kind::KeyDown, 0, "right shift", 0, 0, 0};
    ReplayEvent text{ReplayEvent::Kind::Text, 0, "\n", 0, 0, 0};
    ReplayEvent touch{ReplayEvent::Kind::TouchDown, 1, "", 1000, 640.5f, -3.25f};
    ReplayEvent lost{ReplayEvent::Kind::FocusLost, 3, "", 0, 0, 0};
    // Only frames with events are listed, by rising index. With a frameCount of 5000, the index
    // 4999 is the last one allowed.
    f.frames = {{0, {down, text}}, {1, {touch}}, {4999, {lost}}};
    return f;
}

// Rewrites the check sum after a change to the bytes, so the change itself is judged.
std::string pResealed(std::string aBytes) {
    // The last four bytes hold the old sum, so the input must be at least that long; the new sum
    // covers what comes before them.
    aBytes.resize(aBytes.size() - 4);
    const uint32_t sum = ReplayFile::checksum(aBytes);
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: a sum of 0x11223344 is appended as 44 33 22 11.
        aBytes += static_cast<char>(sum >> (8 * i));
    }
    return aBytes;
}

} // namespace

TEST(ReplayFile, ARecordingReadsBackAsItWasWrittenAndStaysSmall) {
    const ReplayFile f = pSample();
    const std::string bytes = f.encode();
    std::string why;
    auto back = ReplayFile::decode(bytes, &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(*back, f);
    // The recording spans 5000 frames, so even one byte for each idle frame would break this
    // limit.
    EXPECT_LT(bytes.size(), 200u); // idle frames cost nothing

    const std::string path = ::testing::TempDir() + "/replay-roundtrip.rpl";
    ASSERT_TRUE(f.save(path, &why)) << why;
    auto loaded = ReplayFile::load(path, &why);
    ASSERT_TRUE(loaded) << why;
    EXPECT_EQ(*loaded, f);
    // No temporary file may stay behind next to the saved recording.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(ReplayFile, BadFilesAreRefusedWithTheirReason) {
    const std::string good = pSample().encode();
    struct Case {
        const char* name;
        std::function<std::string()> bytes;
        const char* reason;
    };
    const size_t versionAt = 8;
    // The reasons follow the order of the checks: damage without resealing stops at the checksum,
    // resealed damage gets past it to the version or the content. In the resealed cut, 9 bytes go
    // and the new sum replaces 4 more, so the content itself ends 9 bytes short.
    const Case cases[] = {
        {"empty", [] { return std::string(); }, "not a replay file"},
        {"another file", [] { return std::string("PK\x03\x04 a zip file, not ours"); },
         "not a replay file"},
        {"cut short", [&] { return good.substr(0, good.size() / 2); }, "checksum"},
        {"one byte changed",
         [&] {
             std::string b = good;
             // Flips a single bit and leaves the stored sum as it was.
             b[b.size() / 2] ^= 0x40;
             return b;
         },
         "checksum"},
        {"a newer version",
         [&] {
             std::string b = good;
             // This byte holds the version number; the reason must quote the 2 written here.
             b[versionAt] = 2;
             return pResealed(b);
         },
         "version 2"},
        {"cut short, resealed", [&] { return pResealed(good.substr(0, good.size() - 9)); },
         "ends too early"},
        {"bytes past the end",
         [&] {
             std::string b = good;
             // Goes in ahead of the four checksum bytes, so the extra text counts as content and
             // not as part of the sum.
             b.insert(b.size() - 4, "xx");
             return pResealed(b);
         },
         "past its end"},
        {"too large", [] { return std::string(ReplayFile::kMaxFileBytes + 1, 'P'); },
         "larger than"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(ReplayFile::decode(c.bytes(), &why)) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }
}

TEST(ReplayFile, ValuesOutOfRangeAreRefused) {
    struct Case {
        const char* name;
        std::function<void(ReplayFile&)> change;
        const char* reason;
    };
    const Case cases[] = {
        {"no screen", [](ReplayFile& f) { f.screenWidth = 0; }, "screen size"},
        {"a touch nowhere",
         [](ReplayFile& f) { f.frames[1].events[0].x = std::numeric_limits<float>::infinity(); },
         "touch is out of range"},
        {"a touch far off", [](ReplayFile& f) { f.frames[1].events[0].y = 1e9f; },
         "touch is out of range"},
        {"a key without a name", [](ReplayFile& f) { f.frames[0].events[0].text = ""; },
         "key's name"},
        {"a key with a control character",
         [](ReplayFile& f) { f.frames[0].events[0].text = "w\x01"; }, "key's name"},
        {"no logic rate", [](ReplayFile& f) { f.logicRate = 0; }, "logic rate"},
    };
    for (const Case& c : cases) {
        ReplayFile f = pSample();
        c.change(f);
        std::string why;
        // encode() writes these values as they are; the refusal comes from decode().
        EXPECT_FALSE(ReplayFile::decode(f.encode(), &why)) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }
    // Frames out of order or past the end are never written at all.
    ReplayFile late = pSample();
    // An index equal to frameCount is one past the last frame: 5000, where 4999 is the highest
    // allowed.
    late.frames.back().index = late.frameCount;
    EXPECT_THROW(late.encode(), std::length_error);
    ReplayFile unordered = pSample();
    // The indexes now run 1, 0, 4999, which breaks the rising order.
    std::swap(unordered.frames[0], unordered.frames[1]);
    EXPECT_THROW(unordered.encode(), std::length_error);
}

TEST(ReplayFile, AMissingFileOrAFolderIsRefused) {
    std::string why;
    EXPECT_FALSE(ReplayFile::load(::testing::TempDir() + "/no-such-replay.rpl", &why));
    EXPECT_NE(why.find("no replay file"), std::string::npos) << why;
    EXPECT_FALSE(ReplayFile::load(::testing::TempDir(), &why));
    // save() does not create missing folders; it reports failure through its result.
    EXPECT_FALSE(pSample().save(::testing::TempDir() + "/no-such-folder/x.rpl", &why));
}
