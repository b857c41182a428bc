// One blast: its growth, what it reaches (twice its radius, chosen from seven
// radii at the start), the throw away from its centre (never downwards, harder
// for the nuke), the vehicle that set it off, props in reach, and the decal.
#include "TrafficTestSupport.h"

#include "game/world/ExplosionScript.h"

namespace traffictest {
namespace {

using ExplosionScriptTest = TrafficFixture;

TEST_F(ExplosionScriptTest, ABlastGrowsForHalfASecondAndLeavesItsDecal) {
    ExplosionScript* blast = blasts->AddExplosion(engine::Vec3(0, 0, 0), 3.5f);
    engine::Object* shockwave = &blast->object();
    EXPECT_EQ(shockwave->name(), "Shockwave(Clone)");
    EXPECT_NEAR(shockwave->transform().position().y, 0.2f, 1e-5f);
    EXPECT_NEAR(shockwave->transform().forward().y, 1, 1e-5f);
    ASSERT_EQ(blasts->decalGroup()->childCount(), 1u);
    EXPECT_NEAR(blasts->decalGroup()->child(0)->transform().position().y, 0.1f, 0.1f);
    engine::Handle<engine::Object> handle(shockwave);
    float last = 0;
    for (int i = 0; i < 24; ++i) {
        Step();
        EXPECT_GT(blast->reach(), last);
        last = blast->reach();
    }
    // 2 (R + 2) at its largest, then gone.
    EXPECT_NEAR(last, 2 * (3.5f + 2), 0.05f);
    Step(2);
    EXPECT_FALSE(handle);
    EXPECT_EQ(blasts->decalGroup()->childCount(), 1u);
    // Without a shockwave and without a decal.
    blasts->AddExplosionNoShockwaveNoDecal(engine::Vec3(5, 0, 0), 2);
    EXPECT_EQ(blasts->decalGroup()->childCount(), 1u);
    EXPECT_NE(rt.find("ShockwaveEmpty"), nullptr);
}

TEST_F(ExplosionScriptTest, ItWrecksWhatIsWithinTwiceItsRadiusButNeverItsOwnVehicle) {
    // The wreck that set the blast off is skipped from its first frame on (its
    // neighbours' blasts may still reach it: that is the chain).
    TrafficScript* setter = MakeCar(engine::Vec3(0, 0, 0));
    TrafficScript* near = MakeCar(engine::Vec3(4, 0, 0), 90);
    blasts->AddExplosionNoShockwave(setter->object().transform().position(), 3.5f,
                                    &setter->object(), true);
    Step();
    EXPECT_TRUE(near->isDestroyed());
    EXPECT_FALSE(setter->isHit());
    EXPECT_GT(Body(near)->velocity().x, 0); // away from the centre

    // A wreck's blast (R = 3.5) reaches 2 x 5.5 = 11 m at its largest.
    TrafficScript* edge = MakeCar(engine::Vec3(10.5f, 0, 100), 90);
    TrafficScript* beyond = MakeCar(engine::Vec3(-11.5f, 0, 100), 90);
    blasts->AddExplosionNoShockwaveNoDecal(engine::Vec3(0, 0, 100), 3.5f);
    Step(40);
    EXPECT_TRUE(edge->isDestroyed());
    EXPECT_FALSE(beyond->isHit());
}

TEST_F(ExplosionScriptTest, OnlyVehiclesWithinSevenRadiiAtTheStartAreConsidered) {
    TrafficScript* inside = MakeCar(engine::Vec3(20, 0, 0));    // 2 x (10 + 2) = 24 m reach
    TrafficScript* latecomer = MakeCar(engine::Vec3(0, 0, 75)); // beyond 70 m at the start
    ExplosionScript* blast = blasts->AddExplosionNoShockwaveNoDecal(engine::Vec3(0, 0, 0), 10);
    EXPECT_EQ(blast->carsToCheck(), 1u);
    // Brought right next to the blast, it is still left alone.
    Body(latecomer)->setPosition(engine::Vec3(-2, 0, 0));
    Step(30);
    EXPECT_TRUE(inside->isDestroyed());
    EXPECT_FALSE(latecomer->isHit());
}

TEST_F(ExplosionScriptTest, TheThrowLiftsSevenAtTheCentreAndNeverPushesDown) {
    struct Case {
        engine::Vec3 offset; // vehicle minus the given blast position (the blast is 0.2 m higher)
        bool nuke;
    };
    const Case cases[] = {
        {{0, 0, 0}, false}, // at the centre: straight up, no spin
        {{0, 0, 0}, true},  // the nuke: 0.2 s + 15 up
        {{3, 0, 0}, false}, // below the blast's centre: thrown level
        {{2, 0, -2}, true},
    };
    for (const Case& c : cases) {
        // Already knocked loose and floating, so nothing but the blast changes its velocity.
        const engine::Vec3 at(0, 60, 0);
        TrafficScript* car = MakeCar(at + c.offset);
        Touch(car, rt.createObject("Bump"), 1.2f);
        Body(car)->useGravity = false;
        Body(car)->setPosition(at + c.offset);
        Body(car)->setVelocity(engine::Vec3(0, 0, 4));
        ExplosionScript* blast = c.nuke ? blasts->AddNukeExplosion(at, 70)
                                        : blasts->AddExplosionNoShockwaveNoDecal(at, 3.5f);
        Step();
        ASSERT_TRUE(car->isDestroyed());
        const engine::Vec3 flat = engine::normalize(engine::Vec3(c.offset.x, 0, c.offset.z));
        float s =
            (blast->reach() - engine::length(c.offset - engine::Vec3(0, 0.2f, 0))) * 50 + 0.5f;
        engine::Vec3 expected = flat * s + engine::Vec3(0, 7, 2);
        if (c.nuke) {
            s *= 3.5f;
            expected = (flat + engine::Vec3(0, 0.2f, 0)) * s + engine::Vec3(0, 15, 2);
        }
        const engine::Vec3 v = Body(car)->velocity();
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(v[axis], expected[axis], 0.05f) << c.offset.x << (c.nuke ? " nuke" : "");
        }
        if (c.offset == engine::Vec3(0)) {
            EXPECT_NEAR(engine::length(Body(car)->angularVelocity()), 0, 1e-4f);
        }
        // Next case on an empty street.
        for (const auto& h : traffic) {
            rt.destroy(h.get());
        }
        traffic.clear();
        Step(30);
    }
}

} // namespace
} // namespace traffictest
