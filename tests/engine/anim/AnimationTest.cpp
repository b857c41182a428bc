// Clips move named descendants in game time at the animation step; play,
// rewind, sample, stop and speed behave as the race camera expects.
#include "engine/anim/Animation.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
// Builds Track > Views > CamDummy with one 2 s clip on Track. The runtime is declared first
// because the object initialisers below it call it.
struct AnimFixture : ::testing::Test {
    Runtime rt;
    Object* track = rt.createObject("Track");
    Object* dummy = rt.createObject("CamDummy");
    Animation* anim = nullptr;
    std::shared_ptr<AnimationClip> clip = std::make_shared<AnimationClip>();

    void SetUp() override {
        rt.addSubsystem<AnimationSystem>();
        Object* holder = rt.createObject("Views");
        holder->setParent(track);
        dummy->setParent(holder);
        clip->name = "Intro";
        AnimationCurve c;
        // The path starts below the object that holds the Animation, so Track itself is not in it.
        c.path = "Views/CamDummy";
        c.translationTimes = {0, 2};
        c.translations = {{0, 0, 0}, {4, 0, 8}};
        c.rotationTimes = {0, 2};
        c.rotations = {euler(0, 0, 0), euler(0, 90, 0)};
        clip->curves.push_back(c);
        // Has to follow the push of the curve, since the length of 2 comes from its last key.
        clip->recalculateLength();
        anim = track->add<Animation>();
        anim->clips = {clip};
    }
};
} // namespace

TEST_F(AnimFixture, SamplesInterpolatedPosesAtKnownTimes) {
    EXPECT_FLOAT_EQ(clip->length, 2);
    // Poses the dummy straight from the clip, with no player or frames: 1 s of 2 is halfway, so 45
    // of 90 degrees.
    clip->apply(*track, 1);
    EXPECT_NEAR(glm::distance(dummy->transform().localPosition(), Vec3(2, 0, 4)), 0, 1e-5f);
    EXPECT_NEAR(dummy->transform().localEulerAngles().y, 45, 1e-3f);
    clip->apply(*track, 5); // past the end holds the last key
    EXPECT_NEAR(glm::distance(dummy->transform().localPosition(), Vec3(4, 0, 8)), 0, 1e-5f);
}

TEST_F(AnimFixture, PlayAdvancesInGameTimeAndOnceStopsAtTheEnd) {
    anim->play();
    // Frames run at 90 a second and x moves 2 units a second, so 0.5 s gives 1. One frame is worth
    // about 0.022, so a frame too many or too few fails.
    rt.runFrames(45); // 0.5 s
    EXPECT_NEAR(dummy->transform().localPosition().x, 1, 0.02f);
    rt.setTimeScale(0);
    rt.runFrames(45);
    EXPECT_NEAR(dummy->transform().localPosition().x, 1, 0.02f);
    rt.setTimeScale(1);
    // 2 s is more than the 1.5 s left, so the clip runs out.
    rt.runFrames(180);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_NEAR(dummy->transform().localPosition().x, 4, 1e-4f); // the last pose stays
    EXPECT_FLOAT_EQ(anim->state(0)->time, 0);                    // and it rewound
}

TEST_F(AnimFixture, RewindSampleStopAndSpeed) {
    anim->play();
    rt.runFrames(90);
    anim->rewind();
    anim->sample(); // applies time 0 now, without advancing
    EXPECT_NEAR(dummy->transform().localPosition().x, 0, 1e-5f);
    EXPECT_TRUE(anim->isPlaying());
    anim->stop();
    EXPECT_FALSE(anim->isPlaying());
    anim->state(0)->speed = 0.5f; // kept for later plays
    anim->play();
    // 1 s at half speed is 0.5 s of clip time, hence x = 1.
    rt.runFrames(90);
    EXPECT_NEAR(dummy->transform().localPosition().x, 1, 0.03f);
    EXPECT_FALSE(anim->play("NoSuchClip"));
}

TEST_F(AnimFixture, LoopAndPingPongWrap) {
    clip->wrapMode = WrapMode::Loop;
    anim->play();
    // 2.5 s wraps to 0.5 s, which puts x at 1.
    rt.runFrames(225); // 2.5 s
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_NEAR(dummy->transform().localPosition().x, 1, 0.03f);
    clip->wrapMode = WrapMode::PingPong;
    // Ping-pong runs back from the end: 2.5 s mirrors to 1.5 s, so x is 3 where a loop would give
    // 1.
    anim->state(0)->time = 2.5f;
    anim->sample();
    EXPECT_NEAR(dummy->transform().localPosition().x, 3, 1e-4f);
}
