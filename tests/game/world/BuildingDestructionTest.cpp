// Collapsing buildings: the timed effects of the data fire piece by piece,
// fling the chunks, throw the traffic and props around a blowing piece at
// the speeds the distance gives, and follow the game clock.
#include "PropsTestSupport.h"

#include "engine/physics/Layers.h"
#include "engine/physics/MeshCollider.h"
#include "game/core/GameError.h"
#include "game/progression/ScoreEntry.h"
#include "game/progression/ScoreManager.h"
#include "game/world/BuildingDestructionScript.h"
#include "game/world/DebrisScript.h"
#include "game/world/DestructibleScript.h"

#include <map>

namespace {

using engine::Vec3;
using propstest::PropsFixture;

class BuildingDestructionTest : public PropsFixture {
protected:
    void SetUp() override {
        PropsFixture::SetUp();
        AddEffect("Explosion_PS"); // the traffic wreck's own effects
        AddEffect("CarFire_PS");
    }

    // A destroyed building at the origin: "Base" on the ground and three
    // pieces "Upper01".."Upper03" above it, each of two 1 m chunks 1 m either
    // side of the piece; and the charge stuck on the building.
    engine::Object* MakeWreck(const std::string& aName) {
        engine::Object* wreck = rt.createObject(aName + "Destroyed");
        wreck->setLayer(engine::layers::Debris);
        const std::pair<const char*, float> pieces[] = {
            {"Base", 0.0f}, {"Upper01", 3.0f}, {"Upper02", 5.0f}, {"Upper03", 7.0f}};
        for (const auto& [name, y] : pieces) {
            engine::Object* piece = rt.createObject(name);
            piece->setParent(wreck, false);
            piece->transform().setLocalPosition(Vec3(0, y, 0));
            for (float x : {-1.0f, 1.0f}) {
                MakeBox(std::string(name) + (x < 0 ? "Chunk01" : "Chunk02"), Vec3(x, 0.6f, 0),
                        Vec3(1), piece);
            }
        }
        rt.createObject("Destructible_C4_" + aName);
        return wreck;
    }
    BuildingDestructionScript* Collapse(engine::Object* aWreck, const std::string& aName) {
        auto* script = aWreck->add<BuildingDestructionScript>();
        script->Init(aName);
        return script;
    }
    static bool Blown(engine::Object* aPiece) {
        return aPiece->childCount() > 0 && aPiece->child(0)->get<engine::RigidBody>() != nullptr;
    }
};

TEST_F(BuildingDestructionTest, TheBuildingComesDownInTimedStages) {
    engine::Object* wreck = MakeWreck("Kiosk");
    BuildingDestructionScript* collapse = Collapse(wreck, "Kiosk");
    EXPECT_EQ(collapse->effectsToDo().size(), 2u);
    const EntryDict& kiosk = Data::Shared.at("Kiosk")->d();
    EXPECT_FLOAT_EQ(kiosk.at("Effect1")->d().at("TempTime")->f(), 0.5f);
    EXPECT_FLOAT_EQ(kiosk.at("Effect2")->d().at("TempTime")->f(), 2.0f);

    std::map<std::string, double> blownAt;
    std::map<std::string, Vec3> pushed; // a chunk's velocity one step after its piece blew
    std::vector<engine::Object*> pieces;
    for (size_t i = 0; i < wreck->childCount(); ++i) {
        pieces.push_back(wreck->child(i));
    }
    std::map<std::string, engine::Handle<engine::Object>> firstChunk;
    for (engine::Object* piece : pieces) {
        firstChunk[piece->name()] = piece->child(0);
    }
    while (rt.time().time < 4.2) {
        Step();
        for (engine::Object* piece : pieces) {
            engine::Object* chunk = firstChunk[piece->name()].get();
            if (chunk == nullptr) {
                continue;
            }
            if (blownAt.count(piece->name()) && !pushed.count(piece->name())) {
                pushed[piece->name()] = chunk->get<engine::RigidBody>()->velocity();
            }
            if (!blownAt.count(piece->name()) && chunk->get<engine::RigidBody>() != nullptr) {
                blownAt[piece->name()] = rt.time().time;
            }
        }
    }
    EXPECT_FALSE(rt.find("Destructible_C4_Kiosk")); // the charge went with the building
    ASSERT_EQ(blownAt.size(), 4u);
    EXPECT_NEAR(blownAt["Base"], 0.51, 0.011); // the first frame past 0.5 s
    for (const char* upper : {"Upper01", "Upper02", "Upper03"}) {
        SCOPED_TRACE(upper);
        EXPECT_GT(blownAt[upper], 2.0);
        EXPECT_LE(blownAt[upper], 4.02);
        // Pushed outwards from the piece: 1 m x (0.7..1.3) x 100 x 0.02 s / 1 kg.
        EXPECT_LE(pushed[upper].x, -1.4f + 1e-3f);
        EXPECT_GE(pushed[upper].x, -2.6f - 1e-3f);
    }
    EXPECT_FALSE(blownAt["Upper01"] == blownAt["Upper02"] &&
                 blownAt["Upper02"] == blownAt["Upper03"]);
    EXPECT_TRUE(collapse->effectsToDo().empty());
    EXPECT_TRUE(collapse->piecesToDo().empty());

    // Upper chunks: debris with a hull, no shattering and no trail in their effect.
    engine::Object* upper = wreck->findChild("Upper02")->child(1);
    EXPECT_EQ(upper->layer(), engine::layers::Debris);
    auto* hull = upper->get<engine::MeshCollider>();
    ASSERT_NE(hull, nullptr);
    EXPECT_TRUE(hull->convex);
    EXPECT_EQ(upper->get<DebrisScript>(), nullptr);
    EXPECT_EQ(upper->childCount(), 0u);
    // Chunks are cleared 5 s after their piece blew.
    engine::Handle<engine::Object> chunk(upper);
    StepFor(static_cast<float>(blownAt["Upper02"] + 4.9 - rt.time().time));
    EXPECT_TRUE(chunk);
    StepFor(0.2f);
    EXPECT_FALSE(chunk);
}

TEST_F(BuildingDestructionTest, ShatteringChunksTrailSmoke) {
    engine::Object* wreck = MakeWreck("Kiosk");
    engine::Object* base = wreck->findChild("Base");
    base->transform().setLocalPosition(Vec3(0, 20, 0)); // high up: nothing to hit for a while
    Collapse(wreck, "Kiosk");
    StepFor(0.6f);
    ASSERT_TRUE(Blown(base));
    for (size_t i = 0; i < base->childCount(); ++i) {
        engine::Object* chunk = base->child(i);
        auto* shatter = chunk->get<DebrisScript>();
        ASSERT_NE(shatter, nullptr);
        EXPECT_FLOAT_EQ(shatter->debrisPieces(), 0.25f);
        engine::Object* trail = chunk->findChild("Trail_PS(Clone)");
        ASSERT_NE(trail, nullptr);
        EXPECT_FLOAT_EQ(trail->get<engine::ParticleSystem>()->startSize, 2.5f);
    }
}

TEST_F(BuildingDestructionTest, ABlowingPieceThrowsTrafficAndPropsAround) {
    struct Vehicle {
        Vec3 at;
        Vec3 velocity; // zero: out of reach
    };
    const Vehicle vehicles[] = {
        {Vec3(10, 1, 0), Vec3(150, 0, 0)}, // dropped onto the street as they are made
        {Vec3(0, 1, -19), Vec3(0, 0, -114)},
        {Vec3(-21, 1, 0), Vec3(0)},
    };
    std::vector<TrafficScript*> traffic;
    for (const Vehicle& v : vehicles) {
        traffic.push_back(MakeTraffic(v.at));
    }
    auto prop = [&](Vec3 at) {
        engine::Object* crate = MakeBox("Destructible_Crate", at, Vec3(1));
        manager().destructibles.emplace_back(crate);
        return crate->add<DestructibleScript>();
    };
    DestructibleScript* nearProp = prop(Vec3(0, 0.5f, 29));
    DestructibleScript* farProp = prop(Vec3(0, 0.5f, 31));
    Step();
    Collapse(MakeWreck("Kiosk"), "Kiosk");
    StepFor(0.5f);
    // The frame "Base" (at the origin) blew: speeds set, not yet stepped.
    for (size_t i = 0; i < traffic.size(); ++i) {
        SCOPED_TRACE(i);
        const bool reached = vehicles[i].velocity != Vec3(0);
        EXPECT_EQ(traffic[i]->isDestroyed(), reached);
        const Vec3 v = traffic[i]->object().get<engine::RigidBody>()->velocity();
        EXPECT_NEAR(v.x, vehicles[i].velocity.x, 1e-2f);
        EXPECT_NEAR(v.z, vehicles[i].velocity.z, 1e-2f);
    }
    EXPECT_EQ(Data::destroyedTrafficList.size(), 2u);
    ASSERT_TRUE(nearProp->isBroken());
    EXPECT_FALSE(farProp->isBroken());
    // Past 24 m the throw is the offset itself, plus the lift.
    const Vec3 thrown = nearProp->object().get<engine::RigidBody>()->velocity();
    EXPECT_NEAR(thrown.z, 29.0f, 1e-3f);
    EXPECT_NEAR(thrown.y, 0.5f + 9.0f, 1e-3f);
}

TEST_F(BuildingDestructionTest, SlowMotionStretchesTheCollapse) {
    rt.setTimeScale(0.5f);
    Step();
    engine::Object* wreck = MakeWreck("Kiosk");
    Collapse(wreck, "Kiosk");
    engine::Object* base = wreck->findChild("Base");
    int frames = 0;
    while (!Blown(base) && frames < 200) {
        Step();
        ++frames;
    }
    EXPECT_EQ(frames, 51); // 0.5 s of game time at 0.01 s a frame
}

TEST_F(BuildingDestructionTest, EffectEdgeCases) {
    TextLoader::LoadText(propstest::Lines({
                             "Parking_Begin",
                             "\tMainSound Collapse_SFX",
                             "\tScore 9000",
                             "\tEffect1 [#Name:Upper*,#Time:0.1,#Sound:None,#Saturation:0.0,"
                             "#ParticleSystem:Blast_PS,#DebrisTrail:None,#Force:10]",
                             "\tEffect2 [#Name:Upper02,#Time:0.2,#Sound:None,#Saturation:1.0,"
                             "#ParticleSystem:Blast_PS,#DebrisTrail:None,#Force:10]",
                             "\tEffect3 [#Name:Roof*,#Time:[0.3,0.4],#Sound:None,"
                             "#ParticleSystem:Blast_PS,#DebrisTrail:None,#Force:10]",
                             "\tTempTime 7",
                             "Parking_End",
                         }),
                         Data::Shared);
    engine::Object* wreck = MakeWreck("Parking");
    rt.destroy(rt.find("Destructible_C4_Parking"));
    Step();
    BuildingDestructionScript* collapse = Collapse(wreck, "Parking");
    EXPECT_TRUE(log.contains(engine::log::Level::Warning,
                             "Destructible_C4_Parking could not be found for removal!"));
    EXPECT_EQ(collapse->effectsToDo().size(), 3u); // only keys containing "Effect"
    StepFor(1.0f);
    // Saturation 0 uses no piece; 1 uses every selected one.
    EXPECT_FALSE(Blown(wreck->findChild("Upper01")));
    EXPECT_FALSE(Blown(wreck->findChild("Upper03")));
    EXPECT_TRUE(Blown(wreck->findChild("Upper02")));
    // An effect that selects nothing is reported once and not tried again.
    int errors = 0;
    for (const auto& line : log.lines()) {
        errors += line.text == "Explosion error: no children found with name: Roof*";
    }
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(collapse->effectsToDo().empty());

    engine::Object* nowhere = rt.createObject("NowhereDestroyed");
    EXPECT_THROW(Collapse(nowhere, "Nowhere"), GameError);
}

} // namespace
