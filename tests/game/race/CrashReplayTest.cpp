#include "RaceTestSupport.h"

#include "engine/physics/RigidBody.h"
#include "engine/render/Renderer.h"
#include "game/race/Autopilot.h"
#include "game/race/CrashReplay.h"
#include "game/race/WorldStateHash.h"

namespace racetest {
namespace {

class CrashReplayFixture : public RaceFixture {
protected:
    // Sounds are heard (and so recorded) through the loopback device.
    void Configure(engine::AppOptions& anOptions) override { anOptions.audio = "loopback"; }
    size_t EnabledRenderers() const {
        size_t n = 0;
        for (engine::Object* o : rt->allObjects()) {
            for (engine::Renderer* r : o->getAll<engine::Renderer>()) {
                n += r->enabled() ? 1 : 0;
            }
        }
        return n;
    }
    // One whole run with the driver, up to the results screen.
    void DriveToResults(uint64_t aSeed) {
        Autopilot::Options options;
        options.seed = aSeed;
        options.quitWhenDone = false;
        Autopilot* pilot = Autopilot::Create(*rt, options);
        pilot->BeginRun();
        for (int i = 0; i < 90 * 120 && !pilot->done(); ++i) {
            rt->frame(kFrame);
        }
        ASSERT_TRUE(pilot->done());
    }
    engine::Object* Camera() const { return Scripts::trackScript->trackManager->camera.get(); }
};

TEST_F(CrashReplayFixture, TheCrashPlaysAgainFromEachAngleAndEverythingIsBackAfterASkip) {
    DriveToResults(3);
    CrashReplay* replay = CrashReplay::Current();
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(replay->CanWatch());
    EXPECT_GT(replay->frames(), 90u); // from the take-off to the end of the run
    // The results screen offers it beside its continue button, once the count is done.
    engine::Object* button = nullptr;
    for (int i = 0; i < 90 * 20 && !button; ++i) {
        rt->frame(kFrame);
        button = rt->find("ReplayButton");
    }
    ASSERT_NE(button, nullptr);

    const uint64_t before = WorldStateHash::Of(*rt);
    const uint64_t rngBefore = engine::Random::global().state();
    std::vector<std::pair<engine::Object*, engine::Vec3>> posesBefore;
    for (engine::Object* o : rt->allObjects()) {
        if (o->get<engine::RigidBody>()) {
            posesBefore.emplace_back(o, o->transform().position());
        }
    }
    engine::Object* camera = Camera();
    const engine::Vec3 cameraBefore = camera->transform().position();
    engine::Object* parentBefore = camera->parent();
    const size_t renderersBefore = EnabledRenderers();
    // The crash's blasts and fire, and the sounds that started with them, are kept.
    EXPECT_GT(replay->effects(), 0u);
    EXPECT_GT(replay->sounds(), 0u);
    replay->Watch(nullptr);
    EXPECT_TRUE(replay->watching());
    EXPECT_EQ(rt->timeScale(), 0.0f); // the scene holds still meanwhile
    const engine::Vec3 car0 = Data::playerCarScript->transform().position();
    for (int i = 0; i < 30; ++i) {
        rt->frame(kFrame);
    }
    // The car is back in the air time, and the camera films it from behind.
    EXPECT_GT(engine::length(Data::playerCarScript->transform().position() - car0), 0.1f);
    const engine::Vec3 chase = camera->transform().position();
    replay->SetAngle(CrashReplay::Angle::OVERHEAD);
    rt->frame(kFrame);
    const engine::Vec3 above = camera->transform().position();
    EXPECT_GT(above.y - Data::playerCarScript->transform().position().y, 30.0f);
    replay->SetAngle(CrashReplay::Angle::SIDE);
    rt->frame(kFrame);
    EXPECT_GT(engine::length(camera->transform().position() - chase), 5.0f);

    // Slowed: a third of a recorded frame a logic frame.
    const double at = replay->shownFrame();
    replay->SetSlowed(true);
    rt->frame(kFrame);
    rt->frame(kFrame);
    rt->frame(kFrame);
    EXPECT_NEAR(replay->shownFrame() - at, 1.0, 1e-9);

    // Played on: the blasts go off again and shake the camera.
    size_t mostShown = 0;
    float mostShake = 0;
    replay->SetSlowed(false);
    for (int i = 0; i < 90 * 8 && replay->watching(); ++i) {
        mostShown = std::max(mostShown, replay->effectsShown());
        mostShake = std::max(mostShake, replay->shake());
        if (mostShown > 0 && mostShake > 0.05f) {
            break;
        }
        rt->frame(kFrame);
    }
    EXPECT_GT(mostShown, 0u);
    EXPECT_GT(mostShake, 0.05f);
    ASSERT_TRUE(replay->watching());

    replay->Skip();
    rt->frame(0); // what the skip destroyed goes
    EXPECT_FALSE(replay->watching());
    EXPECT_EQ(replay->effectsShown(), 0u);
    EXPECT_EQ(rt->find("CrashReplaySounds"), nullptr);
    EXPECT_EQ(EnabledRenderers(), renderersBefore); // debris hidden before it flew is back
    EXPECT_EQ(rt->timeScale(), 1.0f);
    EXPECT_EQ(camera->parent(), parentBefore);
    EXPECT_LT(engine::length(camera->transform().position() - cameraBefore), 1e-3f);
    EXPECT_EQ(engine::Random::global().state(), rngBefore);
    float worst = 0;
    for (auto& [o, p] : posesBefore) {
        worst = std::max(worst, engine::length(o->transform().position() - p));
    }
    EXPECT_EQ(worst, 0.0f);
    EXPECT_EQ(WorldStateHash::Of(*rt), before); // every body stands where it stood
    EXPECT_TRUE(replay->CanWatch());            // and it can be watched again
}

TEST_F(CrashReplayFixture, AWatchRunsToItsEndByItself) {
    DriveToResults(5);
    CrashReplay* replay = CrashReplay::Current();
    ASSERT_TRUE(replay && replay->CanWatch());
    replay->Watch(nullptr);
    for (size_t i = 0; i <= replay->frames() && replay->watching(); ++i) {
        rt->frame(kFrame);
    }
    EXPECT_FALSE(replay->watching());
    EXPECT_EQ(rt->timeScale(), 1.0f);
    // Quitting in the middle of a watch takes the scene down cleanly.
    replay->Watch(nullptr);
    rt->frame(kFrame);
    EXPECT_TRUE(replay->watching());
}

} // namespace
} // namespace racetest
