// A glTF file written the way the content generator writes it (right-handed,
// counter-clockwise) comes back as the engine's template: mirrored X,
// clockwise triangles, the node tree, materials, extras and animations.
#include "engine/assets/GltfLoader.h"
#include "engine/anim/Animation.h"
#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace engine;

namespace {

// Appends the values to buffer 0 and describes them with a new view and accessor, returning the
// accessor's index for primitives and samplers to refer to. Buffer 0 must already exist. T and
// componentType have to agree, since the bytes are copied as they are and nothing compares the
// two.
template <class T>
int addAccessor(tinygltf::Model& m, const std::vector<T>& data, int type, int componentType,
                int target) {
    tinygltf::Buffer& buf = m.buffers[0];
    size_t offset = buf.data.size();
    buf.data.resize(offset + data.size() * sizeof(T));
    std::memcpy(buf.data.data() + offset, data.data(), data.size() * sizeof(T));
    // Padding keeps the next view on a 4-byte boundary, which glTF needs for float data: the three
    // 16-bit indices fill 6 bytes, so 2 zeros follow. The view's byteLength leaves the padding
    // out.
    while (buf.data.size() % 4) {
        buf.data.push_back(0);
    }
    tinygltf::BufferView bv;
    bv.buffer = 0;
    bv.byteOffset = offset;
    bv.byteLength = data.size() * sizeof(T);
    bv.target = target;
    m.bufferViews.push_back(bv);
    tinygltf::Accessor a;
    a.bufferView = static_cast<int>(m.bufferViews.size()) - 1;
    a.componentType = componentType;
    a.type = type;
    // Any type other than scalar, VEC2 and VEC3 counts as four components. Nine floats as VEC3
    // give a count of 3.
    int comps = type == TINYGLTF_TYPE_SCALAR ? 1
                : type == TINYGLTF_TYPE_VEC2 ? 2
                : type == TINYGLTF_TYPE_VEC3 ? 3
                                             : 4;
    a.count = data.size() / comps;
    // glTF requires bounds on POSITION accessors and on animation key times. These are fixed
    // numbers rather than computed ones, so test data outside -10..10, or keys outside 0..2
    // seconds, need them changed too.
    if (type == TINYGLTF_TYPE_VEC3 && componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
        a.minValues = {-10, -10, -10};
        a.maxValues = {10, 10, 10};
    }
    if (type == TINYGLTF_TYPE_SCALAR && componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
        a.minValues = {0};
        a.maxValues = {2};
    }
    m.accessors.push_back(a);
    return static_cast<int>(m.accessors.size()) - 1;
}

// Builds the whole model in memory, writes it as Car.glb and returns the path. It must be called
// from inside a running test, because the folder takes the current test's name. A failed write is
// recorded but does not stop the test here.
std::string writeTestFile() {
    tinygltf::Model m;
    m.asset.version = "2.0";
    m.buffers.resize(1);
    // One triangle, in glTF space: x mirrored and counter-clockwise.
    int pos = addAccessor<float>(m, {0, 0, 0, -1, 0, 0, 0, 1, 0}, TINYGLTF_TYPE_VEC3,
                                 TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TARGET_ARRAY_BUFFER);
    int uv = addAccessor<float>(m, {0, 0, 1, 0, 0, 1}, TINYGLTF_TYPE_VEC2,
                                TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TARGET_ARRAY_BUFFER);
    // The order 0, 1, 2 is what the round trip later expects back as 0, 2, 1.
    int idx = addAccessor<uint16_t>(m, {0, 1, 2}, TINYGLTF_TYPE_SCALAR,
                                    TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                    TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    tinygltf::Material mat;
    mat.name = "Body_Material";
    mat.pbrMetallicRoughness.baseColorFactor = {0.5, 0.25, 1, 1};
    mat.extras = tinygltf::Value(tinygltf::Value::Object{
        {"shader", tinygltf::Value(std::string("Body"))},
        {"scale", tinygltf::Value(tinygltf::Value::Object{
                      {"_MainTex", tinygltf::Value(tinygltf::Value::Array{
                                       tinygltf::Value(4.0), tinygltf::Value(4.0)})}})}});
    m.materials.push_back(mat);
    tinygltf::Primitive prim;
    prim.attributes["POSITION"] = pos;
    prim.attributes["TEXCOORD_0"] = uv;
    prim.indices = idx;
    prim.material = 0;
    prim.mode = TINYGLTF_MODE_TRIANGLES;
    tinygltf::Mesh mesh;
    mesh.name = "Tri";
    mesh.primitives.push_back(prim);
    m.meshes.push_back(mesh);

    tinygltf::Node root;
    root.name = "Car";
    root.translation = {1, 2, 3};
    // Quaternions are stored x, y, z, w, with the sine and cosine of half the angle, hence kPi / 4
    // for a quarter turn.
    root.rotation = {0, std::sin(kPi / 4), 0, std::cos(kPi / 4)}; // 90 deg about glTF +Y
    // These are indices into m.nodes, so they depend on the order in which the list is filled
    // below: 1 is Wheel, 2 Hidden, 3 CamDummy.
    root.children = {1, 2, 3};
    root.mesh = 0;
    tinygltf::Node wheel;
    wheel.name = "Wheel";
    // Extras carry what glTF has no place for here: the layer by name, and components with their
    // field values. The light's type is given as a number, which the test expects back as Point.
    wheel.extras = tinygltf::Value(tinygltf::Value::Object{
        {"layer", tinygltf::Value(std::string("CarPart"))},
        {"components",
         tinygltf::Value(tinygltf::Value::Array{tinygltf::Value(tinygltf::Value::Object{
             {"type", tinygltf::Value(std::string("Light"))},
             {"fields", tinygltf::Value(tinygltf::Value::Object{
                            {"type", tinygltf::Value(1)},
                            {"range", tinygltf::Value(7.5)},
                            {"color", tinygltf::Value(tinygltf::Value::Array{
                                          tinygltf::Value(1.0), tinygltf::Value(0.0),
                                          tinygltf::Value(0.0), tinygltf::Value(1.0)})}})}})})}});
    // Combines an inactive node with a component type nobody registered, to show that the unknown
    // type is reported while the node itself survives.
    tinygltf::Node hidden;
    hidden.name = "Hidden";
    hidden.extras = tinygltf::Value(tinygltf::Value::Object{
        {"active", tinygltf::Value(false)},
        {"components",
         tinygltf::Value(tinygltf::Value::Array{tinygltf::Value(tinygltf::Value::Object{
             {"type", tinygltf::Value(std::string("NoSuchBehaviour"))}})})}});
    tinygltf::Node dummy;
    dummy.name = "CamDummy";
    m.nodes = {root, wheel, hidden, dummy};
    tinygltf::Scene scene;
    scene.nodes = {0};
    m.scenes.push_back(scene);
    m.defaultScene = 0;

    // Two keys, at 0 and 2 seconds; the last one gives the clip its expected length of 2. Target 0
    // is passed because this is neither vertex nor index data.
    int times =
        addAccessor<float>(m, {0, 2}, TINYGLTF_TYPE_SCALAR, TINYGLTF_COMPONENT_TYPE_FLOAT, 0);
    int moves = addAccessor<float>(m, {0, 0, 0, 2, 0, 4}, TINYGLTF_TYPE_VEC3,
                                   TINYGLTF_COMPONENT_TYPE_FLOAT, 0);
    tinygltf::Animation anim;
    anim.name = "Intro";
    anim.extras = tinygltf::Value(
        tinygltf::Value::Object{{"wrapMode", tinygltf::Value(std::string("Loop"))}});
    tinygltf::AnimationSampler s;
    s.input = times;
    s.output = moves;
    s.interpolation = "LINEAR";
    anim.samplers.push_back(s);
    tinygltf::AnimationChannel ch;
    ch.sampler = 0;
    // Node 3 is CamDummy, again by its position in m.nodes.
    ch.target_node = 3;
    ch.target_path = "translation";
    anim.channels.push_back(ch);
    m.animations.push_back(anim);

    // One folder per test: ctest runs the tests of this file side by side.
    std::string dir = std::string(PILEUP_BUILD_DIR) + "/tests/gltf/" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir);
    std::string file = dir + "/Car.glb";
    tinygltf::TinyGLTF writer;
    // The flags embed images and buffers, turn pretty printing off and choose the binary form, so
    // the .glb stands alone.
    EXPECT_TRUE(writer.WriteGltfSceneToFile(&m, file, true, true, false, true));
    return file;
}

} // namespace

TEST(GltfLoaderTest, RoundTripWithExtrasAndAnimation) {
    Runtime rt;
    // The layer name has to be known before loading, as the file names the layer and the test
    // expects its number, 9.
    rt.setLayerName(9, "CarPart");
    registerPresentationTypes();
    std::string file = writeTestFile();
    // Capturing starts before the load so that the error about the unknown component is caught.
    log::Capture logs;
    std::shared_ptr<Template> t = loadGltfTemplate(rt, file, "Prefabs/Cars/Car");
    ASSERT_TRUE(t && t->root);
    // The file's root is turned: the template's root stays plain (it keeps the place) and
    // the node with its turn becomes its only child.
    Object& plain = *t->root;
    EXPECT_EQ(plain.name(), "Car");
    EXPECT_NEAR(glm::distance(plain.transform().localPosition(), Vec3(-1, 2, 3)), 0, 1e-5f);
    EXPECT_NEAR(glm::angle(plain.transform().localRotation()), 0, 1e-5f);
    ASSERT_EQ(plain.childCount(), 1u);
    Object& root = *plain.child(0);
    // The offset sits on the plain root alone; repeating it here would move the model twice.
    EXPECT_EQ(root.transform().localPosition(), Vec3(0));
    EXPECT_NEAR(root.transform().localEulerAngles().y, 270, 1e-3f); // mirrored turn
    ASSERT_EQ(root.childCount(), 3u);
    EXPECT_EQ(root.child(0)->name(), "Wheel");

    auto mesh = root.get<MeshHolder>()->mesh;
    ASSERT_EQ(mesh->positions.size(), 3u);
    EXPECT_EQ(mesh->positions[1], Vec3(1, 0, 0));
    EXPECT_EQ(mesh->triangles, (std::vector<uint32_t>{0, 2, 1}));
    // Clockwise seen from -Z: the front normal faces the viewer.
    Vec3 a = mesh->positions[0], b = mesh->positions[2], c = mesh->positions[1];
    // With a = (0,0,0), b = (0,1,0) and c = (1,0,0) the cross product is (0,0,-1).
    EXPECT_LT(glm::cross(b - a, c - a).z, 0);
    EXPECT_EQ(mesh->uvs[2], Vec2(0, 0)); // glTF v=1 is our bottom
    auto mat = root.get<MeshRenderer>()->sharedMaterial();
    EXPECT_EQ(mat->name, "Body_Material");
    EXPECT_EQ(mat->shader, Material::Shader::Body);
    // The file's linear factor (0.5, 0.25, 1) as the display colour materials hold.
    EXPECT_NEAR(mat->mainColor().r, 0.7354f, 1e-3f);
    EXPECT_NEAR(mat->mainColor().g, 0.5371f, 1e-3f);
    EXPECT_NEAR(mat->mainColor().b, 1.0f, 1e-5f);
    EXPECT_EQ(mat->textureScale("_MainTex"), Vec2(4, 4));

    Object* wheel = root.findChild("Wheel");
    EXPECT_EQ(wheel->layer(), 9);
    auto* light = wheel->get<Light>();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->type, Light::Type::Point);
    EXPECT_FLOAT_EQ(light->range, 7.5f);
    EXPECT_EQ(light->color, Color(1, 0, 0, 1));
    EXPECT_FALSE(root.findChild("Hidden")->activeSelf());
    EXPECT_TRUE(logs.contains(log::Level::Error, "unknown component type NoSuchBehaviour"));

    // The animation sits on the plain root, not on the turned node below it.
    auto* anim = plain.get<Animation>();
    ASSERT_NE(anim, nullptr);
    ASSERT_EQ(anim->clips.size(), 1u);
    EXPECT_EQ(anim->clips[0]->wrapMode, WrapMode::Loop);
    EXPECT_FLOAT_EQ(anim->clips[0]->length, 2);

    // A copy in the scene plays the clip on its dummy.
    Object* copy = rt.instantiate(plain);
    EXPECT_EQ(copy->name(), "Car(Clone)");
    // Setting the time and sampling poses the copy without running frames. Time 1 is halfway
    // between (0,0,0) and (2,0,4), so (1,0,2), which mirrored in X becomes (-1,0,2).
    copy->get<Animation>()->state(0)->time = 1;
    copy->get<Animation>()->sample();
    EXPECT_NEAR(glm::distance(copy->findInDescendants("CamDummy")->transform().localPosition(),
                              Vec3(-1, 0, 2)),
                0, 1e-5f);
}

TEST(GltfLoaderTest, ResourceNamesFindTemplatesAndBadFilesFailCleanly) {
    Runtime rt;
    registerPresentationTypes();
    registerPresentationLoaders(rt);
    std::string file = writeTestFile();
    std::string root = std::filesystem::path(file).parent_path().string();
    std::filesystem::create_directories(root + "/gltf/Prefabs");
    // Overwriting lets the test run again in a build folder that still holds the earlier copy.
    std::filesystem::copy_file(file, root + "/gltf/Prefabs/Taxi.glb",
                               std::filesystem::copy_options::overwrite_existing);
    {
        std::ofstream bad(root + "/gltf/Prefabs/Broken.glb");
        bad << "not a glb";
    }
    // Resource names are relative to this root and carry no extension.
    rt.resources().addRoot(root + "/gltf");
    log::Capture logs;
    auto t = rt.resources().load<Template>("Prefabs/Taxi");
    ASSERT_NE(t, nullptr);
    // The template is named after the resource, although the file's own root node is still called
    // Car.
    EXPECT_EQ(t->root->name(), "Taxi");
    // Through the resources a broken file gives null and a logged error, while calling the loader
    // directly throws.
    EXPECT_EQ(rt.resources().load<Template>("Prefabs/Broken"), nullptr);
    EXPECT_TRUE(logs.contains(log::Level::Error, "Prefabs/Broken"));
    EXPECT_THROW(loadGltfTemplate(rt, root + "/gltf/Prefabs/Broken.glb", "X"), std::runtime_error);
}
