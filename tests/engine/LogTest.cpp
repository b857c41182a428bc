/*
 * Logs one message per level under a live capture, then checks matching by level and text and the
 * error total.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>

TEST(Log, CaptureSeesLevelsAndCountsErrors) {
    engine::log::Capture cap;
    // The count may already hold earlier errors, so only the rise of one is checked.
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
