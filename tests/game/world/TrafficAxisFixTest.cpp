// A traffic vehicle made in a Z-up, centimetre tool, as the import brings it
// in: a plain root, the tool's turn and scale on its child, the body and its
// parts below that. It is real traffic, stands upright heading down its lane,
// fits its box, shows its damage and wrecks like the game's own.
#include "TrafficTestSupport.h"

#include "engine/physics/Layers.h"
#include "game/world/TrafficFireScript.h"
#include "game/world/TrafficManager.h"

#include <cmath>

namespace traffictest {
namespace {

class TrafficAxisFixTest : public TrafficFixture {
protected:
    void SetUp() override {
        TrafficFixture::SetUp();
        // The shipped Sedan, rebuilt under a tool's fix: Z-up centimetres turned and scaled
        // back by a child of the root, so the parts below it are in the tool's frame.
        auto plain = rt.resources().load<engine::Template>("Prefabs/Traffic/Traffic_Sedan");
        auto tpl = std::make_shared<engine::Template>();
        tpl->name = "Traffic_Sedan";
        tpl->root = rt.createTemplateObject("Traffic_Sedan");
        engine::Object* fix = tpl->root->adoptChild(rt.createTemplateObject("Sedan_ZUp_cm"));
        fix->transform().setLocalRotation(engine::euler(-90, 0, 0));
        fix->transform().setLocalScale(engine::Vec3(0.01f));
        engine::Object* body = fix->adoptChild(rt.createTemplateObject("Body"));
        auto toTool = [](engine::Vec3 v) { return engine::Vec3(v.x, -v.z, v.y) * 100.0f; };
        auto reshaped = [&](const engine::Object& from) {
            auto mesh = std::make_shared<engine::Mesh>(*from.get<engine::MeshHolder>()->mesh);
            for (auto& p : mesh->positions) {
                p = toTool(p);
            }
            mesh->recalculateBounds();
            return mesh;
        };
        body->add<engine::MeshHolder>()->mesh = reshaped(*plain->root);
        body->add<engine::MeshRenderer>();
        for (size_t i = 0; i < plain->root->childCount(); ++i) {
            const engine::Object& part = *plain->root->child(i);
            AddPart(*body, part.name(), toTool(part.transform().localPosition()), reshaped(part));
        }
        rt.resources().add<engine::Template>("Prefabs/Traffic/Traffic_Sedan", tpl);
    }

    // Glass on top, the left front wheel left and forward: as in the plain model.
    static void ExpectPartsInPlace(engine::Object& aCar) {
        for (auto [name, at] : {std::pair{"Glass", engine::Vec3(0, 1.5f, 0)},
                                std::pair{"Wheel_LF", engine::Vec3(-0.8f, 0.35f, 1.4f)}}) {
            engine::Object* part = aCar.findInDescendants(name);
            ASSERT_NE(part, nullptr) << name;
            engine::Vec3 local =
                aCar.transform().inverseTransformPoint(part->transform().position());
            EXPECT_NEAR(glm::distance(local, at), 0, 1e-3f) << name;
        }
    }
};

TEST_F(TrafficAxisFixTest, ItFitsItsBoxShowsItsDamageAndWrecksLikeTheGamesOwn) {
    TrafficScript* car = MakeCar(engine::Vec3(10, 4, 20), 90);
    engine::Object& o = car->object();
    EXPECT_EQ(car->wheelCount(), 4u);
    const auto* box = o.get<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    // The same box as the plain model's: body and wheels, in metres, upright.
    EXPECT_NEAR(box->size.y, 1.7f, 1e-3f);
    EXPECT_NEAR(box->center.y, 0.85f, 1e-3f);
    EXPECT_NEAR(box->size.x, 1.9f, 1e-3f);
    EXPECT_NEAR(box->size.z, 4.5f, 1e-3f);
    engine::Object* body = rt.find("Body");
    ASSERT_NE(body, nullptr);
    // Upright and facing the root's way: every part sits where the plain model has it.
    ExpectPartsInPlace(o);
    EXPECT_NEAR(o.transform().forward().x, 1, 1e-4f); // heading 90

    Touch(car, rt.createObject("Wall"), 160); // health 60: stages 1 and 2
    EXPECT_EQ(body->get<engine::Renderer>()->sharedMaterial(), TrafficScript::DamageMaterial(2));
    car->Explode(false);
    EXPECT_EQ(body->get<engine::Renderer>()->sharedMaterial(), TrafficScript::DestroyedMaterial());
    EXPECT_NE(o.get<TrafficFireScript>(), nullptr);
    Step();
    // The body stays on the hulk; its doors fly off, its glass and shadow go.
    EXPECT_EQ(body->parent()->parent(), &o);
    engine::Object* door = rt.find("DoorRight");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->parent(), nullptr);
    EXPECT_EQ(rt.find("Glass"), nullptr);
}

TEST_F(TrafficAxisFixTest, InALaneItIsRealTrafficHeadingDownTheLane) {
    // Every lane marker the manager looks for, on a grid of plots.
    const std::string letters = "SENW";
    for (int row = 0; row < 4; ++row) {
        for (int n = 1; n <= 8; ++n) {
            rt.createObject("Lane_" + letters.substr(static_cast<size_t>(row), 1) +
                            std::to_string(n))
                ->transform()
                .setPosition(engine::Vec3(-245.0f + 70.0f * static_cast<float>(n - 1), 0,
                                          120.0f * static_cast<float>(row)));
        }
    }
    rt.createObject("BridgeLane_E1")->transform().setPosition(engine::Vec3(-100, 0, 600));
    rt.createObject("BridgeLane_W1")->transform().setPosition(engine::Vec3(100, 0, 640));
    for (int k = 1; Data::Shared.contains("TrafficSetting" + std::to_string(k)); ++k) {
        Data::Shared.erase("TrafficSetting" + std::to_string(k));
    }
    SetShared("TrafficSetting1 [#Lane_E1:[#Cars:[Sedan,Taxi]],#Lane_S1:[#Cars:[Sedan]],"
              "#TrafficTrigger:[#Mustang:100.0],#TrafficLight:[#Lanes:[Lane_E1]]]\r\n");
    TrafficManager manager(rt, traffic);
    manager.SetupTraffic(rt.createObject("Traffic"));
    for (const char* lane : {"Lane_E1", "Lane_S1"}) {
        const auto& placed = manager.laneTraffic().at(lane);
        ASSERT_FALSE(placed.empty()) << lane;
        engine::Object* sedan = placed[0].get();
        ASSERT_NE(sedan->get<TrafficScript>(), nullptr) << lane; // real traffic, not a marker
        ExpectPartsInPlace(*sedan);
        if (placed.size() > 1) { // the taxi behind heads the same way
            EXPECT_NEAR(glm::dot(sedan->transform().forward(), placed[1]->transform().forward()), 1,
                        1e-4f);
        }
    }
    EXPECT_EQ(traffic.size(), 3u);
}

TEST_F(TrafficAxisFixTest, ATemplateThatDrawsNothingIsNamedInTheLog) {
    auto empty = std::make_shared<engine::Template>();
    empty->name = "Traffic_Van";
    empty->root = rt.createTemplateObject("Traffic_Van");
    empty->root->adoptChild(rt.createTemplateObject("Pivot"));
    rt.resources().add<engine::Template>("Prefabs/Traffic/Traffic_Van", empty);
    TrafficManager manager(rt, traffic);
    const std::string letters = "SENW";
    for (int row = 0; row < 4; ++row) {
        for (int n = 1; n <= 8; ++n) {
            rt.createObject("Lane_" + letters.substr(static_cast<size_t>(row), 1) +
                            std::to_string(n));
        }
    }
    rt.createObject("BridgeLane_E1");
    rt.createObject("BridgeLane_W1");
    for (int k = 1; Data::Shared.contains("TrafficSetting" + std::to_string(k)); ++k) {
        Data::Shared.erase("TrafficSetting" + std::to_string(k));
    }
    SetShared("TrafficSetting1 [#Lane_E1:[#Cars:[Van]],"
              "#TrafficTrigger:[#Mustang:100.0],#TrafficLight:[#Lanes:[Lane_E1]]]\r\n");
    manager.SetupTraffic(rt.createObject("Traffic"));
    EXPECT_TRUE(traffic.empty());
    EXPECT_TRUE(log.contains(engine::log::Level::Warning,
                             "Traffic template Prefabs/Traffic/Traffic_Van draws nothing"));
}

} // namespace
} // namespace traffictest
