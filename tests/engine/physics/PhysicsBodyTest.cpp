// Bodies: our integration, drag, force modes, mass properties, freezing, swept
// motion, sleeping, child bodies and the drawn pose.
#include "PhysicsTestSupport.h"

namespace engine::test {
namespace {

using PhysicsBody = PhysicsFixture;

struct DragCase {
    float drag, angularDrag;
    int steps;
};

TEST_F(PhysicsBody, FreeFallAndDragFollowThePerStepRule) {
    const DragCase cases[] = {{0, 0, 50}, {0.5f, 1, 25}, {2, 0.05f, 10}, {60, 60, 3}};
    for (const DragCase& c : cases) {
        Object* o = boxAt("Faller", Vec3(0, 1000, 0), Vec3(1), true);
        auto* b = o->get<RigidBody>();
        b->drag = c.drag;
        b->angularDrag = c.angularDrag;
        b->setAngularVelocity(Vec3(0, 2, 0));
        float v = 0, w = 2, y = 1000;
        for (int i = 0; i < c.steps; ++i) {
            v = (v - 9.81f * kDt) * std::max(0.0f, 1 - c.drag * kDt);
            w = w * std::max(0.0f, 1 - c.angularDrag * kDt);
            y += v * kDt;
        }
        step(c.steps);
        std::string what = "drag " + std::to_string(c.drag);
        EXPECT_NEAR(b->velocity().y, v, 1e-3f) << what;
        EXPECT_NEAR(b->angularVelocity().y, w, 1e-4f) << what;
        EXPECT_NEAR(o->transform().position().y, y, 1e-2f) << what;
        rt.destroy(o);
    }
}

struct ModeCase {
    ForceMode mode;
    Vec3 dv; // for a force of (0, 0, 10) on 2 kg
    Vec3 dw; // for a torque of (0, 0.5, 0) on a 2 kg unit cube (I = 1/3)
};

TEST_F(PhysicsBody, ForceModesChangeVelocityByTheirRule) {
    const float I = 2.0f / 6.0f;
    const ModeCase cases[] = {
        {ForceMode::Force, Vec3(0, 0, 10 * kDt / 2), Vec3(0, 0.5f * kDt / I, 0)},
        {ForceMode::Acceleration, Vec3(0, 0, 10 * kDt), Vec3(0, 0.5f * kDt, 0)},
        {ForceMode::Impulse, Vec3(0, 0, 5), Vec3(0, 0.5f / I, 0)},
        {ForceMode::VelocityChange, Vec3(0, 0, 10), Vec3(0, 0.5f, 0)},
    };
    for (const ModeCase& c : cases) {
        Object* o = boxAt("Pushed", Vec3(0, 50, 0), Vec3(1), true, 2);
        auto* b = o->get<RigidBody>();
        b->useGravity = false;
        b->angularDrag = 0;
        b->addForce(Vec3(0, 0, 10), c.mode);
        b->addTorque(Vec3(0, 0.5f, 0), c.mode);
        step();
        expectNear(b->velocity(), c.dv, 1e-4f, "mode " + std::to_string(int(c.mode)));
        expectNear(b->angularVelocity(), c.dw, 1e-4f, "mode " + std::to_string(int(c.mode)));
        // Forces act in one step only.
        step();
        expectNear(b->velocity(), c.dv, 1e-4f, "second step");
        rt.destroy(o);
    }
}

TEST_F(PhysicsBody, RelativeForcesUseTheBodyAxesAndPointForcesTurn) {
    Object* o = boxAt("Car", Vec3(0, 50, 0), Vec3(1), true, 1);
    o->transform().setRotation(euler(0, 90, 0)); // facing +X
    auto* b = o->get<RigidBody>();
    b->useGravity = false;
    b->angularDrag = 0;
    b->addRelativeForce(Vec3(0, 0, 1), ForceMode::VelocityChange);
    b->addRelativeTorque(Vec3(0, 0, 0.5f), ForceMode::VelocityChange);
    step();
    expectNear(b->velocity(), Vec3(1, 0, 0), 1e-4f);
    expectNear(b->angularVelocity(), Vec3(0.5f, 0, 0), 1e-4f);

    // A push at one side: dv = J/m and dw = I^-1 (r x J), I = 1/6 for a unit cube.
    Object* p = boxAt("Plank", Vec3(10, 50, 0), Vec3(1), true, 1);
    auto* q = p->get<RigidBody>();
    q->useGravity = false;
    q->angularDrag = 0;
    q->addForceAtPosition(Vec3(0, 0, 1), Vec3(10.5f, 50, 0), ForceMode::Impulse);
    step();
    expectNear(q->velocity(), Vec3(0, 0, 1), 1e-4f);
    expectNear(q->angularVelocity(), Vec3(0, -3, 0), 1e-3f);
    Vec3 side = q->worldCenterOfMass() + q->rotation() * Vec3(0.5f, 0, 0);
    expectNear(q->pointVelocity(side),
               q->velocity() + glm::cross(q->angularVelocity(), side - q->worldCenterOfMass()),
               1e-5f);
    EXPECT_NEAR(q->pointVelocity(side).z, 2.5f, 0.01f);
}

TEST_F(PhysicsBody, AngularSpeedIsLimited) {
    Object* o = boxAt("Spinner", Vec3(0, 50, 0), Vec3(1), true);
    auto* b = o->get<RigidBody>();
    b->useGravity = false;
    b->setAngularVelocity(Vec3(100, 0, 0));
    EXPECT_NEAR(glm::length(b->angularVelocity()), 7, 1e-4f);
    // The clamp comes after drag in a step.
    b->addTorque(Vec3(0, 300000, 0));
    step();
    EXPECT_NEAR(glm::length(b->angularVelocity()), 7, 1e-3f);
    b->maxAngularVelocity = 20;
    b->addTorque(Vec3(0, 300000, 0));
    step();
    EXPECT_NEAR(glm::length(b->angularVelocity()), 20, 1e-3f);
}

TEST_F(PhysicsBody, CentreOfMassIsTheVolumeWeightedCentroid) {
    Object* root = boxAt("Root", Vec3(0, 50, 0), Vec3(1));
    Object* child = rt.createObject("Big");
    child->setParent(root, false);
    child->transform().setLocalPosition(Vec3(3, 0, 0));
    child->add<BoxCollider>()->size = Vec3(2);
    auto* b = root->add<RigidBody>();
    b->mass = 9;
    // Read at once, before any step: volumes 1 and 8.
    expectNear(b->centerOfMass(), Vec3(8.0f / 3.0f, 0, 0), 1e-4f);
    float m1 = 1, m2 = 8, d1 = 8.0f / 3.0f, d2 = 3 - d1;
    float ixx = m1 * 2 / 12 + m2 * 8 / 12;
    float iyy = ixx + m1 * d1 * d1 + m2 * d2 * d2;
    expectNear(b->inertiaTensor(), Vec3(ixx, iyy, iyy), 1e-3f);

    // A push at the pivot turns the body about the centre of mass.
    b->useGravity = false;
    b->angularDrag = 0;
    b->addForceAtPosition(Vec3(0, 0, 1), Vec3(0, 50, 0), ForceMode::Impulse);
    step();
    expectNear(b->angularVelocity(), Vec3(0, d1 / iyy, 0), 1e-3f);
    expectNear(b->worldCenterOfMass(), b->position() + b->rotation() * b->centerOfMass(), 1e-4f);

    // An explicit centre stays and leaves the inertia alone.
    b->setCenterOfMass(Vec3(1, 0.1f, 0));
    expectNear(b->centerOfMass(), Vec3(1, 0.1f, 0), 1e-6f);
    expectNear(b->inertiaTensor(), Vec3(ixx, iyy, iyy), 1e-3f);

    // No colliders: centre at the pivot, inertia (1, 1, 1).
    Object* bare = rt.createObject("Bare");
    auto* nb = bare->add<RigidBody>();
    expectNear(nb->centerOfMass(), Vec3(0), 1e-6f);
    expectNear(nb->inertiaTensor(), Vec3(1), 1e-6f);
}

TEST_F(PhysicsBody, HullCentroidIsTheSolidsNotTheVertexMean) {
    // A unit cube whose top face carries many extra points: they move the vertex mean up.
    auto mesh = Mesh::box(Vec3(1));
    for (int i = 0; i < 20; ++i) {
        mesh->positions.push_back(Vec3(0.4f - 0.04f * i, 0.5f, 0.1f));
    }
    mesh->recalculateBounds();
    Object* o = rt.createObject("Chunk");
    o->transform().setPosition(Vec3(0, 50, 0));
    o->add<MeshHolder>()->mesh = mesh;
    auto* mc = o->add<MeshCollider>();
    EXPECT_EQ(mc->mesh, mesh); // fitted to the object's mesh
    auto* b = o->add<RigidBody>();
    expectNear(b->centerOfMass(), Vec3(0), 1e-4f);
    expectNear(b->inertiaTensor(), Vec3(1.0f / 6.0f), 1e-4f);
}

TEST_F(PhysicsBody, FrozenAxesHoldOnWorldAxes) {
    Object* o = boxAt("Locked", Vec3(0, 10, 0), Vec3(1), true);
    auto* b = o->get<RigidBody>();
    b->constraints = freeze::PositionX | freeze::PositionZ | freeze::RotationY;
    b->setVelocity(Vec3(1, 2, 3));
    expectNear(b->velocity(), Vec3(0, 2, 0), 1e-6f);
    b->addForce(Vec3(50, 0, 50), ForceMode::VelocityChange);
    b->setAngularVelocity(Vec3(1, 1, 1));
    step(5);
    Vec3 p = o->transform().position();
    EXPECT_NEAR(p.x, 0, 1e-5f);
    EXPECT_NEAR(p.z, 0, 1e-5f);
    EXPECT_LT(b->velocity().y, 2); // gravity still acts on Y
    EXPECT_NEAR(b->angularVelocity().y, 0, 1e-6f);
    EXPECT_GT(b->angularVelocity().x, 0.5f);
}

TEST_F(PhysicsBody, SweptMotionStopsAFastShellAtAThinWall) {
    for (bool ccd : {true, false}) {
        Object* wall = boxAt("Wall", Vec3(0, 5, 0), Vec3(0.5f, 10, 10));
        Object* shell = sphereAt("TankShell", Vec3(-10, 5, 0), 0.25f, true);
        auto* b = shell->get<RigidBody>();
        b->useGravity = false;
        b->continuousCollision = ccd;
        b->setVelocity(Vec3(300, 0, 0));
        step(10);
        float x = shell->transform().position().x;
        if (ccd) {
            EXPECT_LT(x, 0) << "the shell went through the wall";
        } else {
            EXPECT_GT(x, 0) << "without swept motion the shell tunnels";
        }
        rt.destroy(wall);
        rt.destroy(shell);
        step();
    }
}

TEST_F(PhysicsBody, ACrateFallsAsleepAndWakesWhenItsSupportGoes) {
    ground();
    Object* prop = boxAt("Prop", Vec3(0, 0.5f, 0), Vec3(1)); // static, no body
    Object* crate = boxAt("Crate", Vec3(0, 1.5f, 0), Vec3(1), true);
    auto* b = crate->get<RigidBody>();
    int steps = 0;
    while (!b->isSleeping() && steps < 400) {
        step();
        ++steps;
    }
    ASSERT_TRUE(b->isSleeping()) << "never fell asleep";
    float y = crate->transform().position().y;
    EXPECT_NEAR(y, 1.5f, 0.05f);
    step(10);
    EXPECT_FLOAT_EQ(crate->transform().position().y, y) << "a sleeping body does not sink";

    rt.destroy(prop->get<BoxCollider>());
    EXPECT_FALSE(b->isSleeping()) << "removing the support wakes it at once";
    step(30);
    EXPECT_LT(crate->transform().position().y, 1.0f);

    // A velocity write or a force wakes a sleeper too.
    b->sleep();
    EXPECT_TRUE(b->isSleeping());
    b->addForce(Vec3(0, 1, 0));
    EXPECT_FALSE(b->isSleeping());
}

// The step integrates only bodies it knows to be awake: one the solver wakes by
// a contact must be integrated from then on, gravity and all.
TEST_F(PhysicsBody, ASleeperWokenByAHitFallsUnderGravity) {
    ground();
    Object* sleeper = boxAt("Sleeper", Vec3(0, 20, 0), Vec3(1), true);
    auto* a = sleeper->get<RigidBody>();
    step();
    a->sleep();
    float y = sleeper->transform().position().y;
    step(10);
    ASSERT_TRUE(a->isSleeping());
    EXPECT_FLOAT_EQ(sleeper->transform().position().y, y) << "asleep in mid-air";

    Object* dropper = boxAt("Dropper", Vec3(0, 22, 0), Vec3(1), true);
    int steps = 0;
    while (a->isSleeping() && steps < 100) {
        step();
        ++steps;
    }
    ASSERT_FALSE(a->isSleeping()) << "the hit wakes it";
    // Both fall together now; the sleeper falls by gravity, not only by the push
    // (without its gravity the pair would gain half as much speed).
    step(15);
    float before = a->velocity().y;
    step(25);
    EXPECT_NEAR(a->velocity().y - before, -9.81f * 25 * kDt, 0.5f);
    EXPECT_LT(dropper->transform().position().y, 20.0f);
}

TEST_F(PhysicsBody, APartWithoutAColliderFliesByTheSameRulesAndLandsOnceItHasOne) {
    ground();
    // A flying part with no solid: it falls, turns within the limit and sleeps when still.
    Object* part = rt.createObject("Part");
    part->transform().setPosition(Vec3(0, 50, 0));
    auto* b = part->add<RigidBody>();
    b->setVelocity(Vec3(2, 0, 0));
    b->setAngularVelocity(Vec3(0, 20, 0));
    float vy = 0, y = 50;
    for (int i = 0; i < 25; ++i) {
        vy -= 9.81f * kDt;
        y += vy * kDt;
    }
    step(25);
    EXPECT_NEAR(b->velocity().y, vy, 1e-3f);
    EXPECT_NEAR(part->transform().position().y, y, 1e-2f);
    EXPECT_NEAR(part->transform().position().x, 1.0f, 1e-3f);
    EXPECT_NEAR(glm::length(b->angularVelocity()), 7.0f, 0.2f);
    EXPECT_FALSE(world.raycast(Vec3(1, 60, 0), Vec3(0, -1, 0), 20)) << "nothing to hit";

    // Given a box, it lands on the ground like any crate.
    part->add<BoxCollider>()->size = Vec3(1);
    b->setAngularVelocity(Vec3(0));
    EXPECT_TRUE(world.raycast(part->transform().position() + Vec3(0, 5, 0), Vec3(0, -1, 0), 10))
        << "seen at once";
    step(300);
    EXPECT_NEAR(part->transform().position().y, 0.5f, 0.05f);

    // Without gravity and at rest a free part sleeps, and a push wakes it.
    Object* still = rt.createObject("Still");
    auto* s = still->add<RigidBody>();
    s->useGravity = false;
    step(150);
    EXPECT_TRUE(s->isSleeping());
    s->addForce(Vec3(0, 0, 1), ForceMode::VelocityChange);
    EXPECT_FALSE(s->isSleeping());
    step();
    EXPECT_NEAR(still->transform().position().z, kDt, 1e-4f);
}

TEST_F(PhysicsBody, AChildWithItsOwnBodyFallsAwayFromItsParent) {
    Object* car = boxAt("Car", Vec3(0, 20, 0), Vec3(2, 1, 4));
    Object* part = rt.createObject("Bumper");
    part->setParent(car, false);
    part->transform().setLocalPosition(Vec3(0, 0, 3));
    part->add<BoxCollider>()->size = Vec3(2, 1, 2);
    auto* carBody = car->add<RigidBody>();
    carBody->useGravity = false;
    float shared = carBody->centerOfMass().z;
    EXPECT_GT(shared, 0.5f); // the part counts in the car's compound

    auto* partBody = part->add<RigidBody>();
    EXPECT_NEAR(carBody->centerOfMass().z, 0, 1e-5f) << "the part left the car's compound";
    step(25);
    EXPECT_EQ(part->parent(), car);
    EXPECT_NEAR(car->transform().position().y, 20, 1e-4f);
    float fall = 0.5f * 9.81f * 0.5f * 0.5f;
    EXPECT_NEAR(part->transform().position().y, 20 - fall, 0.1f);
    EXPECT_LT(partBody->velocity().y, -4.5f);
}

TEST_F(PhysicsBody, InterpolationBlendsTheLastTwoSteps) {
    Object* a = boxAt("Smooth", Vec3(0, 50, 0), Vec3(1), true);
    Object* b = boxAt("Plain", Vec3(0, 60, 0), Vec3(1), true);
    for (Object* o : {a, b}) {
        o->get<RigidBody>()->useGravity = false;
        o->get<RigidBody>()->setVelocity(Vec3(10, 0, 0));
    }
    a->get<RigidBody>()->interpolate = true;
    step(2);
    rt.frame(0.03); // one step, half a step left over
    EXPECT_NEAR(a->get<RigidBody>()->position().x, 0.6f, 1e-4f);
    EXPECT_NEAR(a->transform().position().x, 0.5f, 1e-4f); // halfway between 0.4 and 0.6
    EXPECT_NEAR(b->transform().position().x, 0.6f, 1e-4f);

    // Writing the transform teleports and resets the blend: no sweep back from 0.6.
    a->transform().setPosition(Vec3(100, 50, 0));
    rt.frame(0.02); // one step, half a step left over
    EXPECT_NEAR(a->get<RigidBody>()->position().x, 100.2f, 1e-3f);
    EXPECT_NEAR(a->transform().position().x, 100.1f, 1e-3f);
}

TEST_F(PhysicsBody, WhatHappensToABodyAtRestStillCounts) {
    ground();
    Object* crate = boxAt("Crate", Vec3(0, 2, 0), Vec3(1), true);
    auto* b = crate->get<RigidBody>();
    b->interpolate = true;
    for (int i = 0; i < 400 && !b->isSleeping(); ++i) {
        rt.frame(0.03); // steps with a leftover, so the drawn pose is a blend
    }
    ASSERT_TRUE(b->isSleeping());
    rt.frame(0.03);
    rt.frame(0.03);
    // Asleep, it is drawn where it lies, not stuck between its last two steps.
    EXPECT_EQ(crate->transform().position(), b->position());

    // A force on a kinematic body acts in no later step.
    Object* lift = boxAt("Lift", Vec3(10, 5, 0), Vec3(1), true);
    auto* l = lift->get<RigidBody>();
    l->useGravity = false;
    l->isKinematic = true;
    step();
    l->addForce(Vec3(0, 0, 100), ForceMode::VelocityChange);
    step();
    l->isKinematic = false;
    step();
    EXPECT_NEAR(l->velocity().z, 0, 1e-5f);

    // A layer that no longer meets the ground's lets the resting crate through.
    world.ignoreLayerCollision(layers::Debris, layers::Default);
    crate->setLayer(layers::Debris);
    b->wakeUp();
    step(30);
    EXPECT_LT(crate->transform().position().y, 0.0f);
}

} // namespace
} // namespace engine::test
