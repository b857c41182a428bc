// Contacts and triggers: who hears what and when, the layer matrix, ignored
// pairs and surface materials.
#include "PhysicsTestSupport.h"

namespace engine::test {
namespace {

using PhysicsContact = PhysicsFixture;

// Two spheres of radius 0.5 start with a gap of 1 between their surfaces and close at 20 per
// second, 0.4 per step. They meet after a few steps, and the exact step is left open: the loop
// notes when the begin arrives and counts persists from there.
TEST_F(PhysicsContact, HeadOnImpactBeginsOnceWithTheClosingSpeedThenPersists) {
    Object* a = sphereAt("A", Vec3(-1, 10, 0), 0.5f, true);
    Object* b = sphereAt("B", Vec3(1, 10, 0), 0.5f, true);
    auto* ra = a->add<ContactRecorder>();
    auto* rb = b->add<ContactRecorder>();
    for (Object* o : {a, b}) {
        o->get<RigidBody>()->useGravity = false;
    }
    a->get<RigidBody>()->setVelocity(Vec3(10, 0, 0));
    b->get<RigidBody>()->setVelocity(Vec3(-10, 0, 0));
    int beginStep = -1;
    for (int i = 0; i < 8; ++i) {
        step();
        // Latches the first step that reports a begin; the check for a negative value keeps later
        // steps from overwriting it.
        if (ra->begins == 1 && beginStep < 0) {
            beginStep = i;
        }
        EXPECT_LE(ra->begins, 1);
        if (beginStep >= 0) {
            // On the begin step itself the difference is 0, so a persist sent together with the
            // begin fails here; one step later exactly 1 is due.
            EXPECT_EQ(ra->persists, i - beginStep) << "persist every later step, not in the first";
        }
    }
    // These two have to be fatal, because the lines below index element 0 of the recorded
    // contacts.
    ASSERT_EQ(ra->begins, 1);
    ASSERT_EQ(rb->begins, 1);
    const Contact& ca = ra->beginContacts[0];
    const Contact& cb = rb->beginContacts[0];
    // The velocities 10 and -10 differ by 20, so the contact must carry the speed from before the
    // collision was resolved. Each side sees the other's motion relative to itself, hence the
    // opposite sign in the next check.
    EXPECT_NEAR(glm::length(ca.relativeVelocity), 20, 0.2f);
    expectNear(ca.relativeVelocity, -cb.relativeVelocity, 1e-5f);
    EXPECT_EQ(ca.otherObject, b);
    EXPECT_EQ(ca.otherBodyObject, b);
    EXPECT_EQ(ca.collider, a->get<SphereCollider>());
    EXPECT_EQ(ca.otherCollider, b->get<SphereCollider>());
    ASSERT_FALSE(ca.points.empty());
    // A lies on the negative x side of B, so a normal pointing towards A has x near -1, and B's
    // copy of the same contact has it flipped.
    EXPECT_LT(ca.points[0].normal.x, -0.9f) << "normal points from the other side to A";
    EXPECT_GT(cb.points[0].normal.x, 0.9f);
    EXPECT_EQ(ca.points[0].thisCollider, ca.collider);

    // Pulled apart: one end on each side.
    a->get<RigidBody>()->setVelocity(Vec3(-5, 0, 0));
    b->get<RigidBody>()->setVelocity(Vec3(5, 0, 0));
    // Moving apart at 10 per second opens 0.2 per step, about 0.6 over three steps, enough to end
    // the contact once on each side.
    step(3);
    EXPECT_EQ(ra->ends, 1);
    EXPECT_EQ(rb->ends, 1);
}

// The crate's underside starts exactly at the ground's top, y 0, so the first step already begins
// the contact. Twenty steps then split into 1 begin and 19 persists; a callback per corner point,
// or a step without a report, would change those counts.
TEST_F(PhysicsContact, ABoxRestingOnFourCornersIsOneContactPerStep) {
    ground();
    Object* crate = boxAt("Crate", Vec3(0, 0.5f, 0), Vec3(1), true);
    auto* r = crate->add<ContactRecorder>();
    step(20);
    EXPECT_EQ(r->begins, 1);
    EXPECT_EQ(r->persists, 19);
    EXPECT_GE(r->persistContacts.back().points.size(), 3u);
}

// The car has a body but no collider of its own, while the bumper has a collider but no body. A
// contact therefore names two objects: otherObject owns the collider that was touched,
// otherBodyObject owns the body it belongs to. For a prop without a body both are the prop itself.
TEST_F(PhysicsContact, StaticPropsAndCompoundPartsHearContactsOnTheirOwnObjects) {
    Object* prop = boxAt("Prop", Vec3(0, 0.5f, 0), Vec3(1));
    auto* propEars = prop->add<ContactRecorder>();
    Object* car = rt.createObject("Car");
    car->transform().setPosition(Vec3(0, 1.6f, 0));
    Object* bumper = rt.createObject("Bumper");
    bumper->setParent(car, false);
    bumper->add<BoxCollider>()->size = Vec3(1, 0.2f, 1);
    auto* bumperEars = bumper->add<ContactRecorder>();
    auto* carEars = car->add<ContactRecorder>();
    // The body arrives after the child's collider exists, so it has to take over a collider
    // already in the world.
    car->add<RigidBody>();
    step(30);
    ASSERT_EQ(propEars->begins, 1);
    EXPECT_EQ(propEars->beginContacts[0].otherObject, bumper);
    EXPECT_EQ(propEars->beginContacts[0].otherBodyObject, car);
    EXPECT_EQ(bumperEars->begins, 1);
    EXPECT_EQ(carEars->begins, 1) << "the body's object hears its child collider's contact";
    EXPECT_EQ(carEars->beginContacts[0].collider, bumper->get<BoxCollider>());
    EXPECT_EQ(carEars->beginContacts[0].otherBodyObject, prop);
}

// The hedge spans y 4.5 to 5.5. A ball of radius 0.25 enters it when its centre passes 5.75 and is
// out again below 4.25, so a single fall from 7 to under 3 gives one begin, some persists and one
// end.
TEST_F(PhysicsContact, TriggersReportOverlapsAndPushNothing) {
    Object* hedge = boxAt("Hedge", Vec3(0, 5, 0), Vec3(4, 1, 4));
    hedge->get<BoxCollider>()->isTrigger = true;
    auto* hedgeEars = hedge->add<ContactRecorder>();
    Object* ball = sphereAt("Ball", Vec3(0, 7, 0), 0.25f, true);
    auto* ballEars = ball->add<ContactRecorder>();
    // The ledge lies wholly within the hedge but off the ball's path at x 0. If two static
    // colliders were paired, the hedge would count a second trigger begin.
    boxAt("Ledge", Vec3(1.5f, 5, 1.5f), Vec3(0.5f)); // static inside a static trigger: nothing
    step(50);
    EXPECT_LT(ball->transform().position().y, 3) << "fell through the trigger";
    EXPECT_EQ(hedgeEars->triggerBegins, 1);
    EXPECT_EQ(ballEars->triggerBegins, 1);
    EXPECT_GT(hedgeEars->triggerPersists, 0);
    EXPECT_EQ(hedgeEars->triggerEnds, 1);
    EXPECT_EQ(ballEars->triggerEnds, 1);
    // total() adds up the contact callbacks without the trigger ones, so zero shows that the
    // overlap was not also reported as a collision.
    EXPECT_EQ(hedgeEars->total(), 0);
    EXPECT_EQ(hedgeEars->triggers[0].otherObject, ball);
    EXPECT_EQ(ballEars->triggers[0].otherObject, hedge);
}

// Two kinds of switch are compared: a default set through setDefaultLayerCollision outlives a
// scene load, while ignoreLayerCollision lasts until the next one. The queries name the layers in
// the opposite order from the setters, so the matrix must be symmetric.
TEST_F(PhysicsContact, LayerMatrixSwitchesAPairOffUntilTheNextScene) {
    rt.registerScene("Track", [](Runtime&) {});
    world.setDefaultLayerCollision(layers::Debris, layers::Car, false);
    world.ignoreLayerCollision(layers::CarPart, layers::Traffic);
    EXPECT_FALSE(world.layersCollide(layers::Traffic, layers::CarPart));
    rt.loadSceneNow("Track");
    EXPECT_TRUE(world.layersCollide(layers::Traffic, layers::CarPart));
    EXPECT_FALSE(world.layersCollide(layers::Car, layers::Debris)) << "content defaults stay";
    EXPECT_EQ(rt.layerName(layers::CarPart), "CarPart");

    struct Case {
        int fallingLayer;
        bool passes;
    };
    // Loading the scene cleared this pair, so it is switched off again for the falling boxes.
    world.ignoreLayerCollision(layers::CarPart, layers::Traffic);
    for (Case c : {Case{layers::CarPart, true}, Case{layers::Car, false}}) {
        Object* floor = boxAt("Traffic", Vec3(0, 0, 0), Vec3(10, 1, 10), true);
        // The layer changes after the collider and body were made, so the change has to reach a
        // shape that already exists. The same holds for the falling part.
        floor->setLayer(layers::Traffic);
        // A kinematic floor keeps its body yet neither falls nor gives way under the part.
        floor->get<RigidBody>()->isKinematic = true;
        Object* part = boxAt("Part", Vec3(0, 2, 0), Vec3(1), true);
        part->setLayer(c.fallingLayer);
        step(40);
        // The floor's top is at 0.5, so a part that lands rests with its centre near 1, while one
        // that passes through is below 0 after 40 steps.
        EXPECT_EQ(part->transform().position().y < 0, c.passes) << "layer " << c.fallingLayer;
        rt.destroy(floor);
        rt.destroy(part);
        // A step after the destroys lets the next case start without the previous floor and part.
        step();
    }
}

TEST_F(PhysicsContact, AnIgnoredPairPassesThroughWhileOthersStillCollide) {
    Object* floorA = boxAt("Crosses", Vec3(0, 0, 0), Vec3(4, 1, 4));
    Object* floorB = boxAt("Street", Vec3(10, 0, 0), Vec3(4, 1, 4));
    Object* ghost = boxAt("LaneCar", Vec3(0, 2, 0), Vec3(1), true);
    Object* solid = boxAt("Other", Vec3(10, 2, 0), Vec3(1), true);
    world.ignoreCollision(ghost->get<BoxCollider>(), floorA->get<BoxCollider>());
    // Asks with the two colliders swapped: the ignored pair has no order.
    EXPECT_TRUE(world.collisionIgnored(floorA->get<BoxCollider>(), ghost->get<BoxCollider>()));
    (void)floorB;
    step(40);
    EXPECT_LT(ghost->transform().position().y, 0);
    // The floor's top at 0.5 plus half the box gives a resting centre of 1.
    EXPECT_NEAR(solid->transform().position().y, 1, 0.05f);
}

// Taken together the cases rank the modes Average, Minimum, Multiply, Maximum, and the higher one
// decides for both materials. Minimum with Multiply gives 0.2 * 0.8 = 0.16, not 0.2.
TEST_F(PhysicsContact, CombineModesPickTheLaterModeInTheList) {
    struct Case {
        CombineMode a, b;
        float expected; // for values 0.2 and 0.8
    };
    const Case cases[] = {
        {CombineMode::Average, CombineMode::Average, 0.5f},
        {CombineMode::Average, CombineMode::Minimum, 0.2f},
        {CombineMode::Minimum, CombineMode::Multiply, 0.16f},
        {CombineMode::Maximum, CombineMode::Multiply, 0.8f},
        {CombineMode::Average, CombineMode::Maximum, 0.8f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(PhysicsMaterial::combine(0.2f, c.a, 0.8f, c.b), c.expected, 1e-6f);
        // Swapping value and mode together must not change the result, since which collider comes
        // first in a pair is arbitrary.
        EXPECT_NEAR(PhysicsMaterial::combine(0.8f, c.b, 0.2f, c.a), c.expected, 1e-6f);
    }
}

TEST_F(PhysicsContact, BounceNeedsAClosingSpeedAboveTwo) {
    // A wheel with bounciness 0.8 and maximum combine, dropped onto plain ground.
    struct Case {
        float speed;
        bool bounces;
    };
    for (Case c : {Case{6, true}, Case{1.5f, false}}) {
        Object* g = ground();
        // The wheel's lowest point is 0.02 above the ground, and even the slow case covers 0.03 in
        // a step, so gravity adds little and the impact speed stays close to the given one.
        Object* wheel = sphereAt("Wheel", Vec3(0, 0.52f, 0), 0.5f, true);
        PhysicsMaterial& m = wheel->get<SphereCollider>()->ownMaterial();
        m.bounciness = 0.8f;
        // Maximum outranks the ground's own mode, so the wheel's 0.8 applies instead of being
        // averaged down.
        m.bounceCombine = CombineMode::Maximum;
        wheel->get<RigidBody>()->setVelocity(Vec3(0, -c.speed, 0));
        float best = -100;
        for (int i = 0; i < 15; ++i) {
            step();
            // Gravity slows the wheel as soon as it rebounds, so the highest upward speed over the
            // run is kept rather than the last one.
            best = std::max(best, wheel->get<RigidBody>()->velocity().y);
        }
        if (c.bounces) {
            // A drop at 6 should come back at about 4.8, give or take 1.5. At 1.5 a bounce would
            // give 1.2, well over the 0.2 allowed in the other branch.
            EXPECT_NEAR(best, 0.8f * c.speed, 0.25f * c.speed) << "speed " << c.speed;
        } else {
            EXPECT_LT(best, 0.2f) << "speed " << c.speed;
        }
        rt.destroy(g);
        rt.destroy(wheel);
        step();
    }
}

// A material is shared by pointer until a collider asks for its own. ownMaterial() then replaces
// that collider's pointer with a private copy, so an edit does not reach other users of the loaded
// one.
TEST_F(PhysicsContact, MaterialsLoadFromDataAndOwnCopiesDoNotLeak) {
    auto m = PhysicsMaterial::fromJson(
        R"({"dynamicFriction": 0.5, "staticFriction": 0.1, "bounciness": 0.05,
            "frictionCombine": "Maximum"})",
        "Physic/Track");
    EXPECT_FLOAT_EQ(m->dynamicFriction, 0.5f);
    EXPECT_EQ(m->frictionCombine, CombineMode::Maximum);
    // The data does not mention bounceCombine, so this is the default for an absent key.
    EXPECT_EQ(m->bounceCombine, CombineMode::Average);
    // A value of the wrong type and an unknown mode name both throw instead of falling back to a
    // default.
    EXPECT_THROW(PhysicsMaterial::fromJson(R"({"bounciness": "high"})", "Bad"), std::runtime_error);
    EXPECT_THROW(PhysicsMaterial::fromJson(R"({"frictionCombine": "Sum"})", "Bad"),
                 std::runtime_error);

    Object* a = boxAt("A", Vec3(0), Vec3(1));
    Object* b = boxAt("B", Vec3(5, 0, 0), Vec3(1));
    a->get<BoxCollider>()->material = m;
    b->get<BoxCollider>()->material = m;
    a->get<BoxCollider>()->ownMaterial().dynamicFriction = 0.9f;
    EXPECT_FLOAT_EQ(m->dynamicFriction, 0.5f);
    EXPECT_FLOAT_EQ(b->get<BoxCollider>()->effectiveMaterial().dynamicFriction, 0.5f);
    // A further call returns the copy already installed and does not clone again; otherwise
    // earlier edits would sit in a discarded material.
    EXPECT_EQ(&a->get<BoxCollider>()->ownMaterial(), a->get<BoxCollider>()->material.get());
}

} // namespace
} // namespace engine::test
