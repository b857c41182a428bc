// Colour spaces: a glTF grey ramp made elsewhere, whose factors are linear as
// glTF defines, shows at its true brightness (a 0.16 linear grey is about 0.44
// on screen, not near black), and material colours, given as display colours,
// show as given under full light.
#include "engine/app/App.h"
#include "engine/assets/GltfLoader.h"
#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/internal/ColorSpace.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <cstring>
#include <filesystem>

using namespace engine;

namespace {

constexpr int kW = 320, kH = 120;
// The values crowd the dark end, where linear and display brightness differ most: 0.02 linear
// shows at about 0.15.
const float kRamp[] = {0.0f, 0.02f, 0.05f, 0.16f, 0.214f, 0.5f, 1.0f}; // linear

// One double-sided unit quad per grey, side by side along x, as a modelling tool
// would write them: linear factors, no extras.
std::string writeRamp() {
    tinygltf::Model m;
    m.asset.version = "2.0";
    const float pos[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0};
    const uint16_t idx[] = {0, 1, 2, 0, 2, 3};
    tinygltf::Buffer buf;
    // The seven patches share one buffer: 48 bytes of positions, then 12 bytes of indices, 60 in
    // all. The two views below cut it at byte 48.
    buf.data.resize(sizeof pos + sizeof idx);
    std::memcpy(buf.data.data(), pos, sizeof pos);
    std::memcpy(buf.data.data() + sizeof pos, idx, sizeof idx);
    m.buffers.push_back(buf);
    tinygltf::BufferView vp, vi;
    vp.buffer = vi.buffer = 0;
    vp.byteLength = sizeof pos;
    vi.byteOffset = sizeof pos;
    vi.byteLength = sizeof idx;
    m.bufferViews = {vp, vi};
    tinygltf::Accessor ap, ai;
    ap.bufferView = 0;
    ap.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    ap.count = 4;
    ap.type = TINYGLTF_TYPE_VEC3;
    // glTF requires the bounds on a POSITION accessor, and they must match the vertices above.
    ap.minValues = {-0.5, -0.5, 0};
    ap.maxValues = {0.5, 0.5, 0};
    ai.bufferView = 1;
    ai.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
    ai.count = 6;
    ai.type = TINYGLTF_TYPE_SCALAR;
    m.accessors = {ap, ai};
    tinygltf::Scene scene;
    tinygltf::Node root;
    root.name = "Ramp";
    // In glTF the material belongs to the primitive, so each grey needs a mesh of its own, though
    // all of them use accessors 0 and 1.
    for (size_t i = 0; i < std::size(kRamp); ++i) {
        tinygltf::Material mat;
        mat.name = "Grey" + std::to_string(i);
        mat.pbrMetallicRoughness.baseColorFactor = {kRamp[i], kRamp[i], kRamp[i], 1};
        mat.doubleSided = true;
        m.materials.push_back(mat);
        tinygltf::Primitive prim;
        prim.attributes["POSITION"] = 0;
        prim.indices = 1;
        prim.mode = TINYGLTF_MODE_TRIANGLES;
        prim.material = static_cast<int>(i);
        tinygltf::Mesh mesh;
        mesh.primitives.push_back(prim);
        m.meshes.push_back(mesh);
        tinygltf::Node n;
        n.name = "Patch" + std::to_string(i);
        n.mesh = static_cast<int>(i);
        // Centres run from -3 to 3, and with quads one unit wide the patches touch without
        // overlapping.
        n.translation = {static_cast<double>(i) - 3.0, 0, 0};
        m.nodes.push_back(n);
        // The root is inserted at the front after the loop and moves every patch up by one, so
        // patch i ends up as node i + 1.
        root.children.push_back(static_cast<int>(i) + 1);
    }
    m.nodes.insert(m.nodes.begin(), root);
    scene.nodes = {0};
    m.scenes.push_back(scene);
    m.defaultScene = 0;
    std::string dir = std::string(PILEUP_BUILD_DIR) + "/tests/gltf";
    std::filesystem::create_directories(dir);
    std::string file = dir + "/GreyRamp.glb";
    tinygltf::TinyGLTF writer;
    // The flags embed images and buffers, turn pretty printing off and choose the binary form, so
    // the one .glb file is complete by itself.
    EXPECT_TRUE(writer.WriteGltfSceneToFile(&m, file, true, true, false, true));
    return file;
}

struct ColourScene : ::testing::Test {
    Runtime rt;
    std::unique_ptr<App> app;
    RenderSystem* render = nullptr;
    Camera* cam = nullptr;

    void SetUp() override {
        app = testsupport::StartOffscreen(rt, kW, kH);
        render = rt.subsystem<RenderSystem>();
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(render->hasContext());
        Object* camObj = rt.createObject("Main Camera");
        camObj->transform().setPosition({0, 0, -4});
        cam = camObj->add<Camera>();
        cam->clearColor = Color(0, 0, 0, 1);
        // No sun, white ambient: every surface shows its own colour.
        // The pipeline's own values: the post effects' colour grade is a look laid over them.
        render->setHighDetails(false);
        render->settings().ambient = Color(1, 1, 1, 1);
        render->settings().fog = false;
    }
    void TearDown() override {
        // SetUp may have failed before app was set, so it is checked before use.
        if (app) {
            app->stop(rt);
        }
    }
    // Projects a world point and reads the green channel there, which is enough because greys have
    // equal channels. Screen y counts from the bottom and pixel rows from the top, so y is
    // flipped: screen (160, 60) is row 59, byte (59 * 320 + 160) * 4 + 1. Clamping makes a point
    // off the screen read an edge pixel instead of running past the buffer.
    float grey(const std::vector<uint8_t>& px, Vec3 world) const {
        Vec3 s = cam->worldToScreen(world);
        int x = std::clamp(static_cast<int>(s.x), 0, kW - 1);
        int y = std::clamp(kH - 1 - static_cast<int>(s.y), 0, kH - 1);
        return px[(static_cast<size_t>(y) * kW + x) * 4 + 1] / 255.0f;
    }
};

} // namespace

TEST_F(ColourScene, LinearGltfRampShowsAtItsTrueBrightness) {
    std::shared_ptr<Template> ramp = loadGltfTemplate(rt, writeRamp(), "GreyRamp");
    ASSERT_TRUE(ramp && ramp->root);
    rt.instantiate(*ramp->root);
    rt.runFrames(2);
    std::vector<uint8_t> px = render->readPixels();
    // Written before the comparisons, so the picture is there to look at when one fails.
    writePng(std::string(PILEUP_BUILD_DIR) + "/tests/grey_ramp.png", kW, kH, px);
    for (size_t i = 0; i < std::size(kRamp); ++i) {
        // The loader mirrors x: patch i sits at x = 3 - i.
        float shown = grey(px, {3.0f - static_cast<float>(i), 0, 0});
        // Allows two and a half steps of an 8-bit channel, about 0.01, far less than the gap
        // between linear and display values in the mid greys.
        EXPECT_NEAR(shown, linearToSrgb(kRamp[i]), 2.5f / 255) << "linear grey " << kRamp[i];
    }
}

TEST_F(ColourScene, DisplayColoursShowAsGiven) {
    const float greys[] = {0.1f, 0.3f, 0.5f, 0.8f};
    for (size_t i = 0; i < std::size(greys); ++i) {
        Object* o = rt.createObject("Patch");
        // Centres at -1.8, -0.6, 0.6 and 1.8 leave 0.2 between boxes one unit wide, so no sample
        // falls on a neighbour.
        o->transform().setPosition({static_cast<float>(i) * 1.2f - 1.8f, 0, 0});
        o->add<MeshHolder>()->mesh = Mesh::box({1, 1, 0.1f});
        auto m = std::make_shared<Material>("Grey");
        m->setMainColor(Color(greys[i], greys[i], greys[i], 1));
        o->add<MeshRenderer>()->materials = {m};
    }
    rt.runFrames(2);
    std::vector<uint8_t> px = render->readPixels();
    for (size_t i = 0; i < std::size(greys); ++i) {
        // The box's front face is at z -0.05, towards the camera at -4, and the sample point sits
        // just before it. These objects did not come through the glTF loader, so x is not
        // mirrored.
        float shown = grey(px, {static_cast<float>(i) * 1.2f - 1.8f, 0, -0.06f});
        EXPECT_NEAR(shown, greys[i], 2.5f / 255) << "display grey " << greys[i];
    }
}

TEST(ColourSpace, CurvesRoundTripAndKeepAlpha) {
    // The samples cover both parts of the standard sRGB curve: 0.003 and 0.04 lie on its straight
    // piece, which ends at 0.04045, and the larger ones on the power curve.
    for (float c : {0.0f, 0.003f, 0.04f, 0.2f, 0.5f, 0.9f, 1.0f}) {
        EXPECT_NEAR(linearToSrgb(srgbToLinear(c)), c, 1e-5f);
    }
    // Pins the direction and the shape of the curve, since a round trip would also succeed if both
    // functions returned their input.
    EXPECT_NEAR(srgbToLinear(0.5f), 0.2140f, 1e-4f);
    // Alpha is coverage, not brightness, so it has to come through exactly.
    EXPECT_EQ(srgbToLinear(Color(0.5f, 0.5f, 0.5f, 0.25f)).a, 0.25f);
}
