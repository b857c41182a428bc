// Street props: types from names, breaking above the type's speed (or under
// quad damage) with the car's share of speed lost, hedges that never break,
// stacks that collapse from the bottom, blasts and building throws, props of
// several pieces, and nothing twice.
#include "PropsTestSupport.h"

#include "engine/core/Contact.h"
#include "engine/physics/Layers.h"
#include "game/progression/ScoreEntry.h"
#include "game/progression/ScoreManager.h"
#include "game/world/DestructibleScript.h"
#include "game/world/RelayCollisionToParent.h"

namespace {

using engine::Vec3;
using propstest::PropsFixture;
using propstest::StandInCar;

// Breaks props through the four routes DestructibleScript offers (car contact, blast, loss of the
// prop below, building throw) and checks what each leaves behind. A prop is a visible box whose
// script reads its type from the object's name, so the name must be set before the script is
// added. Breaking gives the prop or its pieces rigid bodies and records a score entry in
// Data::destroyedDestructiblesList. Car contacts take the impact speed from
// Data::lastPlayerVelocity, which the tests set themselves, either through Launch or directly when
// they pass in a hand-made contact.
class DestructibleScriptTest : public PropsFixture {
protected:
    // The box starts with a mesh but no collider; adding the script supplies one when the type has
    // settings. The object is also entered in the run manager's prop list by hand, because the
    // fixture's track flow is inactive.
    DestructibleScript* MakeProp(const std::string& aName, Vec3 aPosition,
                                 Vec3 aSize = Vec3(1, 1, 1)) {
        engine::Object* prop = MakeBox(aName, aPosition, aSize);
        auto* script = prop->add<DestructibleScript>();
        manager().destructibles.emplace_back(prop);
        return script;
    }
    // Null until the prop breaks, so callers check isBroken() before using the result.
    engine::RigidBody* BodyOf(DestructibleScript* aProp) {
        return aProp->object().get<engine::RigidBody>();
    }
    // Frames until the prop breaks, at most aSeconds.
    void StepUntilBroken(DestructibleScript* aProp, float aSeconds) {
        // One frame is 0.02 s, so 1 s allows about 50 frames. Stopping on the breaking frame
        // matters: further frames would let gravity change the velocities the caller compares.
        for (int i = 0; i < static_cast<int>(aSeconds / 0.02f) && !aProp->isBroken(); ++i) {
            Step();
        }
    }
};

// Compares axis by axis with an absolute tolerance, so a failure shows which component is off.
void ExpectVec(Vec3 aActual, Vec3 anExpected, float aTolerance = 1e-3f) {
    EXPECT_NEAR(aActual.x, anExpected.x, aTolerance);
    EXPECT_NEAR(aActual.y, anExpected.y, aTolerance);
    EXPECT_NEAR(aActual.z, anExpected.z, aTolerance);
}

TEST_F(DestructibleScriptTest, TheTypeComesFromTheName) {
    struct Case {
        const char* name;
        const char* type;
        bool settings;
        bool trigger;
    };
    // The type is either what follows "Destructible_" or CarDealerGlass found anywhere in the
    // name, even with text after it. Piano has no row in the test table, so it gets no settings
    // and no collider.
    const Case cases[] = {
        {"Destructible_Crate", "Crate", true, false},
        {"Window3_CarDealerGlass", "CarDealerGlass", true, false},
        {"Big_CarDealerGlassPane", "CarDealerGlass", true, false},
        {"Destructible_Hedge", "Hedge", true, true},
        {"Destructible_Piano", "Piano", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestructibleScript* prop = MakeProp(c.name, Vec3(0, 0.5f, 0));
        EXPECT_EQ(prop->type(), c.type);
        EXPECT_EQ(prop->hasSettings(), c.settings);
        auto* collider = prop->object().get<engine::Collider>();
        EXPECT_EQ(collider != nullptr, c.settings);
        if (collider != nullptr) {
            EXPECT_EQ(collider->isTrigger, c.trigger);
            EXPECT_TRUE(collider->material);
            EXPECT_EQ(prop->object().layer(), engine::layers::Destructible);
        }
    }
    EXPECT_TRUE(log.contains(engine::log::Level::Warning,
                             "Unknown destructible props of destructible type: Piano"));
    // A passive prop ignores blasts.
    DestructibleScript* piano = MakeProp("Destructible_Piano", Vec3(5, 0.5f, 0));
    // The result is true although nothing broke, so it can't be read as "the prop was destroyed".
    EXPECT_TRUE(piano->DestroyedByExplosion(Vec3(1, 0, 0)));
    EXPECT_FALSE(piano->isBroken());
}

TEST_F(DestructibleScriptTest, TheCarBreaksPropsAboveTheirSpeedAndLosesItsShare) {
    struct Case {
        const char* name;
        const char* prop;
        float speed; // m/s
        bool quadDamage;
        bool breaks;
        float keep; // share of speed and spin the car keeps
    };
    // Keep is 1 minus the type's SpeedReduc, capped at 1. A crate's 0.25 leaves 0.75, so 8 m/s
    // becomes 6; a pallet's -0.5 would give 1.5 and is held at 1. Both types need 5 m/s, which
    // quad damage waives.
    const Case cases[] = {
        {"too slow", "Destructible_Crate", 4.0f, false, false, 0},
        {"fast enough", "Destructible_Crate", 8.0f, false, true, 0.75f},
        {"slow under quad damage", "Destructible_Crate", 2.0f, true, true, 0.75f},
        {"a negative share never speeds up", "Destructible_Pallet", 8.0f, false, true, 1.0f},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Broken props linger for 3 s, so each case gets its own spot 20 m further on.
        x += 20;
        DestructibleScript* prop = MakeProp(c.prop, Vec3(x, 0.5f, 10));
        StandInCar* car = MakeCar(Vec3(x, 0.5f, 6.5f));
        car->setQuadDamage(c.quadDamage ? 5.0f : 0.0f);
        // Empties the list of destroyed props, so that each case can expect exactly one entry or
        // none.
        Scripts::scoreManager->Reset();
        const Vec3 v(0, 0, c.speed);
        // Copies from an earlier case may still be in the scene, so the difference is checked
        // rather than the total.
        const int effects = CountCopies("Break_PS");
        Launch(car, v);
        StepUntilBroken(prop, 1.0f);
        EXPECT_EQ(prop->isBroken(), c.breaks);
        EXPECT_EQ(Data::destroyedDestructiblesList.size(), c.breaks ? 1u : 0u);
        if (c.breaks) {
            // Set in the contact, from the velocities before it.
            ExpectVec(Body(car).velocity(), c.keep * v);
            ExpectVec(Body(car).angularVelocity(), c.keep * Vec3(0, 2, 0));
            // The prop takes the car's full velocity from before the impact, not the reduced one,
            // plus a lift of 9 m/s.
            ExpectVec(BodyOf(prop)->velocity(), v + Vec3(0, 9, 0));
            EXPECT_EQ(prop->object().get<engine::Collider>(), nullptr);
            // The comparison counts as 1 for the crate and 0 for the pallet, whose particle system
            // is None.
            EXPECT_EQ(CountCopies("Break_PS") - effects,
                      c.prop == std::string("Destructible_Crate"));
        } else {
            EXPECT_EQ(BodyOf(prop), nullptr);
        }
        // The next case makes a new player car, so the old one is removed and its handle cleared;
        // the frame lets the destruction take effect.
        rt.destroy(&car->object());
        Data::playerCarScript.reset();
        Step();
    }
}

TEST_F(DestructibleScriptTest, HedgesRustleButNeverBreak) {
    DestructibleScript* hedge = MakeProp("Destructible_Hedge", Vec3(0, 0.5f, 10), Vec3(3, 1, 1));
    StandInCar* car = MakeCar(Vec3(0, 0.5f, 6));
    Launch(car, Vec3(0, 0, 20));
    // 25 frames at 20 m/s cover 10 m, taking the car from z = 6 to 16, well clear of the hedge at
    // 10.
    Step(25);
    EXPECT_FALSE(hedge->isBroken());
    EXPECT_TRUE(Data::destroyedDestructiblesList.empty());
    EXPECT_GT(Body(car).transform().position().z, 12.0f); // drove through
    ExpectVec(Body(car).velocity(), Vec3(0, 0, 20));
    // The overlap lasts several frames but yields a single burst of leaves.
    EXPECT_EQ(CountCopies("Leaves_PS"), 1);
    // Blasts, the prop below and falling buildings leave it alone too.
    EXPECT_TRUE(hedge->DestroyedByExplosion(Vec3(1, 0, 0)));
    hedge->DestroyByBelow();
    hedge->ExplodeByBuildingExplosion(Vec3(2, 0, 0));
    EXPECT_FALSE(hedge->isBroken());
    EXPECT_TRUE(Data::destroyedDestructiblesList.empty());
}

TEST_F(DestructibleScriptTest, StacksCollapseFromTheBottomUpWithinReach) {
    DestructibleScript* pallet =
        MakeProp("Destructible_Pallet", Vec3(0, 0.25f, 0), Vec3(1.2f, 0.5f, 1.2f));
    DestructibleScript* lower = MakeProp("Destructible_Crate", Vec3(0, 1.0f, 0));
    DestructibleScript* upper = MakeProp("Destructible_Crate", Vec3(0, 2.0f, 0));
    DestructibleScript* far = MakeProp("Destructible_Crate", Vec3(0, 8.0f, 0)); // 6 m above
    Step();
    // A zero push leaves just the 9 m/s lift. No frame runs before the checks, so the whole stack
    // has to collapse within this call.
    pallet->DestroyedByExplosion(Vec3(0));
    for (DestructibleScript* popped : {pallet, lower, upper}) {
        ASSERT_TRUE(popped->isBroken());
        ExpectVec(BodyOf(popped)->velocity(), Vec3(0, 9, 0));
    }
    EXPECT_FALSE(far->isBroken());
    ASSERT_EQ(Data::destroyedDestructiblesList.size(), 3u);
    // The lowest prop is recorded first.
    EXPECT_EQ(Data::destroyedDestructiblesList[0].item, "Pallet");
    EXPECT_EQ(Data::destructiblesScore, 80 + 100 + 100);
}

TEST_F(DestructibleScriptTest, ABrokenPropIsScoredOnceAndGoneAfterThreeSeconds) {
    DestructibleScript* crate = MakeProp("Destructible_Crate", Vec3(0, 0.5f, 0));
    EXPECT_TRUE(crate->DestroyedByExplosion(Vec3(2, 0, 0)));
    EXPECT_TRUE(crate->DestroyedByExplosion(Vec3(2, 0, 0)));
    crate->DestroyByBelow();
    crate->ExplodeByBuildingExplosion(Vec3(5, 0, 0));
    engine::Contact hit;
    StandInCar* car = MakeCar(Vec3(10, 0.5f, 0));
    hit.otherCollider = car->object().get<engine::Collider>();
    // 30 m/s is far above the crate's 5, so an unbroken crate would break here and set the car to
    // 0.75 x 30 = 22.5 m/s.
    Data::lastPlayerVelocity = Vec3(30, 0, 0);
    crate->ReceiveCollisionFromChild(hit);
    EXPECT_EQ(Data::destroyedDestructiblesList.size(), 1u);
    ExpectVec(Body(car).velocity(), Vec3(0)); // the car was not slowed by a broken prop
    engine::Handle<engine::Object> handle(&crate->object());
    // 2.9 s and then 3.1 s bracket the three-second lifetime.
    StepFor(2.9f);
    EXPECT_TRUE(handle);
    StepFor(0.2f);
    EXPECT_FALSE(handle);
}

TEST_F(DestructibleScriptTest, GlassThatVanishesAtOnceIsStillScored) {
    DestructibleScript* glass = MakeProp("Pane1_CarDealerGlass", Vec3(0, 1, 0), Vec3(3, 2, 0.1f));
    // Taken before the blast, since this type has InstantDestroy set and the object is gone a
    // frame later; the score entry and the effect must outlive it.
    engine::Handle<engine::Object> handle(&glass->object());
    glass->DestroyedByExplosion(Vec3(0, 0, 1));
    Step();
    EXPECT_FALSE(handle);
    ASSERT_EQ(Data::destroyedDestructiblesList.size(), 1u);
    EXPECT_EQ(Data::destroyedDestructiblesList[0].item, "CarDealerGlass");
    EXPECT_EQ(CountCopies("Break_PS"), 1);
}

TEST_F(DestructibleScriptTest, BuildingThrowsAreFasterNearThePiece) {
    struct Case {
        float distance; // m from the blowing piece
        float speed;    // m/s along the line from it
    };
    // The speeds fit distance x (25 - distance), with the factor never below 1: 10 x 15 = 150,
    // 12.5 x 12.5 = 156.25, 19 x 6 = 114 and 30 x 1 = 30. The peak is therefore at 12.5 m, not
    // right beside the piece.
    const Case cases[] = {{10, 150}, {12.5f, 156.25f}, {19, 114}, {30, 30}};
    float z = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        DestructibleScript* crate = MakeProp("Destructible_Crate", Vec3(0, 0.5f, z += 5));
        // The distance comes from the vector passed in, so the crates' differing z positions don't
        // affect it.
        crate->ExplodeByBuildingExplosion(Vec3(c.distance, 0, 0));
        ExpectVec(BodyOf(crate)->velocity(), Vec3(c.speed, 9, 0));
    }
}

TEST_F(DestructibleScriptTest, APropOfPiecesGetsOneBoxAndComesApart) {
    engine::Object* bench = rt.createObject("Destructible_Bench");
    engine::Object* seat = MakeBox("Seat", Vec3(0, 0.5f, 0), Vec3(2, 0.2f, 0.6f), bench);
    engine::Object* leg = MakeBox("Leg", Vec3(0.8f, 0.25f, 0), Vec3(0.1f, 0.5f, 0.1f), bench);
    seat->add<engine::BoxCollider>();
    leg->add<engine::BoxCollider>();
    // Moved before the script measures the pieces: a box worked out in world space would have its
    // centre at x = 3 instead of 0.
    bench->transform().setPosition(Vec3(3, 0, 0));
    auto* script = bench->add<DestructibleScript>();

    // One box around the origin and both pieces, in the bench's own axes.
    auto* box = bench->get<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    // The seat spans y 0.4 to 0.6 and the leg 0 to 0.5, so the box runs from 0 to 0.6 with its
    // centre at 0.3. The seat alone sets the width and depth.
    ExpectVec(box->center, Vec3(0, 0.3f, 0));
    ExpectVec(box->size, Vec3(2, 0.6f, 0.6f));
    for (engine::Object* piece : {seat, leg}) {
        EXPECT_EQ(piece->layer(), engine::layers::Destructible);
        auto* relay = piece->get<RelayCollisionToParent>();
        ASSERT_NE(relay, nullptr);
        EXPECT_EQ(relay->destructibleParent.get(), script);
    }

    // A piece's contact counts as the bench's own.
    StandInCar* car = MakeCar(Vec3(10, 0.5f, 0));
    // The car stands still 7 m away, so the impact speed can come from nowhere but this value; 6
    // m/s is above the bench's 3.
    Data::lastPlayerVelocity = Vec3(-6, 0, 0);
    engine::Contact hit;
    hit.otherCollider = car->object().get<engine::Collider>();
    seat->get<RelayCollisionToParent>()->onContactBegin(hit);
    ASSERT_TRUE(script->isBroken());
    // The pieces fly separately, so the bodies go on them and the parent gets none.
    EXPECT_EQ(bench->get<engine::RigidBody>(), nullptr);
    for (engine::Object* piece : {seat, leg}) {
        auto* body = piece->get<engine::RigidBody>();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(piece->get<engine::Collider>(), nullptr);
        // The car's velocity and the lift, plus a scatter of 6 m/s.
        EXPECT_NEAR(engine::length(body->velocity() - Vec3(-6, 9, 0)), 6.0f, 1e-3f);
    }
    // The bench takes a share of 0.1, leaving 0.9 x -6 = -5.4, and the car gets none of the lift.
    ExpectVec(Body(car).velocity(), Vec3(-5.4f, 0, 0));
}

} // namespace
