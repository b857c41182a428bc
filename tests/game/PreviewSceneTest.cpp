// The preview frames what a model draws, however small or large, and plays
// what it animates.
#include "game/PreviewScene.h"
#include "engine/anim/Animation.h"
#include "engine/app/App.h"
#include "engine/assets/GltfFixture.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

using namespace engine;
using gltf_fixture::json;

namespace {

constexpr int kW = 160, kH = 120;

// A red box of the given edge (glTF space), its centre off the origin, with a clip that
// moves a marker node up.
std::string writeBox(const std::string& name, float edge) {
    gltf_fixture::File f;
    f.j["materials"] = json::array({{{"pbrMetallicRoughness", {{"baseColorFactor", {1, 0, 0, 1}}}},
                                     {"extras", {{"shader", "Unlit"}}}}});
    float h = edge / 2, c = edge * 3;
    std::vector<float> p;
    for (int i = 0; i < 8; ++i) {
        p.insert(p.end(), {c + (i & 1 ? h : -h), (i & 2 ? h : -h), (i & 4 ? h : -h)});
    }
    // Both windings of every face: seen from anywhere.
    std::vector<uint16_t> faces = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                   2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    std::vector<uint16_t> both = faces;
    for (size_t i = 0; i < faces.size(); i += 3) {
        both.insert(both.end(), {faces[i], faces[i + 2], faces[i + 1]});
    }
    f.mesh(p, both, json::object(), 0);
    f.node({{"name", name}, {"mesh", 0}, {"children", {1}}});
    f.node({{"name", "Marker"}});
    f.scene({0});
    int times = f.floats({0, 1}, "SCALAR");
    int moves = f.floats({0, 0, 0, 0, 1, 0}, "VEC3");
    f.j["animations"] = json::array(
        {{{"samplers", {{{"input", times}, {"output", moves}}}},
          {"channels", {{{"sampler", 0}, {"target", {{"node", 1}, {"path", "translation"}}}}}}}});
    return f.write(gltf_fixture::dir("preview/Prefabs") + "/" + name + ".gltf");
}

TEST(PreviewScene, FramesTheModelsBoundsAndPlaysItsAnimation) {
    for (auto [name, edge] : {std::pair{"Tiny", 0.05f}, std::pair{"Huge", 400.0f}}) {
        SCOPED_TRACE(name);
        Runtime rt;
        auto app = testsupport::StartOffscreen(rt, kW, kH);
        writeBox(name, edge);
        rt.resources().addRoot(gltf_fixture::dir("preview"));
        ASSERT_TRUE(RegisterPreviewScene(rt, std::string("Prefabs/") + name, ""));
        rt.loadSceneNow("Preview");
        rt.runFrames(30);
        std::vector<uint8_t> px = rt.subsystem<RenderSystem>()->readPixels();
        // The box fills the middle of the picture and stays inside it.
        auto red = [&](int x, int y) {
            const uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 4];
            return p[0] > 200 && p[1] < 60 && p[2] < 60;
        };
        EXPECT_TRUE(red(kW / 2, kH / 2));
        int reds = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                reds += red(x, y);
            }
        }
        EXPECT_GT(reds, kW * kH / 20);
        for (int x = 0; x < kW; ++x) {
            EXPECT_FALSE(red(x, 0) || red(x, kH - 1)) << "cropped";
        }
        Object* marker = rt.find("Marker");
        ASSERT_NE(marker, nullptr);
        EXPECT_GT(marker->transform().localPosition().y, 0.1f); // the clip plays
        app->stop(rt);
    }
}

} // namespace
