// The renderer's data model without GL: cameras, bounds, materials, lights
// and particles behave the same headless.
#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(CameraTest, LeftHandedViewportAndBack) {
    Runtime rt;
    rt.addSubsystem<RenderSystem>()->setTargetSize(1600, 900);
    Object* o = rt.createObject("Main Camera");
    auto* cam = o->add<Camera>();
    cam->fieldOfView = 60;
    EXPECT_EQ(Camera::main(), cam);
    // Looking along +Z: +X is right, +Y is up.
    Vec3 r = cam->worldToViewport({1, 0, 10});
    EXPECT_GT(r.x, 0.5f);
    EXPECT_NEAR(r.y, 0.5f, 1e-5f);
    // z is the distance along the view in world units, not a depth from 0 to 1; viewportToWorld
    // needs it to find the point again.
    EXPECT_NEAR(r.z, 10, 1e-4f);
    // The top edge of the view at 10 m is 10 * tan(30 deg) up.
    EXPECT_NEAR(cam->worldToViewport({0, 10 * std::tan(30 * kDeg2Rad), 10}).y, 1.0f, 1e-4f);
    o->transform().setPosition({5, 2, -3});
    o->transform().setEulerAngles({10, 70, 0});
    Vec3 p(7, 3, 12);
    Vec3 back = cam->viewportToWorld(cam->worldToViewport(p));
    EXPECT_NEAR(glm::distance(back, p), 0.0f, 1e-3f);
    EXPECT_EQ(Camera::forLayer(3), cam);
    cam->cullingMask = 0;
    EXPECT_EQ(Camera::forLayer(3), nullptr);
}

TEST(RendererTest, WorldBoundsEnclosesTheTurnedMesh) {
    Runtime rt;
    Object* o = rt.createObject("Box");
    o->add<MeshHolder>()->mesh = Mesh::box({2, 2, 2});
    auto* r = o->add<MeshRenderer>();
    o->transform().setPosition({10, 0, 0});
    o->transform().setEulerAngles({0, 45, 0});
    o->transform().setLocalScale({1, 3, 1});
    Bounds b = r->bounds();
    EXPECT_NEAR(b.center.x, 10, 1e-4f);
    // Turned by 45 degrees, a half side of 1 reaches cos 45 + sin 45 = 1.414 along x and z.
    // Extents are half sizes, so the y scale of 3 gives 3, not 6.
    EXPECT_NEAR(b.extents.x, std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(b.extents.y, 3, 1e-4f);
    EXPECT_NEAR(b.extents.z, std::sqrt(2.0f), 1e-4f);
}

TEST(RendererTest, OwnMaterialIsACopyMadeOnce) {
    Runtime rt;
    auto shared = std::make_shared<Material>("Car");
    shared->setTexture("_MainTex", nullptr);
    // The scale is kept under the texture's name even with no texture set, so the copy can be
    // checked without one.
    shared->setTextureScale("_MainTex", {4, 4});
    auto* a = rt.createObject("A")->add<MeshRenderer>();
    auto* b = rt.createObject("B")->add<MeshRenderer>();
    a->materials = {shared};
    b->materials = {shared};
    // The first call copies the shared material and puts the copy in the renderer's slot, so
    // sharedMaterial then returns the copy as well; later calls give the same one back.
    auto own = a->ownMaterial();
    EXPECT_NE(own, shared);
    EXPECT_EQ(a->ownMaterial(), own);
    EXPECT_EQ(a->sharedMaterial(), own);
    EXPECT_EQ(own->textureScale("_MainTex"), Vec2(4, 4));
    own->setMainColor(Color(1, 0, 0, 1));
    EXPECT_EQ(shared->mainColor(), Color()); // the shared one is untouched
    EXPECT_EQ(b->sharedMaterial(), shared);
    auto given = std::make_shared<Material>("Given");
    b->setOwnMaterial(given);
    EXPECT_EQ(b->ownMaterial(), given);
    // Setting the shared material again means a fresh copy on the next ownMaterial.
    a->setSharedMaterial(shared);
    EXPECT_NE(a->ownMaterial(), shared);
    // The test still holds own, so a new copy can't sit at the same address and comparing the
    // pointers is enough.
    EXPECT_NE(a->ownMaterial(), own);
}

TEST(LightTest, ColourTemperatureAndIntensity) {
    Vec3 d65 = blackBodyColor(6500);
    EXPECT_NEAR(d65.x, 1, 0.03f);
    EXPECT_NEAR(d65.y, 1, 0.05f);
    EXPECT_NEAR(d65.z, 1, 0.05f);
    Light l;
    l.useColorTemperature = true;
    l.colorTemperature = 3314; // the warm flash of a nuke
    l.intensity = 10;
    Vec3 c = l.finalColor();
    // Red is the strongest channel at this warm temperature and stands at 1, so it comes out as
    // the intensity itself.
    EXPECT_NEAR(c.x, 10, 1e-4f);
    EXPECT_LT(c.y, c.x);
    EXPECT_LT(c.z, c.y);
    l.useColorTemperature = false;
    l.color = Color(1, 0.8f, 0.2f, 1);
    l.intensity = 3;
    EXPECT_NEAR(l.finalColor().y, 2.4f, 1e-5f);
}

TEST(RenderSystemTest, QualityLevelsClamp) {
    RenderSystem r;
    EXPECT_EQ(RenderSystem::qualityLevels().size(), 3u);
    r.setQualityLevel(0);
    EXPECT_EQ(r.quality().name, "Low");
    EXPECT_FALSE(r.quality().reflections);
    r.setQualityLevel(9);
    EXPECT_EQ(r.qualityLevel(), 2);
    EXPECT_TRUE(r.quality().reflections);
    EXPECT_FALSE(r.hasContext());
    r.render(); // headless: draws nothing, no GL needed
}

namespace {
// Members are set up in the order they stand here, so rt has to stay first and obj before ps. ps
// is already playing when a test body starts; settings made there act on the frames run
// afterwards.
struct ParticleFixture : ::testing::Test {
    Runtime rt;
    RenderSystem* render = rt.addSubsystem<RenderSystem>();
    Object* obj = rt.createObject("Smoke_PS");
    ParticleSystem* ps = obj->add<ParticleSystem>();
};
} // namespace

TEST_F(ParticleFixture, RateAndBurstsEmitInGameTime) {
    ps->rateOverTime = 30;
    ps->bursts = {{0.5f, 20}};
    ps->startLifetime = 10;
    ps->duration = 5;
    ASSERT_TRUE(ps->isPlaying()); // plays on awake
    rt.runFrames(90);             // one second
    // 30 come from the rate and 20 from the burst at 0.5 s. The lifetime of 10 s keeps them from
    // dying during the test, and the duration of 5 s keeps the loop from coming round to the burst
    // again.
    EXPECT_NEAR(static_cast<int>(ps->particleCount()), 30 + 20, 1);
    rt.setTimeScale(0);
    rt.runFrames(90);
    EXPECT_NEAR(static_cast<int>(ps->particleCount()), 50, 1); // paused: frozen
    rt.setTimeScale(0.5f);
    rt.runFrames(90);
    EXPECT_NEAR(static_cast<int>(ps->particleCount()), 65, 1); // slow motion: half the rate
}

TEST_F(ParticleFixture, StopEndsEmissionButParticlesRunOut) {
    Object* child = rt.createObject("Sparks_PS");
    child->setParent(obj);
    auto* sparks = child->add<ParticleSystem>();
    ps->startLifetime = 1;
    ps->rateOverTime = 50;
    rt.runFrames(45);
    size_t alive = ps->particleCount();
    EXPECT_GT(alive, 10u);
    ps->stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(sparks->isPlaying()); // children too
    // 9 frames are 0.1 s, well short of the 1 s lifetime, so some particles must be left; the 90
    // frames after that outlast the youngest of them.
    rt.runFrames(9);
    EXPECT_GT(ps->particleCount(), 0u);
    EXPECT_LE(ps->particleCount(), alive);
    rt.runFrames(90);
    EXPECT_EQ(ps->particleCount(), 0u);
    ps->play();
    EXPECT_TRUE(sparks->isPlaying());
}

TEST_F(ParticleFixture, OneShotEndsAfterItsDurationAndLifetimes) {
    ps->looping = false;
    ps->duration = 0.5f;
    ps->startLifetime = 0.5f;
    ps->rateOverTime = 0;
    ps->bursts = {{0, 10}};
    // The system has been playing since it was added. Stopping, clearing and playing again starts
    // its time at zero, so that the burst at 0 is met with the new settings.
    ps->stop();
    ps->clear();
    ps->play();
    rt.runFrames(9);
    EXPECT_EQ(ps->particleCount(), 10u);
    EXPECT_TRUE(ps->isPlaying());
    // 99 frames in all are 1.1 s, past the 0.5 s duration plus the 0.5 s lifetime.
    rt.runFrames(90);
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticleFixture, ColourAndSizeOverLife) {
    ps->rateOverTime = 0;
    ps->startLifetime = 2;
    ps->startSize = 2;
    ps->startSpeed = 0;
    ps->colorOverLifetime = {{0, Color(1, 1, 1, 1)}, {1, Color(1, 0, 0, 0)}};
    ps->sizeOverLifetime = {{0, 1}, {1, 0}};
    ps->emit(1);
    rt.runFrames(90); // half its life
    ASSERT_EQ(ps->particleCount(), 1u);
    const auto& p = ps->particles().front();
    // 1 s of a 2 s life is the fraction 0.5, halfway between the keys at 0 and 1: green and alpha
    // are 0.5, and the size is 2 * 0.5 = 1.
    EXPECT_NEAR(p.color.g, 0.5f, 0.02f);
    EXPECT_NEAR(p.color.a, 0.5f, 0.02f);
    EXPECT_NEAR(ps->size(p), 1.0f, 0.03f);
}

TEST_F(ParticleFixture, DestroyAfterDurationCountsGameTime) {
    ps->duration = 1;
    // The two values give 2 s, or 180 frames, which lies between the 170 and 190 checked here.
    // They are not added up, which would make 270.
    ps->destroyAfterDuration(2);
    rt.runFrames(170);
    EXPECT_NE(rt.find("Smoke_PS"), nullptr);
    rt.runFrames(20);
    EXPECT_EQ(rt.find("Smoke_PS"), nullptr);
}

// The quality level thins particles; the post-processing switch leaves them be.
TEST_F(ParticleFixture, QualityThinsTheParticlesAndTheEffectsSwitchDoesNot) {
    struct Case {
        int level;
        bool effects;
        size_t expected; // bursts of 40 and 1 thinned; a burst keeps one
    };
    // Levels 2, 1 and 0 keep the whole, three quarters and half of the 40, plus the burst of one:
    // 41, 31 and 21. The last two cases repeat levels 2 and 0 with the effects off and expect the
    // same counts.
    for (Case c : {Case{2, true, 41}, Case{1, true, 31}, Case{0, true, 21}, Case{2, false, 41},
                   Case{0, false, 21}}) {
        render->setQualityLevel(c.level);
        render->setHighDetails(c.effects);
        // A new system for each case starts its count at zero; the earlier ones live on in rt with
        // particles of their own.
        auto* fx = rt.createObject("Burst_PS")->add<ParticleSystem>();
        fx->playOnAwake = false;
        fx->looping = false;
        fx->startLifetime = 10;
        fx->rateOverTime = 0;
        fx->bursts = {{0, 40}, {0, 1}};
        fx->play();
        rt.runFrames(1);
        EXPECT_EQ(fx->particleCount(), c.expected)
            << "level " << c.level << " effects " << c.effects;
    }
}
