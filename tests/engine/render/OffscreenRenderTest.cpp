// A small known scene drawn offscreen (real GLES 3 on Mesa, no display) and
// checked by its pixels: a lit red box on a ground plane in dark fog, a
// half-transparent blue quad, and a burst of particles.
#include "engine/app/App.h"
#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace engine;

namespace {

constexpr int kW = 320, kH = 240;

struct Rgb {
    float r, g, b;
};

Object* box(Runtime& rt, const std::string& name, Vec3 pos, Vec3 size, Color c,
            Material::Blend blend = Material::Blend::Opaque) {
    Object* o = rt.createObject(name);
    o->transform().setPosition(pos);
    o->add<MeshHolder>()->mesh = Mesh::box(size);
    auto m = std::make_shared<Material>(name + "Mat");
    m->setMainColor(c);
    m->blend = blend;
    o->add<MeshRenderer>()->materials = {m};
    return o;
}

struct OffscreenScene : ::testing::Test {
    Runtime rt;
    std::unique_ptr<App> app;
    RenderSystem* render = nullptr;
    Camera* cam = nullptr;
    std::vector<uint8_t> px;

    void SetUp() override {
        app = testsupport::StartOffscreen(rt, kW, kH);
        render = rt.subsystem<RenderSystem>();
        ASSERT_TRUE(render->hasContext());

        Object* camObj = rt.createObject("Main Camera");
        camObj->transform().setPosition({0, 3, -10});
        camObj->transform().setRotation(lookRotation(Vec3(0, 1, 0) - Vec3(0, 3, -10)));
        cam = camObj->add<Camera>();
        cam->clearColor = Color(0.05f, 0.05f, 0.08f, 1);
        Object* sun = rt.createObject("Sun");
        sun->transform().setRotation(euler(50, 30, 0));
        sun->add<Light>()->intensity = 1.0f;
        RenderSettings& s = render->settings();
        s.ambient = Color(0.3f, 0.3f, 0.3f, 1);
        s.fog = true;
        s.fogColor = cam->clearColor;
        s.fogStart = 5;
        s.fogEnd = 80;

        box(rt, "Ground", {0, -0.1f, 30}, {100, 0.2f, 100}, Color(0.9f, 0.9f, 0.9f, 1));
        box(rt, "RedBox", {0, 1, 0}, {2, 2, 2}, Color(1, 0.1f, 0.1f, 1));
        Object* quad = rt.createObject("Glass");
        quad->transform().setPosition({-3, 1.5f, -3});
        quad->add<MeshHolder>()->mesh = Mesh::quad({2, 2});
        auto glass = std::make_shared<Material>("Glass");
        glass->shader = Material::Shader::Unlit;
        glass->blend = Material::Blend::Alpha;
        glass->setMainColor(Color(0.1f, 0.2f, 1, 0.5f));
        quad->add<MeshRenderer>()->materials = {glass};
        // Behind the camera: culled.
        box(rt, "Behind", {0, 1, -20}, {1, 1, 1}, Color(0, 1, 0, 1));

        Object* fx = rt.createObject("Sparks_PS");
        fx->transform().setPosition({3.5f, 1, -2});
        auto* ps = fx->add<ParticleSystem>();
        ps->playOnAwake = false;
        ps->shape = ParticleSystem::Shape::Sphere;
        ps->shapeRadius = 0.5f;
        ps->startSpeed = 0.2f;
        ps->startSize = 0.4f;
        ps->startLifetime = 10;
        ps->rateOverTime = 0;
        ps->startColor = Color(1, 0.8f, 0.2f, 1);
        ps->bursts = {{0, 60}};
        ps->looping = false;
        ps->play();

        rt.runFrames(3);
        px = render->readPixels();
        std::filesystem::create_directories(std::string(PILEUP_BUILD_DIR) + "/tests");
        writePng(std::string(PILEUP_BUILD_DIR) + "/tests/offscreen_scene.png", kW, kH, px);
    }
    void TearDown() override {
        if (app) {
            app->stop(rt);
        }
    }

    // Pixel under a world point (rows of px run top to bottom).
    Rgb at(Vec3 world) const {
        Vec3 s = cam->worldToScreen(world);
        int x = std::clamp(static_cast<int>(s.x), 0, kW - 1);
        int y = std::clamp(kH - 1 - static_cast<int>(s.y), 0, kH - 1);
        const uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    }
};

} // namespace

TEST_F(OffscreenScene, DrawsTheSceneItWasGiven) {
    // Not one flat colour.
    std::set<uint32_t> colours;
    for (size_t i = 0; i < px.size(); i += 4) {
        colours.insert(px[i] | (px[i + 1] << 8) | (px[i + 2] << 16));
    }
    EXPECT_GT(colours.size(), 50u);

    // The box's face towards the camera is red, lit by sun and ambient.
    Rgb face = at({0, 1, -1.01f});
    EXPECT_GT(face.r, 0.35f);
    EXPECT_GT(face.r, face.g + 0.2f);
    EXPECT_GT(face.r, face.b + 0.2f);
    // +X is on the right of the picture: the sparks at +X show right of centre.
    EXPECT_GT(cam->worldToScreen({3.5f, 1, -2}).x, kW / 2.0f);

    // Fog: the same ground gets darker (towards the dark fog) with distance.
    Rgb nearGround = at({0, 0, -4});
    Rgb farGround = at({0, 0, 60});
    EXPECT_GT(nearGround.g, farGround.g + 0.2f);
    EXPECT_NEAR(farGround.b, 0.08f, 0.12f);

    // The glass lets the ground through, tinted blue.
    Rgb glass = at({-3, 1.5f, -3});
    EXPECT_GT(glass.b, glass.r + 0.2f);
    EXPECT_GT(glass.g, 0.15f); // not the pure glass colour: something shows through

    // Sparks are drawn as additive billboards: bright over the dark background.
    Rgb sparks = at({3.5f, 1, -2});
    Rgb beside = at({3.5f, 2.5f, -2});
    EXPECT_GT(sparks.r, 0.5f);
    EXPECT_GT(sparks.r, beside.r + 0.3f);

    const RenderStats& st = render->stats();
    EXPECT_EQ(st.drawCalls, 5); // ground, box, glass, sparks, and the colour grade over them
    EXPECT_EQ(st.culledRenderers, 1);
    EXPECT_EQ(st.triangles, 12 + 12 + 2 + 60 * 2 + 1);
}

TEST_F(OffscreenScene, LayersOutsideTheMaskAndDisabledRenderersAreNotDrawn) {
    rt.find("RedBox")->setLayer(5);
    cam->cullingMask = ~(1u << 5);
    rt.find("Glass")->get<MeshRenderer>()->setEnabled(false);
    rt.runFrames(1);
    EXPECT_EQ(render->stats().drawCalls, 3); // ground, sparks, colour grade
    px = render->readPixels();
    Rgb face = at({0, 1, -1.01f});
    EXPECT_LT(face.r, face.g + 0.1f); // the ground behind, not red
}

TEST_F(OffscreenScene, RendersIntoACubeFaceByFace) {
    auto cube = Texture::cubeTarget(32);
    Object* probe = rt.createObject("Probe");
    probe->transform().setPosition({0, 1, -3});
    auto* pc = probe->add<Camera>();
    pc->renderEveryFrame = false;
    pc->farClip = 200;
    EXPECT_TRUE(pc->renderToCube(cube, 1 << 4)); // +Z only: faces the red box
    EXPECT_FALSE(pc->renderToCube(Texture::fromPixels(1, 1, {0, 0, 0, 0}), 63));
    // A body material reading the cube draws without errors.
    auto body = std::make_shared<Material>("Body");
    body->shader = Material::Shader::Body;
    body->setTexture("_CubeMap", cube);
    body->setTexture("_Damage", Texture::solid(0, 0, 0, 0));
    rt.find("RedBox")->get<MeshRenderer>()->materials = {body};
    rt.runFrames(1);
    // The face drawn before the frame counts in that frame, and only in that one.
    EXPECT_GT(render->stats().drawCalls, 5);
    rt.runFrames(1);
    EXPECT_EQ(render->stats().drawCalls, 5);
}

TEST_F(OffscreenScene, CubeFacesShowWhatLiesThatWay) {
    box(rt, "GreenWall", {-6, 1, -3}, {0.5f, 6, 6}, Color(0.1f, 1, 0.1f, 1));
    box(rt, "BlueCar", {6, 1, -3}, {0.5f, 6, 6}, Color(0.1f, 0.1f, 1, 1))->setLayer(8);
    box(rt, "Marker", {4, 1, 2}, {1, 1, 1}, Color(1, 1, 0.1f, 1));
    auto cube = Texture::cubeTarget(32);
    Object* probe = rt.createObject("Probe");
    probe->transform().setPosition({0, 1, -3});
    auto* pc = probe->add<Camera>();
    pc->renderEveryFrame = false;
    pc->cullingMask = ~(1u << 8); // a reflection without the car itself
    // Every face but -Z: that one keeps the target's first black.
    ASSERT_TRUE(pc->renderToCube(cube, 63 & ~(1 << 5)));
    std::vector<uint8_t> faces[6];
    for (int f = 0; f < 6; ++f) {
        faces[f] = render->readCubeFace(cube, f);
        ASSERT_EQ(faces[f].size(), 32u * 32u * 4u);
    }
    auto at = [&](int face, int x, int y) {
        const uint8_t* p = &faces[face][(y * 32 + x) * 4];
        return Rgb{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    };
    const Color sky = pc->clearColor;
    auto isSky = [&](Rgb c) {
        return std::abs(c.r - sky.r) < 0.02f && std::abs(c.b - sky.b) < 0.02f;
    };
    // Each face shows what lies that way, lit as the main view lights it (the
    // faces towards the probe, not the far sides seen from inside).
    Rgb ahead = at(4, 16, 16);
    EXPECT_GT(ahead.r, 0.35f); // the red box, its sunlit near face
    EXPECT_GT(ahead.r, ahead.g + 0.2f);
    Rgb below = at(3, 16, 16);
    EXPECT_GT(below.g, 0.6f);                           // the sunlit ground
    EXPECT_GT(at(1, 16, 16).g, at(1, 16, 16).r + 0.2f); // the green wall at -X
    // The car's layer is left out: +X shows the sky behind it.
    EXPECT_TRUE(isSky(at(0, 16, 16)));
    EXPECT_TRUE(isSky(at(2, 16, 16)));
    EXPECT_EQ(at(5, 16, 16).r + at(5, 16, 16).g + at(5, 16, 16).b, 0.0f);
    // The layout GL samples: on +Z, +X is right and -Y is at the top row.
    Rgb marker = at(4, 29, 16);
    EXPECT_GT(marker.g, 0.35f);
    EXPECT_GT(marker.r, marker.b + 0.2f);
    EXPECT_FALSE(at(4, 2, 16).g > 0.35f && at(4, 2, 16).r > at(4, 2, 16).b + 0.2f);
    EXPECT_GT(at(4, 16, 1).g, 0.6f); // ground
    EXPECT_TRUE(isSky(at(4, 16, 30)));
    EXPECT_TRUE(render->readCubeFace(Texture::cubeTarget(8), 0).empty()); // never drawn
}

TEST_F(OffscreenScene, BatchedCopiesLookAsDrawnOneByOne) {
    // Copies of one mesh and material, turned, stretched and mirrored (their normals
    // must still face out and catch the sun the same way), and two more spark systems.
    auto mesh = Mesh::box({1, 1, 1});
    auto mat = std::make_shared<Material>("Crate");
    mat->setMainColor(Color(0.2f, 0.8f, 0.3f, 1));
    for (int i = 0; i < 12; ++i) {
        Object* o = rt.createObject("Crate");
        o->transform().setPosition({-5.0f + i, 0.6f, 4.0f + (i % 3)});
        o->transform().setRotation(euler(0, i * 29.0f, i * 7.0f));
        o->transform().setLocalScale(Vec3(i % 2 ? -1.0f : 1.0f, 1.0f + 0.2f * (i % 4), 0.7f));
        o->add<MeshHolder>()->mesh = mesh;
        o->add<MeshRenderer>()->materials = {mat};
    }
    for (float x : {-1.5f, 1.5f}) {
        Object* fx = rt.createObject("Sparks_PS");
        fx->transform().setPosition({x, 2.5f, -2});
        auto* ps = fx->add<ParticleSystem>();
        ps->playOnAwake = false;
        ps->startSpeed = 0;
        ps->startSize = 0.3f;
        ps->startLifetime = 10;
        ps->rateOverTime = 0;
        ps->startColor = Color(0.3f, 0.6f, 1, 1);
        ps->bursts = {{0, 5}};
        ps->looping = false;
        ps->play();
    }
    rt.runFrames(1);
    std::vector<uint8_t> batched = render->readPixels();
    int batchedCalls = render->stats().drawCalls;
    render->setBatching(false);
    render->render();
    std::vector<uint8_t> single = render->readPixels();
    int singleCalls = render->stats().drawCalls;

    EXPECT_EQ(singleCalls, 4 + 12 + 2 + 1);
    // Ground, red box, crates, the mirrored crates (drawn with the front face turned),
    // glass, every spark, the colour grade.
    EXPECT_EQ(batchedCalls, 7);
    int differing = 0;
    for (size_t i = 0; i < batched.size(); ++i) {
        differing += std::abs(batched[i] - single[i]) > 6;
    }
    EXPECT_LT(differing, 40); // only where sparks of different systems overlap
}

TEST_F(OffscreenScene, LowQualityDrawsNothingPastItsDrawDistance) {
    cam->farClip = 1000;
    box(rt, "FarTower", {0, 20, 300}, {20, 40, 20}, Color(1, 1, 1, 1));
    struct Case {
        int level;
        int drawCalls;
    };
    // The tower stands 290 m off; Low has no colour grade pass either.
    for (Case c : {Case{2, 6}, Case{1, 6}, Case{0, 4}}) {
        render->setQualityLevel(c.level);
        rt.runFrames(1);
        EXPECT_EQ(render->stats().drawCalls, c.drawCalls) << "level " << c.level;
    }
}

TEST_F(OffscreenScene, LowQualityDrawsSmallerAndScalesUpToTheWholeFrame) {
    render->setQualityLevel(0);
    rt.runFrames(1);
    px = render->readPixels();
    // The same picture, only softer: the box is still red where it stood, the far
    // ground still fogged, the corners filled.
    Rgb face = at({0, 1, -1.01f});
    EXPECT_GT(face.r, 0.35f);
    EXPECT_GT(face.r, face.g + 0.2f);
    Rgb farGround = at({0, 0, 60});
    EXPECT_NEAR(farGround.b, 0.08f, 0.12f);
    for (size_t corner : {size_t{0}, px.size() - 4}) {
        EXPECT_EQ(px[corner + 3], 255); // drawn, not left empty
    }
    Rgb nearGround = at({0, 0, -4});
    EXPECT_GT(nearGround.g, farGround.g + 0.2f);
}

TEST_F(OffscreenScene, PostEffectsFollowTheEffectsSwitchAndTheLevel) {
    struct Case {
        int level;
        bool effects;
        bool post;
    };
    for (Case c :
         {Case{2, true, true}, Case{2, false, false}, Case{1, true, true}, Case{0, true, false}}) {
        render->setQualityLevel(c.level);
        render->setHighDetails(c.effects);
        EXPECT_EQ(render->postEffects(), c.post) << "level " << c.level;
    }
    // The vignette darkens the lit ground in the bottom corners; the middle of
    // the picture keeps its brightness.
    auto grey = [&](int x, int y) {
        const uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 4];
        return (p[0] + p[1] + p[2]) / (3 * 255.0f);
    };
    render->setQualityLevel(2);
    render->setHighDetails(false);
    rt.runFrames(1);
    px = render->readPixels();
    const float cornerOff = grey(2, kH - 3), middleOff = grey(kW / 2, kH / 2);
    render->setHighDetails(true);
    rt.runFrames(1);
    px = render->readPixels();
    const float cornerOn = grey(2, kH - 3), middleOn = grey(kW / 2, kH / 2);
    EXPECT_GT(cornerOff, 0.3f);
    EXPECT_LT(cornerOn, cornerOff * 0.9f);
    EXPECT_NEAR(middleOn, middleOff, 0.08f);
}

// Edited rows of a drawn picture reach the screen in their place (pictures go
// up bottom row first), the rows left alone stay, and a whole new picture of
// another size replaces it.
TEST_F(OffscreenScene, EditedRowsOfAPictureShowWhereTheyWereEdited) {
    Object* sign = rt.createObject("Sign");
    sign->transform().setPosition({0, 2.6f, -7});
    sign->add<MeshHolder>()->mesh = Mesh::quad({2, 2});
    auto mat = std::make_shared<Material>("Sign");
    mat->shader = Material::Shader::Unlit;
    // Top row red, bottom row blue, sampled without blending between them.
    auto pic = Texture::fromPixels(1, 2, {255, 0, 0, 255, 0, 0, 255, 255}, "Sign");
    pic->linearFilter = false;
    pic->mipmaps = false;
    mat->setTexture("_MainTex", pic);
    sign->add<MeshRenderer>()->materials = {mat};
    const Vec3 top{0, 3.1f, -7}, bottom{0, 2.1f, -7};
    auto draw = [&] {
        rt.runFrames(1);
        px = render->readPixels();
    };
    draw();
    EXPECT_GT(at(top).r, at(top).b + 0.5f);
    EXPECT_GT(at(bottom).b, at(bottom).r + 0.5f);

    pic->editPixels()[1] = 255; // the top row turns yellow
    pic->markRowsChanged(0, 1);
    draw();
    EXPECT_GT(at(top).g, 0.5f);
    EXPECT_GT(at(bottom).b, at(bottom).g + 0.5f);
    pic->setPixel(0, 1, 0, 255, 0); // the bottom row turns green
    draw();
    EXPECT_GT(at(top).r, 0.5f);
    EXPECT_GT(at(bottom).g, at(bottom).b + 0.5f);

    pic->setPixels(2, 1, {255, 255, 255, 255, 255, 255, 255, 255}); // white, one row
    draw();
    EXPECT_GT(at(top).b, 0.7f);
    EXPECT_GT(at(bottom).b, 0.7f);
}

// Mipmaps made ahead (the raw pictures') are the ones drawn when a picture is
// seen small; once its pixels change, the GPU makes them from the new pixels.
TEST_F(OffscreenScene, MipmapsMadeAheadAreDrawnUntilThePictureChanges) {
    Object* sign = rt.createObject("FarSign");
    sign->transform().setPosition({0, 2.6f, -7});
    sign->add<MeshHolder>()->mesh = Mesh::quad({0.2f, 0.2f});
    auto mat = std::make_shared<Material>("FarSign");
    mat->shader = Material::Shader::Unlit;
    // Red up close, blue in every smaller level: only the levels tell them apart.
    std::vector<uint8_t> red(64 * 64 * 4);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255, red[i + 3] = 255;
    }
    auto pic = Texture::fromPixels(64, 64, red, "FarSign");
    std::vector<std::vector<uint8_t>> levels;
    for (int s = 32; s >= 1; s /= 2) {
        std::vector<uint8_t> blue(static_cast<size_t>(s) * s * 4);
        for (size_t i = 0; i < blue.size(); i += 4) {
            blue[i + 2] = 255, blue[i + 3] = 255;
        }
        levels.push_back(blue);
    }
    EXPECT_FALSE(pic->setMipLevels({levels.begin(), levels.end() - 1})); // not down to 1x1
    ASSERT_TRUE(pic->setMipLevels(levels));
    mat->setTexture("_MainTex", pic);
    sign->add<MeshRenderer>()->materials = {mat};
    rt.runFrames(1);
    px = render->readPixels();
    Rgb small = at({0, 2.6f, -7});
    EXPECT_GT(small.b, small.r + 0.5f);
    EXPECT_TRUE(pic->mipLevels().empty()); // the GPU keeps them

    pic->setPixel(0, 0, 255, 0, 0); // changed: the GPU's own mipmaps, all red
    EXPECT_TRUE(pic->mipLevels().empty());
    rt.runFrames(1);
    px = render->readPixels();
    small = at({0, 2.6f, -7});
    EXPECT_GT(small.r, small.b + 0.5f);
}
