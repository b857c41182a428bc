/*
 * Checks that a Capture sees the lines logged while it exists, each with its level, and that
 * logged text is turned into valid UTF-8.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>

TEST(Log, CaptureSeesLevelsAndCountsErrors) {
    engine::log::Capture cap;
    // The count is shared with whatever logged earlier, so only its change is judged.
    int before = engine::log::errorCount();
    engine::log::info("hello");
    engine::log::warning("careful");
    engine::log::error("broken\nline");
    EXPECT_TRUE(cap.contains(engine::log::Level::Info, "hello"));
    EXPECT_TRUE(cap.contains(engine::log::Level::Error, "broken\nline"));
    EXPECT_FALSE(cap.contains(engine::log::Level::Error, "hello"));
    EXPECT_EQ(cap.count(engine::log::Level::Warning), 1);
    EXPECT_EQ(engine::log::errorCount(), before + 1);
}

TEST(Log, LinesAreValidUtf8WithBadBytesReplaced) {
    const std::string r = "\xEF\xBF\xBD"; // U+FFFD
    // Each byte of a broken sequence gives its own U+FFFD, so F4 90 80 80 becomes four. The
    // literal "a\xFF" is split from "b" because the hex escape would swallow the b. The explicit
    // length of 6 keeps the text after the embedded zero byte.
    const struct {
        std::string in, out;
    } kCases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x97", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x97"},
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"cut \xE2\x82", "cut " + r + r},    // a sequence cut short
        {"\xC0\xAF", r + r},                 // overlong "/"
        {"\xED\xA0\x80", r + r + r},         // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r}, // past U+10FFFF
        {"\x80lone", r + "lone"},            // a continuation byte alone
        {std::string("nul\0in", 6), std::string("nul\0in", 6)},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(engine::log::validUtf8(c.in), c.out) << c.in;
    }
    engine::log::Capture cap;
    engine::log::error("Resource Car\xFF: bad");
    ASSERT_FALSE(cap.lines().empty());
    // The mending also happens on the way through error(), not just in a direct call of
    // validUtf8().
    EXPECT_EQ(cap.lines().back().text, "Resource Car" + r + ": bad");
}
