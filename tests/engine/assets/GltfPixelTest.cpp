// An imported model drawn offscreen and checked by its pixels: an unnamed
// animated node moves (and only it), and a mirrored node (negative scale)
// shows its front, not its culled back; an emissive surface glows unlit.
#include "engine/anim/Animation.h"
#include "engine/app/App.h"
#include "engine/assets/GltfFixture.h"
#include "engine/assets/GltfLoader.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

using namespace engine;
using gltf_fixture::json;

namespace {

constexpr int kW = 160, kH = 120;

// A one-sided unit quad around (cx, cy) in glTF space, its front towards glTF -Z.
int quad(gltf_fixture::File& f, float cx, float cy, int material) {
    std::vector<float> p = {cx + 0.5f, cy - 0.5f, 0, cx - 0.5f, cy - 0.5f, 0,
                            cx + 0.5f, cy + 0.5f, 0, cx - 0.5f, cy + 0.5f, 0};
    return f.mesh(p, {0, 1, 2, 3, 2, 1}, json::object(), material);
}

std::string writeRig() {
    gltf_fixture::File f;
    for (auto [name, c] :
         std::vector<std::pair<const char*, std::array<float, 3>>>{{"Blue", {0, 0, 1}},
                                                                   {"Yellow", {1, 1, 0}},
                                                                   {"Red", {1, 0, 0}},
                                                                   {"Green", {0, 1, 0}}}) {
        f.j["materials"].push_back(
            {{"name", name},
             {"pbrMetallicRoughness", {{"baseColorFactor", {c[0], c[1], c[2], 1}}}},
             {"extras", {{"shader", "Unlit"}}}});
    }
    // A black, lit quad that glows cyan: its colour is all emission.
    f.j["materials"].push_back({{"name", "Glow"},
                                {"pbrMetallicRoughness", {{"baseColorFactor", {0, 0, 0, 1}}}},
                                {"emissiveFactor", {0, 1, 1}}});
    int blue = quad(f, 2, 0, 0), yellow = quad(f, 0, 0, 1), red = quad(f, 0, 0, 2),
        green = quad(f, 0, 0, 3), glow = quad(f, 2, -1.5f, 4);
    f.node({{"name", "Rig"}, {"mesh", blue}, {"children", {1, 2, 3, 4}}});
    f.node({{"mesh", yellow}, {"translation", {-2, -1.5, 0}}});
    f.node({{"mesh", red}});
    f.node({{"name", "Mirror"},
            {"mesh", green},
            {"translation", {-2, 1.5, 0}},
            {"scale", {-1, 1, 1}}});
    f.node({{"name", "Glow"}, {"mesh", glow}});
    f.scene({0});
    int times = f.floats({0, 1}, "SCALAR");
    int moves = f.floats({0, 0, 0, 0, 1.5f, 0}, "VEC3");
    f.j["animations"] = json::array(
        {{{"samplers", {{{"input", times}, {"output", moves}}}},
          {"channels", {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "translation"}}}}}}}});
    return f.write(gltf_fixture::dir("pixels") + "/Rig.gltf");
}

TEST(GltfPixels, AnUnnamedNodeMovesAMirroredNodeShowsItsFrontAndEmissionGlows) {
    Runtime rt;
    auto app = testsupport::StartOffscreen(rt, kW, kH);
    auto* render = rt.subsystem<RenderSystem>();
    ASSERT_TRUE(render && render->hasContext());
    render->settings().fog = false;

    auto t = loadGltfTemplate(rt, writeRig(), "Prefabs/Rig");
    ASSERT_TRUE(t);
    Object* rig = rt.instantiate(*t->root, Vec3(0), identityQuat());
    Object* camObj = rt.createObject("Main Camera");
    camObj->transform().setPosition({0, 0, -6});
    auto* cam = camObj->add<Camera>();
    cam->clearColor = Color(0, 0, 0, 1);

    auto* anim = rig->get<Animation>();
    ASSERT_NE(anim, nullptr);
    anim->state(0)->time = 1;
    anim->sample();
    rt.runFrames(2);
    std::vector<uint8_t> px = render->readPixels();
    writePng(gltf_fixture::dir("pixels") + "/rig.png", kW, kH, px);
    auto at = [&](Vec3 world) {
        Vec3 s = cam->worldToScreen(world);
        int x = std::clamp(static_cast<int>(s.x), 0, kW - 1);
        int y = std::clamp(kH - 1 - static_cast<int>(s.y), 0, kH - 1);
        const uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    using C = std::array<int, 3>;
    EXPECT_EQ(at({0, 1.5f, 0}), (C{255, 0, 0}));     // the red node moved up
    EXPECT_EQ(at({0, 0, 0}), (C{0, 0, 0}));          // and left its place empty
    EXPECT_EQ(at({-2, 0, 0}), (C{0, 0, 255}));       // the root stayed
    EXPECT_EQ(at({2, -1.5f, 0}), (C{255, 255, 0}));  // so did its unnamed sibling
    EXPECT_EQ(at({2, 1.5f, 0}), (C{0, 255, 0}));     // the mirrored quad is drawn
    EXPECT_EQ(at({-2, -1.5f, 0}), (C{0, 255, 255})); // emission lights a black surface
    app->stop(rt);
}

} // namespace
