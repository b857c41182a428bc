// The skid-mark ring and its mesh, and the trail ribbon.
#include "VehicleTestSupport.h"

#include "game/vehicles/Skidmarks.h"
#include "game/vehicles/TrailScript.h"

namespace vehicletest {
namespace {

using engine::Vec3;

class SkidmarksTest : public ::testing::Test {
protected:
    engine::Runtime rt;
    Skidmarks* marks = nullptr;
    void SetUp() override {
        Data::ResetToStartValues();
        marks = rt.createObject("SkidMarks")->add<Skidmarks>();
    }
};

TEST_F(SkidmarksTest, ANegativeIntensityAddsNothingAndBreaksTheMark) {
    EXPECT_EQ(marks->AddSkidMark(Vec3(0), Vec3(0, 1, 0), -0.5f, -1), -1);
    EXPECT_EQ(marks->numMarks, 0);
    EXPECT_FALSE(marks->updated);
    EXPECT_EQ(marks->AddSkidMark(Vec3(0), Vec3(0, 1, 0), 3.0f, -1), 0);
    EXPECT_FLOAT_EQ(marks->skidmarks[0].intensity, 1) << "capped at 1";
    EXPECT_FLOAT_EQ(marks->skidmarks[0].pos.y, marks->groundOffset);
}

TEST_F(SkidmarksTest, TheFirstQuadOfAMarkIsBuiltAroundTheNewerSection) {
    marks->markWidth = 0.4f;
    const int a = marks->AddSkidMark(Vec3(0, 0, 0), Vec3(0, 1, 0), 1, -1);
    const int b = marks->AddSkidMark(Vec3(0, 0, 1), Vec3(0, 1, 0), 0.5f, a);
    marks->AddSkidMark(Vec3(0, 0, 2), Vec3(0, 1, 0), 0.5f, b);
    rt.frame(0.02);
    const engine::Mesh& m = *marks->mesh();
    ASSERT_EQ(m.positions.size(), 8u);
    // Moving along +Z with the normal up: (pos - prev) x normal points to -X.
    EXPECT_NEAR(m.positions[0].x, -0.2f, 1e-5f);
    EXPECT_NEAR(m.positions[0].z, 1, 1e-5f) << "both ends around the newer centre";
    EXPECT_NEAR(m.positions[1].x, 0.2f, 1e-5f);
    EXPECT_NEAR(m.positions[2].z, 1, 1e-5f);
    EXPECT_FLOAT_EQ(m.colors[0].a, 1);
    EXPECT_FLOAT_EQ(m.colors[2].a, 0.5f);
    EXPECT_EQ(std::vector<uint32_t>(m.triangles.begin(), m.triangles.begin() + 6),
              (std::vector<uint32_t>{0, 2, 1, 2, 3, 1}));
    // The second quad faces up: its front-face normal (b - a) x (c - a) points to +Y.
    const Vec3 n = engine::cross(m.positions[6] - m.positions[4], m.positions[5] - m.positions[4]);
    EXPECT_GT(n.y, 0);
    EXPECT_FALSE(marks->updated);
}

TEST_F(SkidmarksTest, AfterTheRingWrapsOverwrittenSectionsDrawNoMore) {
    marks->maxMarks = 8;
    marks->awake();
    int last = -1;
    for (int i = 0; i < 12; ++i) {
        last = marks->AddSkidMark(Vec3(0, 0, float(i)), Vec3(0, 1, 0), 1, last);
    }
    marks->RebuildMesh();
    // 12 sections in a ring of 8: a quad is drawn only when its previous
    // section is newer than the oldest slot (running number above 12 - 8).
    EXPECT_EQ(marks->mesh()->positions.size(), 6u * 4);
    // Nothing added since: no rebuild.
    const uint64_t version = marks->mesh()->version;
    marks->RebuildMesh();
    EXPECT_EQ(marks->mesh()->version, version);
}

TEST_F(SkidmarksTest, APausedGameAddsNoTrailSectionsAndDoesNotFadeIt) {
    auto material = std::make_shared<engine::Material>("Materials/TrailMaterial");
    rt.resources().add<engine::Material>("Materials/TrailMaterial", material);
    engine::Object* mover = rt.createObject("Mover");
    TrailScript* trail = TrailScript::AddTrail(mover);
    EXPECT_EQ(trail->object().name(), "MoverTrail");
    rt.frame(0.02);
    for (int i = 1; i <= 5; ++i) {
        mover->transform().setPosition(Vec3(0, 0, float(i)));
        rt.frame(0.02);
    }
    EXPECT_EQ(trail->curNextNumSection, 6);
    const size_t quads = trail->mesh()->positions.size() / 4;
    EXPECT_EQ(quads, 5u);
    const float alpha = trail->mesh()->colors.back().a;
    Data::pause = true;
    mover->transform().setPosition(Vec3(0, 0, 20));
    rt.frame(0.02);
    EXPECT_EQ(trail->curNextNumSection, 6);
    EXPECT_FLOAT_EQ(trail->mesh()->colors.back().a, alpha);
    Data::pause = false;
    trail->generatingTrail = false;
    for (int i = 0; i < 80; ++i) {
        rt.frame(0.02);
    }
    EXPECT_EQ(trail->curNextNumSection, 6) << "switched off";
    EXPECT_EQ(trail->mesh()->positions.size(), 0u) << "faded out";
}

} // namespace
} // namespace vehicletest
