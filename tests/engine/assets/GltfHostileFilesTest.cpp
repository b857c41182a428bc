// Files a modder's tool (or a broken download) may produce: each is refused
// with a message that names what is wrong, or loads with a warning for what is
// left out, and none crashes, escapes the asset folders or eats the memory.
#include "engine/anim/Animation.h"
#include "engine/app/App.h"
#include "engine/assets/GltfFixture.h"
#include "engine/assets/GltfLoader.h"
#include "engine/core/Log.h"
#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace engine;
using gltf_fixture::File;
using gltf_fixture::json;

namespace {

// GoogleTest builds a new fixture for each test, so the Runtime starts fresh and an asset root
// added by one test is not seen by the next.
struct GltfFaults : ::testing::Test {
    Runtime rt;
    void SetUp() override { registerPresentationTypes(); }

    // The resource path is the same whatever file is loaded. It is where the root's name "Model"
    // comes from in the axis test, whose file is Sedan.gltf.
    std::shared_ptr<Template> load(const std::string& path) {
        return loadGltfTemplate(rt, path, "Prefabs/Model");
    }
    // The error a file is refused with, or "loaded".
    std::string refusal(const std::string& path) {
        // Exceptions of the JSON library do not derive from std::runtime_error, so one that leaked
        // out of the loader would fail the test instead of passing for a refusal.
        try {
            load(path);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "loaded";
    }
    // A triangle on a plain root, its colours in accessor 3.
    static File triangleWithColours() {
        File f;
        // The colours are appended first, so accessor and view 0 hold colours, 1 positions and 2
        // indices. The cases below break them by these numbers.
        int col = f.floats({1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1}, "VEC4");
        f.triangle({{"COLOR_0", col}});
        f.node({{"name", "Body"}, {"mesh", 0}});
        f.scene({0});
        return f;
    }
};

// For positions of 12 bytes the product wraps to 12 in the same way, so a check that multiplies
// first would see one small element. It is kept as text and parsed so that it stays an exact
// integer; a double would round it to 2^62.
const char* kHuge = "4611686018427387905"; // 2^62 + 1: count * 16 wraps to 16

TEST_F(GltfFaults, AccessorsAreCheckedAgainstTheirBufferBeforeAnythingIsRead) {
    struct Case {
        const char* what;
        std::function<void(json&)> breakIt;
        const char* message;
    };
    // Each entry edits an otherwise good file and gives a piece of the message expected. The
    // positions are three elements of 12 bytes, 36 in all, so a stride of 4 makes them overlap and
    // an offset of 4000 lies far outside.
    const std::vector<Case> cases = {
        {"a colour count whose byte size wraps",
         [](json& j) { j["accessors"][0]["count"] = json::parse(kHuge); }, "reads past its buffer"},
        {"a position count whose byte size wraps",
         [](json& j) { j["accessors"][1]["count"] = json::parse(kHuge); }, "reads past its buffer"},
        {"an index count whose byte size wraps",
         [](json& j) { j["accessors"][2]["count"] = json::parse(kHuge); }, "reads past its buffer"},
        {"a stride shorter than one element",
         [](json& j) { j["bufferViews"][1]["byteStride"] = 4; }, "overlap"},
        {"an accessor offset past its view",
         [](json& j) { j["accessors"][1]["byteOffset"] = 4000; }, "reads past its buffer"},
        {"a view past its buffer", [](json& j) { j["bufferViews"][1]["byteLength"] = 1 << 20; },
         "past the end of its buffer"},
        {"a view into a buffer that does not exist",
         [](json& j) { j["bufferViews"][1]["buffer"] = 7; }, "buffer 7 does not exist"},
        {"indices as floats", [](json& j) { j["accessors"][2]["componentType"] = 5126; },
         "not unsigned integers"},
        {"an index past the vertices",
         [](json& j) {
             // Three 32-bit indices from byte 12 end at byte 24, inside the 36-byte view, so the
             // reads are in bounds and the index value alone is wrong.
             j["accessors"][2]["bufferView"] = 1; // the positions' floats read as indices
             j["accessors"][2]["componentType"] = 5125;
             j["accessors"][2]["byteOffset"] = 12; // -1.0f is 0xbf800000
         },
         "index out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is built anew for each case, so one case's damage does not carry into the next
        // even though they share a path.
        File f = triangleWithColours();
        c.breakIt(f.j);
        std::string path = f.write(gltf_fixture::dir("accessors") + "/Case.gltf");
        EXPECT_NE(refusal(path).find(c.message), std::string::npos) << refusal(path);
    }
}

TEST_F(GltfFaults, AnimationRotationsWithAWrappingCountAreRefused) {
    File f = triangleWithColours();
    int times = f.floats({0, 1}, "SCALAR");
    int turns = f.floats({0, 0, 0, 1, 0, 0.7071f, 0, 0.7071f}, "VEC4");
    // A quaternion takes 16 bytes, so the byte size wraps to 16 here and would seem to fit in the
    // 32 bytes present. The keys go through the animation reader, not the mesh reader the cases
    // above exercise.
    f.j["accessors"][turns]["count"] = json::parse(kHuge);
    f.j["animations"] = json::array(
        {{{"samplers", {{{"input", times}, {"output", turns}}}},
          {"channels", {{{"sampler", 0}, {"target", {{"node", 0}, {"path", "rotation"}}}}}}}});
    std::string path = f.write(gltf_fixture::dir("accessors") + "/Turns.gltf");
    EXPECT_NE(refusal(path).find("reads past its buffer"), std::string::npos) << refusal(path);
}

TEST_F(GltfFaults, AFileMayNotAskForMoreMemoryThanItsShare) {
    // 1 KB of JSON asking for 2 x 10^7 colours without data: refused before they exist.
    File f = triangleWithColours();
    // An accessor without a view stands for zeros in glTF, so no amount of file data limits its
    // count. At four floats a colour, 20000000 of them would take 320 MB.
    f.j["accessors"][0].erase("bufferView");
    f.j["accessors"][0]["count"] = 20000000;
    f.j["accessors"][1]["count"] = 3;
    std::string path = f.write(gltf_fixture::dir("memory") + "/Greedy.gltf");
    EXPECT_NE(refusal(path).find("more memory than one model may use"), std::string::npos)
        << refusal(path);
}

TEST_F(GltfFaults, DeepJsonIsRefusedBeforeTheParserRuns) {
    // The brackets balance, so the text is valid JSON at whatever depth and the depth is the sole
    // ground for refusing it.
    auto nested = [](int depth) {
        return std::string(static_cast<size_t>(depth), '[') +
               std::string(static_cast<size_t>(depth), ']');
    };
    auto file = [&](int depth) {
        return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
                   "nodes": [{"name": "N", "extras": {"deep": )" +
               nested(depth) + "}}]}";
    };
    std::string dir = gltf_fixture::dir("nesting");
    gltf_fixture::writeText(dir + "/Deep.gltf", file(200000));
    EXPECT_NE(refusal(dir + "/Deep.gltf").find("nested deeper than"), std::string::npos);

    // The same JSON inside a .glb.
    std::string jsonText = file(200000);
    // Chunks in a .glb are a multiple of four bytes long, and a JSON chunk is padded with spaces,
    // which leave its meaning unchanged.
    while (jsonText.size() % 4) {
        jsonText += ' ';
    }
    std::string glb = "glTF";
    // Appends the value in the machine's own byte order. The format is little-endian, so this
    // helper relies on a little-endian machine.
    auto u32 = [&](uint32_t v) { glb.append(reinterpret_cast<const char*>(&v), 4); };
    u32(2);
    // The total length counts the 12-byte file header and the 8-byte chunk header, 20 in all, plus
    // the padded JSON. The chunk's own length, written next, counts the JSON alone.
    u32(static_cast<uint32_t>(20 + jsonText.size()));
    u32(static_cast<uint32_t>(jsonText.size()));
    u32(0x4E4F534A);
    glb += jsonText;
    gltf_fixture::writeText(dir + "/Deep.glb", glb);
    EXPECT_NE(refusal(dir + "/Deep.glb").find("nested deeper than"), std::string::npos);

    // The limit must leave room for ordinary nesting: twenty levels inside extras still load.
    gltf_fixture::writeText(dir + "/Modest.gltf", file(20));
    EXPECT_EQ(refusal(dir + "/Modest.gltf"), "loaded");
}

TEST_F(GltfFaults, ExternalFilesComeOnlyFromInsideTheAssetFolders) {
    namespace fs = std::filesystem;
    std::string base = gltf_fixture::dir("uris");
    // The assets folder and the outside folder are siblings under base, so a model in
    // assets/Prefabs reaches the outside one by climbing two levels.
    std::string root = base + "/assets";
    rt.resources().addRoot(root);
    File data = triangleWithColours();
    // Real files beside and outside the assets, so only the rule can refuse them.
    data.write(base + "/outside/Stolen.gltf", "secret.bin");
    data.write(root + "/Shared/Holder.gltf", "ok.bin");
    std::vector<uint8_t> png = gltf_fixture::tinyPng();
    gltf_fixture::writeText(base + "/outside/secret.png", std::string(png.begin(), png.end()));

    // Writes a good model with its bytes beside it, then points the buffer at the given uri. The
    // result depends on that uri alone, since the rest of the model loads.
    auto withBuffer = [&](const std::string& uri) {
        File f = triangleWithColours();
        std::string path = f.write(root + "/Prefabs/Model.gltf", "unused.bin");
        // write adds the buffers entry to its own copy, so it has to be read back from disk before
        // it can be changed. The reading stream is closed by the time the file is overwritten.
        json j = json::parse(std::ifstream(path));
        j["buffers"][0]["uri"] = uri;
        gltf_fixture::writeText(path, j.dump());
        return path;
    };
    EXPECT_NE(refusal(withBuffer("../../outside/secret.bin")).find("outside the asset folders"),
              std::string::npos);
    // fs::absolute makes the path absolute even if the build folder was given as a relative one,
    // so this case meets the rule it is meant for.
    EXPECT_NE(refusal(withBuffer(fs::absolute(base + "/outside/secret.bin").string()))
                  .find("is absolute"),
              std::string::npos);
    // The same climb with its slashes percent-encoded. The message is left open, because it
    // depends on whether the uri is decoded before or after the path is checked.
    EXPECT_NE(refusal(withBuffer("..%2F..%2Foutside%2Fsecret.bin")), "loaded");
    // Climbing out of Prefabs is allowed as long as the path ends inside the root, so the rule
    // cannot be a plain ban on "..".
    EXPECT_EQ(refusal(withBuffer("../Shared/ok.bin")), "loaded"); // elsewhere in the assets

    // A picture from outside is refused too; the model stays, untextured.
    File f = triangleWithColours();
    // The picture is reached through a chain of indices: the primitive names material 0, that
    // names texture 0, and that names image 0.
    f.j["images"] = json::array({{{"uri", "../../outside/secret.png"}}});
    f.j["textures"] = json::array({{{"source", 0}}});
    f.j["materials"] =
        json::array({{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}});
    f.j["meshes"][0]["primitives"][0]["material"] = 0;
    std::string path = f.write(root + "/Prefabs/Picture.gltf");
    // The capture has to exist before the load, or the warnings would be gone by the time they are
    // looked for.
    log::Capture logs;
    auto t = load(path);
    ASSERT_TRUE(t);
    EXPECT_TRUE(logs.contains(log::Level::Warning, "outside the asset folders"));
    EXPECT_TRUE(
        logs.contains(log::Level::Warning, "image 0 (../../outside/secret.png) is missing"));
    EXPECT_FALSE(t->root->get<MeshRenderer>()->sharedMaterial()->hasTexture("_MainTex"));
}

TEST_F(GltfFaults, AnUnreadRequiredExtensionIsNamed) {
    File f = triangleWithColours();
    f.j["extensionsUsed"] = {"KHR_draco_mesh_compression"};
    f.j["extensionsRequired"] = {"KHR_draco_mesh_compression"};
    // An accessor without a view would otherwise be read as zeros and give a collapsed model, so
    // the extension has to be what stops the load.
    f.j["accessors"][1].erase("bufferView"); // compressed: the data is elsewhere
    std::string dir = gltf_fixture::dir("extensions");
    EXPECT_NE(refusal(f.write(dir + "/Draco.gltf"))
                  .find("requires the extension KHR_draco_mesh_compression"),
              std::string::npos);

    // Used but not required: the model loads and says what it leaves out.
    File g = triangleWithColours();
    // One extension is optional and unread, which earns a warning. The other is required but
    // supported, so it must neither stop the load nor be mentioned.
    g.j["extensionsUsed"] = {"KHR_lights_punctual", "KHR_texture_transform"};
    g.j["extensionsRequired"] = {"KHR_texture_transform"};
    log::Capture logs;
    EXPECT_EQ(refusal(g.write(dir + "/Lights.gltf")), "loaded");
    EXPECT_TRUE(logs.contains(log::Level::Warning, "extension KHR_lights_punctual is not read"));
    EXPECT_FALSE(logs.contains("KHR_texture_transform"));
}

TEST_F(GltfFaults, EveryIgnoredOrDefaultedReferenceIsWarned) {
    File f;
    // Becomes mesh 0, whose material index leads nowhere. The next triangle is mesh 1, whose
    // material exists but names a missing texture, so the two faults are met at different steps.
    f.triangle({}, 7); // a material that does not exist
    f.j["materials"] = json::array(
        {{{"name", "Paint"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 9}}}}}}});
    f.triangle({}, 0); // a texture that does not exist
    // Children 1 and 2 are named before they are added. That works because the indices are looked
    // up when the file is loaded, not while it is built.
    f.node({{"name", "Body"}, {"mesh", 0}, {"children", {1, 2}}});
    f.node({{"name", "Paint"}, {"mesh", 1}});
    f.node({{"name", "Ghost"}, {"mesh", 5}, {"camera", 3}});
    f.scene({0});
    // Overwrites the 0 that scene() has just set, so it has to come after that call.
    f.j["scene"] = 3; // the default scene does not exist
    log::Capture logs;
    auto t = load(f.write(gltf_fixture::dir("references") + "/Model.gltf"));
    ASSERT_TRUE(t);
    for (const char* w :
         {"material 7 does not exist; drawn with the default material", "texture 9 does not exist",
          "default scene 3 does not exist", "node Ghost: mesh 5 does not exist",
          "node Ghost: camera 3 does not exist"}) {
        EXPECT_TRUE(logs.contains(log::Level::Warning, w)) << w;
    }
    // The first scene stands in: the model is there, drawn.
    EXPECT_NE(t->root->get<MeshRenderer>(), nullptr);
    // Ghost still counts as a child: its bad mesh and camera references cost it those parts, not
    // its place in the tree.
    EXPECT_EQ(t->root->childCount(), 2u);
}

TEST_F(GltfFaults, MissingAndCorruptImagesCostOnlyTheirTexture) {
    File f;
    std::vector<uint8_t> png = gltf_fixture::tinyPng();
    // Three images in three states: a file that is not there, five bytes that are no picture, and
    // a real PNG. Textures, materials, meshes and nodes share the same number, so a part's name
    // tells which image it draws.
    f.j["images"] = json::array(
        {{{"name", "Missing"}, {"uri", "nowhere.png"}},
         {{"name", "Corrupt"},
          {"uri", "data:image/png;base64," + gltf_fixture::base64({1, 2, 3, 4, 5})}},
         {{"name", "Good"}, {"uri", "data:image/png;base64," + gltf_fixture::base64(png)}}});
    f.j["textures"] = json::array({{{"source", 0}}, {{"source", 1}}, {{"source", 2}}});
    for (int i = 0; i < 3; ++i) {
        f.j["materials"].push_back(
            {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", i}}}}}});
        f.triangle({{"TEXCOORD_0", f.floats({0, 0, 1, 0, 0, 1}, "VEC2")}}, i);
        f.node({{"name", "Part" + std::to_string(i)}, {"mesh", i}});
    }
    f.node({{"name", "Body"}, {"children", {0, 1, 2}}});
    // The parts took nodes 0 to 2 in the loop, so Body, added after them, is node 3 and the root.
    f.scene({3});
    log::Capture logs;
    auto t = load(f.write(gltf_fixture::dir("images") + "/Model.gltf"));
    ASSERT_TRUE(t);
    EXPECT_TRUE(logs.contains(log::Level::Warning, "image 0 \"Missing\" (nowhere.png) is missing"));
    EXPECT_TRUE(logs.contains(log::Level::Warning, "image 1 \"Corrupt\" cannot be decoded"));
    EXPECT_TRUE(logs.contains(log::Level::Warning, "drawn untextured"));
    auto texture = [&](const char* part) {
        return t->root->findChild(part)->get<MeshRenderer>()->sharedMaterial()->texture("_MainTex");
    };
    EXPECT_EQ(texture("Part0"), nullptr);
    EXPECT_EQ(texture("Part1"), nullptr);
    ASSERT_NE(texture("Part2"), nullptr);
    EXPECT_EQ(texture("Part2")->width(), 2);
    // Byte 4 is the red value of the second pixel, 0 for green. Had the rows been swapped, white
    // would be there with 255.
    EXPECT_EQ(texture("Part2")->pixels()[4], 0); // the green pixel
}

TEST_F(GltfFaults, SamplersTextureTransformsEmissionAndTheSecondUvSetAreRead) {
    File f;
    std::vector<uint8_t> png = gltf_fixture::tinyPng();
    f.j["images"] = json::array({{{"uri", "data:image/png;base64," + gltf_fixture::base64(png)}}});
    // The checks below expect clamping across, mirrored repeat down and unfiltered sampling, so
    // the two directions differ and a mix-up would show.
    f.j["samplers"] = json::array({{{"wrapS", 33071}, {"wrapT", 33648}, {"magFilter", 9728}}});
    // Both textures use image 0, but the second names no sampler. The settings must stay with the
    // texture and not leak through the shared picture.
    f.j["textures"] = json::array({{{"source", 0}, {"sampler", 0}}, {{"source", 0}}});
    f.j["extensionsUsed"] = {"KHR_texture_transform", "KHR_materials_emissive_strength"};
    f.j["materials"] = json::array(
        {{{"name", "Sign"},
          {"pbrMetallicRoughness",
           {{"baseColorTexture",
             {{"index", 0},
              {"texCoord", 1},
              {"extensions",
               {{"KHR_texture_transform", {{"offset", {0.5, 0.25}}, {"scale", {2, 3}}}}}}}}}},
          {"emissiveFactor", {1, 0.5, 0}},
          {"emissiveTexture", {{"index", 1}}},
          {"extensions", {{"KHR_materials_emissive_strength", {{"emissiveStrength", 2}}}}}},
         {{"name", "Turned"},
          {"pbrMetallicRoughness",
           {{"baseColorTexture",
             {{"index", 1},
              {"extensions", {{"KHR_texture_transform", {{"rotation", M_PI / 2}}}}}}}}}}});
    // Set 0 is all zeros, so reading it in place of set 1 gives coordinates that are plainly
    // wrong.
    int uv0 = f.floats({0, 0, 0, 0, 0, 0}, "VEC2");
    int uv1 = f.floats({0, 0, 1, 0, 0, 1}, "VEC2");
    f.triangle({{"TEXCOORD_0", uv0}, {"TEXCOORD_1", uv1}}, 0);
    f.triangle({{"TEXCOORD_0", uv1}}, 1);
    f.node({{"name", "Body"}, {"mesh", 0}, {"children", {1}}});
    f.node({{"name", "Turned"}, {"mesh", 1}});
    f.scene({0});
    log::Capture logs;
    auto t = load(f.write(gltf_fixture::dir("materials") + "/Model.gltf"));
    ASSERT_TRUE(t);

    const Mesh& sign = *t->root->get<MeshHolder>()->mesh;
    ASSERT_EQ(sign.uvs.size(), 3u);
    // The second corner is (1, 0) in the file, and flipping v gives 1 - 0 = 1.
    EXPECT_EQ(sign.uvs[1], Vec2(1, 1)); // set 1, not the zeros of set 0 (v flipped)
    auto m = t->root->get<MeshRenderer>()->sharedMaterial();
    auto tex = m->texture("_MainTex");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->wrap, Texture::Wrap::Clamp);
    EXPECT_EQ(tex->wrapV, Texture::Wrap::MirroredRepeat);
    EXPECT_FALSE(tex->linearFilter);
    // v' = 3 v + 0.25 in glTF's picture space is V' = 3 V - 2.25 in ours.
    EXPECT_EQ(m->textureScale("_MainTex"), Vec2(2, 3));
    // With V = 1 - v, V' = 1 - (3 (1 - V) + 0.25) = 3 V - 2.25. The u offset of 0.5 passes through
    // unchanged because u is not flipped.
    EXPECT_EQ(m->textureOffset("_MainTex"), Vec2(0.5f, -2.25f));
    // The factor (1, 0.5, 0) times the strength 2 gives (2, 1, 0), so the colour must not be
    // clamped to 1. Alpha stays 1.
    EXPECT_EQ(m->color("_EmissionColor"), Color(2, 1, 0, 1));
    ASSERT_NE(m->texture("_EmissionMap"), nullptr);
    EXPECT_EQ(m->texture("_EmissionMap")->wrap, Texture::Wrap::Repeat); // the other sampler
    // The base colour asks for UV set 1 while the emission texture, naming none, means set 0. The
    // two disagree within one material, and that is reported.
    EXPECT_TRUE(logs.contains(log::Level::Warning, "another UV set"));

    // A quarter turn is baked into the uvs: glTF (1, 0) goes to (0, -1), ours (0, 2).
    const Mesh& turned = *t->root->findChild("Turned")->get<MeshHolder>()->mesh;
    // The tolerance is there because the cosine of M_PI / 2 is not exactly zero in floating point.
    EXPECT_NEAR(turned.uvs[1].x, 0, 1e-6f);
    EXPECT_NEAR(turned.uvs[1].y, 2, 1e-6f);
}

TEST_F(GltfFaults, SparseValuesReplaceTheElementsTheyName) {
    // Views 0 and 1 belong to the triangle's positions and indices, so the two appended here are
    // views 2 and 3, the numbers used in the sparse entry.
    auto file = [](uint16_t secondIndex) {
        File f;
        f.triangle();
        // Positions: zeros, with the second and third vertex given sparsely.
        f.accessor(std::vector<uint16_t>{1, secondIndex}, "SCALAR", 5123);
        f.floats({-1, 0, 0, 0, 1, 0}, "VEC3");
        // The reference is taken after the last append, because growing the accessors array could
        // move its elements and leave the reference dangling.
        json& pos = f.j["accessors"][0];
        // Without its view the accessor starts as three zero positions, so a corner that ends up
        // elsewhere must have come from the sparse values.
        pos.erase("bufferView");
        pos["sparse"] = {{"count", 2},
                         {"indices", {{"bufferView", 2}, {"componentType", 5123}}},
                         {"values", {{"bufferView", 3}}}};
        f.node({{"name", "Body"}, {"mesh", 0}});
        f.scene({0});
        return f;
    };
    File good = file(2);
    auto t = load(good.write(gltf_fixture::dir("sparse") + "/Good.gltf"));
    ASSERT_TRUE(t);
    const Mesh& m = *t->root->get<MeshHolder>()->mesh;
    // Elements 1 and 2 were replaced by (-1, 0, 0) and (0, 1, 0), and the loader mirrors x, so the
    // first of them reads (1, 0, 0). Element 0 keeps its zeros.
    EXPECT_EQ(m.positions, (std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    // There are three positions, so element 7 does not exist, and writing to it would land past
    // the end of the array.
    File bad = file(7);
    EXPECT_NE(refusal(bad.write(gltf_fixture::dir("sparse") + "/Bad.gltf"))
                  .find("sparse index 7 is out of range"),
              std::string::npos);
}

TEST_F(GltfFaults, SkinsAndMorphTargetsAreNamedAsLeftOut) {
    File f = triangleWithColours();
    // The target reuses accessor 1, the base positions, so it is well formed and the warning is
    // about the feature, not about bad data.
    f.j["meshes"][0]["primitives"][0]["targets"] = json::array({{{"POSITION", 1}}});
    f.j["nodes"][0]["skin"] = 0;
    f.j["skins"] = json::array({{{"joints", {0}}}});
    log::Capture logs;
    auto t = load(f.write(gltf_fixture::dir("skins") + "/Model.gltf"));
    ASSERT_TRUE(t);
    EXPECT_TRUE(logs.contains(log::Level::Warning, "skins are not imported"));
    EXPECT_TRUE(logs.contains(log::Level::Warning, "mesh 0: morph targets are not imported"));
}

TEST_F(GltfFaults, AnimationsBindByNodeNotByName) {
    // Two unnamed children: a name path cannot tell them apart (nor from the root).
    File f;
    f.triangle();
    f.node({{"name", "Crane"}, {"mesh", 0}, {"children", {1, 2}}});
    f.node({{"mesh", 0}});
    f.node({{"mesh", 0}, {"translation", {0, 1, 0}}});
    f.scene({0});
    // The two keys run from (0, 1, 0) at 0 s to (2, 1, 0) at 1 s, starting at the place where the
    // target node already stands.
    int times = f.floats({0, 1}, "SCALAR");
    int moves = f.floats({0, 1, 0, 2, 1, 0}, "VEC3");
    f.j["animations"] = json::array(
        {{{"samplers", {{{"input", times}, {"output", moves}}}},
          {"channels", {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "translation"}}}}}}}});
    auto t = load(f.write(gltf_fixture::dir("animation") + "/Model.gltf"));
    ASSERT_TRUE(t);
    // Sampling is done on an instance, so the binding has to survive copying and move the copy's
    // own child.
    Object* copy = rt.instantiate(*t->root);
    auto* anim = copy->get<Animation>();
    ASSERT_NE(anim, nullptr);
    // The time is set by hand and sampled directly, so no frame has to run. One second is the last
    // key.
    anim->state(0)->time = 1;
    anim->sample();
    // The root and the first child must stay put. Binding by name could have moved either of them,
    // since the target has no name of its own.
    EXPECT_EQ(copy->transform().localPosition(), Vec3(0));
    EXPECT_EQ(copy->child(0)->transform().localPosition(), Vec3(0));
    EXPECT_EQ(copy->child(1)->transform().localPosition(), Vec3(-2, 1, 0)); // mirrored x
}

TEST_F(GltfFaults, AnAxisFixOnTheRootMovesOntoAChild) {
    // A typical exporter: +Z up turned to +Y up, centimetres to metres, on the root.
    File f;
    f.triangle();
    // The rotation is -90 degrees about x, which reads back as 270 below. Rotation and scale are
    // expected on a new child, while the translation stays on the root.
    f.node({{"name", "Sedan"},
            {"mesh", 0},
            {"rotation", {-0.7071068, 0, 0, 0.7071068}},
            {"scale", {0.01, 0.01, 0.01}},
            {"translation", {0, 0.5, 0}},
            {"children", {1}}});
    f.node({{"name", "Wheel"}, {"mesh", 0}});
    f.scene({0});
    log::Capture logs;
    auto t = load(f.write(gltf_fixture::dir("axis") + "/Sedan.gltf"));
    ASSERT_TRUE(t);
    const Object& root = *t->root;
    // The new root takes the resource's name, and the file's own root keeps "Sedan" one level
    // down, together with its mesh.
    EXPECT_EQ(root.name(), "Model");
    EXPECT_EQ(root.get<MeshRenderer>(), nullptr);
    EXPECT_NEAR(glm::angle(root.transform().localRotation()), 0, 1e-6f);
    // With no turn or scale left on the root, code that sets the rotation of an instance does not
    // undo the axis change.
    EXPECT_EQ(root.transform().localScale(), Vec3(1));
    EXPECT_EQ(root.transform().localPosition(), Vec3(0, 0.5f, 0));
    ASSERT_EQ(root.childCount(), 1u);
    const Object& model = *root.child(0);
    EXPECT_EQ(model.name(), "Sedan");
    EXPECT_NE(model.get<MeshRenderer>(), nullptr);
    EXPECT_NEAR(model.transform().localEulerAngles().x, 270, 1e-3f);
    EXPECT_NEAR(model.transform().localScale().x, 0.01f, 1e-7f);
    // Wheel stays under Sedan and not under the new root, so it still inherits the turn and the
    // scale it was modelled with.
    EXPECT_NE(model.findChild("Wheel"), nullptr);

    // An emitter's own turn (components on the root) stays where it is.
    File g;
    // The same turn as Sedan's, but with a component listed in extras and no mesh. Here no child
    // may be added, and the 270 degrees must remain on the root.
    g.node({{"name", "Smoke"},
            {"rotation", {-0.7071068, 0, 0, 0.7071068}},
            {"extras", {{"components", {{{"type", "Light"}}}}}}});
    g.scene({0});
    auto e = load(g.write(gltf_fixture::dir("axis") + "/Smoke.gltf"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->root->childCount(), 0u);
    EXPECT_NEAR(e->root->transform().localEulerAngles().x, 270, 1e-3f);
}

} // namespace
