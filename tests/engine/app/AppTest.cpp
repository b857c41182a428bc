// The application's options and a whole screenshot run offscreen.
#include "engine/app/App.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace engine;

TEST(AppTest, ScreenshotRunWritesTheLastFrame) {
    std::string file = std::string(PILEUP_BUILD_DIR) + "/tests/app_screenshot.png";
    std::filesystem::create_directories(std::string(PILEUP_BUILD_DIR) + "/tests");
    // A picture left by an earlier run would let the checks below pass even if this run wrote
    // nothing, so it goes first.
    std::filesystem::remove(file);
    const char* argv[] = {"pileup",  "--screenshot", file.c_str(), "--frames", "3",
                          "--width", "64",           "--height",   "48",       "--autopilot"};
    // The 10 must match the number of entries in argv. No mode is named on this line, so the
    // Offscreen mode checked below comes from --screenshot alone, and --autopilot is kept as an
    // extra.
    App app(10, const_cast<char**>(argv));
    ASSERT_TRUE(app.ok()) << app.error();
    EXPECT_EQ(app.options().mode, AppOptions::Mode::Offscreen);
    EXPECT_TRUE(app.hasExtra("--autopilot"));
    Runtime rt;
    app.start(rt);
    Object* c = rt.createObject("Main Camera");
    c->add<Camera>()->clearColor = Color(0, 1, 0, 1);
    EXPECT_EQ(app.run(rt), 0);
    EXPECT_EQ(rt.time().frameCount, 3u);
    auto shot = Texture::fromFile(file, "shot");
    ASSERT_EQ(shot->width(), 64);
    ASSERT_EQ(shot->height(), 48);
    // The middle of the frame (the corners fall under the vignette).
    const uint8_t* mid = &shot->pixels()[(24 * 64 + 32) * 4];
    // mid starts at byte (24 * 64 + 32) * 4 = 6272, the RGBA pixel at column 32 of row 24, so
    // index 1 is green and index 0 is red.
    EXPECT_EQ(mid[1], 255); // green
    EXPECT_EQ(mid[0], 0);
}

TEST(AppTest, RejectsBadOptions) {
    // error is a piece of the expected message, not the whole of it. 18446744073709551616 is 2^64,
    // one more than a 64-bit unsigned seed can hold, and an option name after --screenshot does
    // not count as its value.
    struct Case {
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        {{"pileup", "--frames"}, "needs a value"},
        {{"pileup", "--frames", "ten"}, "whole number"},
        {{"pileup", "--width", "0"}, "whole number"},
        {{"pileup", "--headless", "--screenshot", "a.png"}, "cannot take"},
        {{"pileup", "--audio", "loud"}, "--audio"},
        {{"pileup", "--seed", "-5"}, "whole number from 0"},
        {{"pileup", "--seed", "18446744073709551616"}, "whole number from 0"},
        {{"pileup", "--screenshot", "--frames", "5"}, "--screenshot needs a value"},
        {{"pileup", "--screenshot", "/no/such/folder/a.png"}, "cannot write the screenshot"},
        {{"pileup", "--log", "/no/such/folder/pileup.log"}, "cannot write the log"},
        {{"pileup", "--assets", "/no/such/folder"}, "is not a folder"},
    };
    for (auto& c : cases) {
        App app(static_cast<int>(c.args.size()), const_cast<char**>(c.args.data()));
        EXPECT_FALSE(app.ok());
        EXPECT_NE(app.error().find(c.error), std::string::npos) << app.error();
    }
    // --report takes a value, which comes back through extraValue, so r.json must not be read as
    // an option.
    const char* ok[] = {"pileup", "--headless", "--seed", "7", "--dev", "--report", "r.json"};
    App app(7, const_cast<char**>(ok));
    ASSERT_TRUE(app.ok());
    EXPECT_EQ(app.options().mode, AppOptions::Mode::Headless);
    EXPECT_EQ(app.options().seed.value(), 7u);
    EXPECT_EQ(app.extraValue("--report").value(), "r.json");
    // The table above shows this same screenshot path refused when -h is absent.
    const char* help[] = {"pileup", "-h", "--screenshot", "/no/such/folder/a.png"};
    App asked(4, const_cast<char**>(help));
    EXPECT_TRUE(asked.ok()); // help is printed whatever else the line holds
    EXPECT_TRUE(asked.options().help);
}
