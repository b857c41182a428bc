// The start-up's bar measures this start's loads against the last start's
// count, never shows full before the first frame, and survives a count file
// that is missing or junk.
#include "engine/app/StartupBar.h"
#include "engine/app/App.h"
#include "engine/core/Runtime.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace engine;

TEST(StartupBar, MeasuresAgainstTheLastStartAndRemembersThisOne) {
    const std::string dir = std::string(PILEUP_BUILD_DIR) + "/tests/startup_bar";
    std::filesystem::remove_all(dir);
    const std::string file = dir + "/startup-loads.txt";
    {
        StartupBar first(file); // no file yet: a guess
        for (int i = 0; i < StartupBar::kFirstStartGuess / 2; ++i) {
            first.loaded();
        }
        EXPECT_FLOAT_EQ(first.fraction(), 0.5f);
        for (int i = 0; i < 40; ++i) {
            first.loaded(); // 140 in all
        }
        first.finish();
    }
    StartupBar second(file);
    for (int i = 0; i < 70; ++i) {
        second.loaded();
    }
    EXPECT_FLOAT_EQ(second.fraction(), 0.5f);
    for (int i = 0; i < 500; ++i) {
        second.loaded(); // more than last time: waits short of full
    }
    EXPECT_FLOAT_EQ(second.fraction(), StartupBar::kMostBeforeDone);

    for (const char* junk : {"", "-5", "lots", "99999999999999"}) {
        std::ofstream(file, std::ios::trunc) << junk;
        StartupBar b(file);
        b.loaded();
        EXPECT_FLOAT_EQ(b.fraction(), 1.0f / StartupBar::kFirstStartGuess) << junk;
    }

    // A few pictures a second, not one a file.
    StartupBar b(file);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(b.due(t0));
    EXPECT_FALSE(b.due(t0 + std::chrono::milliseconds(10)));
    EXPECT_TRUE(b.due(t0 + std::chrono::milliseconds(60)));
}

TEST(StartupBar, DrawsABarFilledToItsFraction) {
    Runtime rt;
    AppOptions o;
    o.mode = AppOptions::Mode::Offscreen;
    o.width = 320;
    o.height = 180;
    o.audio = "none";
    App app(o);
    app.start(rt);
    auto* render = rt.subsystem<RenderSystem>();
    ASSERT_TRUE(render->hasContext());
    render->drawStartupBar(0.25f);
    const std::vector<uint8_t> px = render->readPixels();
    writePng(std::string(PILEUP_BUILD_DIR) + "/tests/startup_bar.png", 320, 180, px);
    auto at = [&](int x, int yFromBottom) {
        return &px[(static_cast<size_t>(179 - yFromBottom) * 320 + x) * 4];
    };
    // The bar lies across the middle half, a fifth of the way up; a quarter of it filled.
    const int y = 180 / 5 + 1;
    const uint8_t* filled = at(80 + 10, y);
    const uint8_t* empty = at(80 + 120, y);
    const uint8_t* background = at(20, 90);
    EXPECT_GT(filled[0], 200);
    EXPECT_LT(filled[2], 80);
    EXPECT_LT(empty[0], 60);
    EXPECT_LT(background[0], 30);
    EXPECT_NE(empty[0], background[0]); // the unfilled part still shows where the bar is
    app.stop(rt);
}
