// Shattering chunks: on the first touch a chunk is gone and about "Pieces" of
// the small-piece template scatter from the impact point.
#include "PropsTestSupport.h"

#include "engine/physics/Layers.h"
#include "engine/physics/MeshCollider.h"
#include "game/world/DebrisScript.h"

namespace {

using engine::Vec3;
using propstest::PropsFixture;

class DebrisScriptTest : public PropsFixture {
protected:
    // A falling 1 m chunk that shatters with the given settings.
    engine::Object* DropChunk(const std::string& aSettings, Vec3 anAt = Vec3(0, 2, 0)) {
        engine::Object* chunk = MakeBox("Chunk", anAt, Vec3(1));
        chunk->add<engine::RigidBody>();
        chunk->add<engine::MeshCollider>()->convex = true;
        chunk->add<DebrisScript>()->initialize(aSettings);
        return chunk;
    }
    engine::Object* Copy() { return rt.find("Pieces_Prefab(Clone)"); }
    // Steps until the chunk is gone (it shattered), at most 3 s.
    void StepUntilGone(engine::Handle<engine::Object> aChunk) {
        for (int i = 0; i < 150 && aChunk; ++i) {
            Step();
        }
    }
};

TEST_F(DebrisScriptTest, AboutPiecesOfTheTemplateAreUsed) {
    struct Case {
        const char* settings;
        size_t used; // of the template's 8 pieces
    };
    const Case cases[] = {{"All", 8}, {"Concrete", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        engine::Handle<engine::Object> chunk(DropChunk(c.settings));
        StepUntilGone(chunk);
        ASSERT_FALSE(chunk);
        engine::Object* copy = Copy();
        ASSERT_NE(copy, nullptr);
        EXPECT_NEAR(copy->transform().position().y, 0.0f, 0.05f); // at the impact point
        size_t used = 0;
        for (size_t i = 0; i < copy->childCount(); ++i) {
            engine::Object* piece = copy->child(i);
            if (piece->destroyRequested()) {
                continue;
            }
            ++used;
            EXPECT_EQ(piece->layer(), engine::layers::Debris);
            auto* hull = piece->get<engine::MeshCollider>();
            ASSERT_NE(hull, nullptr);
            EXPECT_TRUE(hull->convex);
            EXPECT_TRUE(hull->material);
            // Thrown up at about 20 m/s and out at up to 20 m/s.
            const Vec3 v = piece->get<engine::RigidBody>()->velocity();
            EXPECT_NEAR(v.y, 20.0f, 3.0f);
            EXPECT_LE(std::hypot(v.x, v.z), 21.0f);
        }
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(CountCopies("Impact_PS"), 1);
        // The pieces go after 4 s, the copy after 5 s.
        engine::Handle<engine::Object> copyHandle(copy);
        StepFor(5.1f);
        EXPECT_FALSE(copyHandle);
    }
}

TEST_F(DebrisScriptTest, WithoutPiecesTheChunkJustVanishes) {
    engine::Handle<engine::Object> chunk(DropChunk("NoPieces"));
    StepUntilGone(chunk);
    EXPECT_FALSE(chunk);
    EXPECT_EQ(Copy(), nullptr);
    EXPECT_EQ(CountCopies("Impact_PS"), 0);
}

} // namespace
