// The small world behaviours: timed removal and hiding, loose objects that
// wake when something with a body touches them, the scrolling texture, and
// the moving coin that settles into an ordinary coin.
#include "PropsTestSupport.h"

#include "engine/render/Material.h"
#include "game/world/AutoDestruct.h"
#include "game/world/AutoHide.h"
#include "game/world/Destroy.h"
#include "game/world/Hide.h"
#include "game/world/MovingCoinScript.h"
#include "game/world/ObjectScript.h"
#include "game/world/TextureScrollScript.h"

namespace {

using engine::Vec3;
using propstest::PropsFixture;

class SmallBehavioursTest : public PropsFixture {};

TEST_F(SmallBehavioursTest, TimedHidingAndRemoval) {
    // Each case runs on an effect object of its own with a child, so hiding is checked on the
    // object itself and on what hangs below it.
    struct Case {
        const char* name;
        std::function<void(engine::Object&)> attach;
        float before, after; // s of game time: still there / gone or hidden
        bool removes;
    };
    // The two times sit 0.05 s either side of the expected moment, such as 0.45 and 0.55 around
    // 0.5 s. A timer that runs early fails the first check, one that runs late fails the second.
    const Case cases[] = {
        {"hide after 0.5 s", [](engine::Object& o) { o.add<AutoHide>()->time = 0.5f; }, 0.45f,
         0.55f, false},
        {"hide, 0 means 2 s", [](engine::Object& o) { o.add<AutoHide>(); }, 1.95f, 2.05f, false},
        {"auto destruct", [](engine::Object& o) { o.add<AutoDestruct>(); }, 1.95f, 2.05f, true},
        {"destroy delayed", [](engine::Object& o) { o.add<Destroy>()->DestroyMeDelayed(); }, 4.95f,
         5.05f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Object* effect = rt.createObject("Effect");
        engine::Object* child = rt.createObject("Sparks");
        child->setParent(effect);
        c.attach(*effect);
        // The handle turns false once the object is gone. The raw pointer would not show that and
        // must not be used after a removal.
        engine::Handle<engine::Object> handle(effect);
        const double start = rt.time().time;
        StepFor(c.before);
        ASSERT_TRUE(handle);
        EXPECT_TRUE(child->activeInHierarchy());
        // Wait only for what is left on the game clock, counted from the start, so that any
        // overrun of the first wait does not add up: 0.55 s less 0.45 s leaves about 0.1 s.
        StepFor(static_cast<float>(start + c.after - rt.time().time));
        if (c.removes) {
            EXPECT_FALSE(handle);
        } else {
            ASSERT_TRUE(handle);
            EXPECT_FALSE(effect->activeSelf());
            EXPECT_FALSE(child->activeInHierarchy());
            // A hidden effect still exists, so it is removed here before the next case makes its
            // own.
            rt.destroy(effect);
        }
    }
    engine::Object* banner = rt.createObject("Banner");
    engine::Object* text = rt.createObject("Text");
    text->setParent(banner);
    banner->add<Hide>()->HideMe();
    EXPECT_FALSE(text->activeInHierarchy());
    engine::Handle<engine::Object> handle(banner);
    // The banner is already hidden at this point, so this also shows that an inactive object can
    // still be removed. The removal is checked after one step, whereas hiding shows at once.
    banner->add<Destroy>()->DestroyMe();
    Step();
    EXPECT_FALSE(handle);
}

TEST_F(SmallBehavioursTest, AFrozenObjectWakesWhenABodyTouchesIt) {
    // A gate frozen in place, resting on the street: the ground never wakes it.
    auto makeGate = [&](Vec3 at) {
        engine::Object* gate = MakeBox("Object_BoomGate", at, Vec3(1));
        gate->add<engine::BoxCollider>();
        auto* body = gate->add<engine::RigidBody>();
        body->constraints = engine::freeze::All;
        gate->add<ObjectScript>();
        return gate;
    };
    engine::Object* gate = makeGate(Vec3(0, 0.5f, 0));
    // The second gate stands 10 m aside as a control: it must keep its script when the first one
    // wakes.
    engine::Object* other = makeGate(Vec3(10, 0.5f, 0));
    Step(20);
    EXPECT_NE(gate->get<ObjectScript>(), nullptr);
    EXPECT_EQ(gate->get<engine::RigidBody>()->constraints, engine::freeze::All);

    // Another loose object rolls into it.
    engine::Object* ball = MakeBox("Object_BeachBall", Vec3(0, 0.5f, -3), Vec3(1));
    ball->add<engine::BoxCollider>();
    auto* ballBody = ball->add<engine::RigidBody>();
    // Without gravity the ball keeps its height and runs straight along z into the gate.
    ballBody->useGravity = false;
    ballBody->setVelocity(Vec3(0, 0, 10));
    Step(30);
    // Waking shows in two ways: the script is gone from the gate, and the body is free on all
    // axes.
    EXPECT_EQ(gate->get<ObjectScript>(), nullptr);
    EXPECT_EQ(gate->get<engine::RigidBody>()->constraints, engine::freeze::None);
    // The frozen gate took the first knock; from now on it is pushed about.
    ballBody->setVelocity(Vec3(0, 0, 10));
    Step(20);
    EXPECT_GT(gate->transform().position().z, 0.5f);
    EXPECT_NE(other->get<ObjectScript>(), nullptr);
}

TEST_F(SmallBehavioursTest, TheTextureSlidesOnTheRenderersOwnMaterial) {
    auto shared = std::make_shared<engine::Material>("Gold");
    engine::Object* overlay = MakeBox("MustangGold", Vec3(0), Vec3(1));
    auto* renderer = overlay->get<engine::MeshRenderer>();
    renderer->setSharedMaterial(shared);
    // The vector is a speed in texture units per second: -0.15 over 2 s gives the offset of -0.3
    // checked below.
    overlay->add<TextureScrollScript>()->ScrollVector = engine::Vec2(0, -0.15f);
    StepFor(2.0f);
    // Ask the renderer again after the scrolling, because by then its material is no longer the
    // one held in shared.
    const engine::Vec2 offset = renderer->sharedMaterial()->textureOffset("_MainTex");
    EXPECT_NEAR(offset.x, 0.0f, 1e-4f);
    EXPECT_NEAR(offset.y, -0.3f, 1e-3f);
    EXPECT_EQ(shared->textureOffset("_MainTex"), engine::Vec2(0)); // others keep theirs
}

TEST_F(SmallBehavioursTest, AMovingCoinBecomesAnOrdinaryCoin) {
    struct Case {
        const char* name;
        Vec3 velocity;    // kept up without gravity
        float replacedBy; // s
    };
    const Case cases[] = {
        {"lying still for a second", Vec3(0), 1.05f},
        {"never settling, after 5 s", Vec3(3, 0, 0), 5.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Object* wrapper = rt.createObject("SpawnedCoin1");
        wrapper->transform().setPosition(Vec3(0, 5, 0));
        auto* body = wrapper->add<engine::RigidBody>();
        body->useGravity = false;
        body->drag = 0;
        engine::Object* coin = rt.createObject("PickUp_Coin");
        coin->setParent(wrapper, false);
        // The wrapper sits in slot 1 behind an empty slot, so the coin must take over the
        // wrapper's own slot and not just the first one.
        std::vector<engine::Handle<engine::Object>> coins{nullptr, wrapper};
        auto* moving = wrapper->add<MovingCoinScript>();
        // The script gets the list by pointer and writes to it later, so the list has to outlive
        // the wrapper.
        moving->Initialization(&coins);
        engine::Handle<engine::Object> handle(wrapper);
        const double start = rt.time().time;
        // The body goes with the wrapper, so the handle is tested before each use of it. The 6 s
        // limit lies above the longest case and ends the loop if no swap happens.
        while (handle && rt.time().time - start < 6.0) {
            body->setVelocity(c.velocity);
            Step();
        }
        EXPECT_NEAR(rt.time().time - start, c.replacedBy, 0.03);
        EXPECT_EQ(coins[1].get(), coin);
        EXPECT_EQ(coin->parent(), nullptr);
        EXPECT_NEAR(coin->transform().position().y, 5.0f, 1e-3f);
        EXPECT_TRUE(log.contains("COIN REPLACED"));
        // Clear the coin and the log, or the first case's message would satisfy the second case's
        // check.
        rt.destroy(coin);
        log.clear();
    }
}

} // namespace
