// Ray and overlap queries, and colliders joining and leaving the world.
#include "PhysicsTestSupport.h"

#include <gmock/gmock.h>

namespace engine::test {
namespace {

using PhysicsQuery = PhysicsFixture;

// A one-sided floor: two triangles at y = 0 whose front faces up.
std::shared_ptr<Mesh> floorMesh() {
    auto m = std::make_shared<Mesh>();
    m->positions = {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}};
    // The winding decides which side is solid to rays. For 0, 1, 2 the edges (0, 0, 10) and (10,
    // 0, 10) have the cross product (0, 100, 0), which points up; reversed indices would turn the
    // floor over and break the back face case.
    m->triangles = {0, 1, 2, 0, 2, 3}; // clockwise seen from above
    m->recalculateBounds();
    return m;
}

// Three lanes stand over one road: car above crate at x 0, a NoRaycast box at x 3 and a trigger at
// x -3. Each row sends one ray down or up a lane, and a null expected object means a miss.
TEST_F(PhysicsQuery, RaysFollowTheRules) {
    Object* road = rt.createObject("Street");
    road->add<MeshHolder>()->mesh = floorMesh();
    road->add<MeshCollider>();
    Object* crate = boxAt("Crate", Vec3(0, 2, 0), Vec3(1)); // spans y 1.5..2.5
    Object* hidden = boxAt("Hidden", Vec3(3, 2, 0), Vec3(1));
    hidden->setLayer(layers::NoRaycast);
    Object* hedge = boxAt("Hedge", Vec3(-3, 2, 0), Vec3(1));
    hedge->get<BoxCollider>()->isTrigger = true;
    Object* car = boxAt("Car", Vec3(0, 6, 0), Vec3(2, 1, 4), true);
    car->setLayer(layers::Car);
    car->get<RigidBody>()->useGravity = false;

    struct Case {
        const char* what;
        Vec3 origin, direction;
        float distance;
        uint32_t mask;
        Object* expected;
        float hitDistance;
    };
    const uint32_t def = layers::kDefaultRaycastMask;
    // The distances follow from the top faces. From y 10 the car's top at 6.5 is 3.5 away and the
    // crate's at 2.5 is 7.5 away. A ray that starts inside a box ignores that box: from the car's
    // centre at y 6 it reaches the crate after 3.5.
    const Case cases[] = {
        {"nearest hit", Vec3(0, 10, 0), Vec3(0, -1, 0), 50, def, car, 3.5f},
        {"out of reach", Vec3(0, 10, 0), Vec3(0, -1, 0), 3, def, nullptr, 0},
        {"masked out", Vec3(0, 10, 0), Vec3(0, -1, 0), 50, layers::bit(layers::Default), crate,
         7.5f},
        {"origin inside", Vec3(0, 6, 0), Vec3(0, -1, 0), 50, def, crate, 3.5f},
        {"inside the crate", Vec3(0, 2, 0), Vec3(0, -1, 0), 50, def, road, 2},
        {"default mask skips NoRaycast", Vec3(3, 10, 0), Vec3(0, -1, 0), 50, def, road, 10},
        {"explicit mask sees it", Vec3(3, 10, 0), Vec3(0, -1, 0), 50, layers::kAll, hidden, 7.5f},
        {"triggers are not hit", Vec3(-3, 10, 0), Vec3(0, -1, 0), 50, layers::kAll, road, 10},
        {"back face", Vec3(4, -3, 4), Vec3(0, 1, 0), 50, layers::kAll, nullptr, 0},
        {"unnormalised direction", Vec3(4, 3, 4), Vec3(0, -7, 0), 50, def, road, 3},
    };
    for (const Case& c : cases) {
        auto hit = world.raycast(c.origin, c.direction, c.distance, c.mask);
        if (!c.expected) {
            // The message reads the hit, which is fine because gtest evaluates it on failure, when
            // there is one.
            EXPECT_FALSE(hit) << c.what << " hit " << hit->object->name();
            continue;
        }
        ASSERT_TRUE(hit) << c.what;
        EXPECT_EQ(hit->object, c.expected) << c.what << " hit " << hit->object->name();
        EXPECT_NEAR(hit->distance, c.hitDistance, 0.01f) << c.what;
        // Every expected hit is on an upward face, the road's front or a box's top.
        EXPECT_NEAR(hit->normal.y, 1, 1e-3f) << c.what;
        // Distance is measured in world units along the normalised direction. For the direction of
        // length 7 the road is 3 away, not 3/7.
        expectNear(hit->point, c.origin + normalize(c.direction) * hit->distance, 1e-3f, c.what);
    }
    // Leaves distance and mask at their defaults, which must still reach the car, and checks that
    // the hit names the body and layer as well.
    auto onCar = world.raycast(Vec3(0, 10, 0), Vec3(0, -1, 0));
    ASSERT_TRUE(onCar);
    EXPECT_EQ(onCar->body, car->get<RigidBody>());
    EXPECT_EQ(onCar->layer, layers::Car);
}

// Large boxes and positions thousands of units from the origin are held to a tolerance of 0.001,
// so rounding errors in the hit point or normal show up here.
TEST_F(PhysicsQuery, RaysHitBoxFacesExactly) {
    Object* street = boxAt("Street", Vec3(0, -0.5f, 0), Vec3(2000, 1, 2000)); // top at y 0
    Object* crate = boxAt("Crate", Vec3(3000, 1, 0), Vec3(2));                // top at y 2
    Object* tilted = boxAt("Tilted", Vec3(-3000, 0, 0), Vec3(2));
    // Turned by 45 degrees, the box of size 2 has its upper edge at 1.414. A ray 0.2 to the left
    // of it meets the sloping face at 1.414 - 0.2 = 1.214, where the normal leans left.
    tilted->transform().setRotation(euler(0, 0, 45)); // an edge up, at y sqrt 2
    // A body of two boxes: its shapes are children of one compound.
    Object* cart = boxAt("Cart", Vec3(0, 0, 3000), Vec3(2, 1, 2), true);
    cart->get<RigidBody>()->useGravity = false;
    Object* roof = rt.createObject("Roof");
    roof->setParent(cart);
    roof->transform().setLocalPosition(Vec3(0, 1, 0));
    // The roof covers x -0.5 to 0.5 of a cart that reaches from -1 to 1. A ray at 0.25 therefore
    // meets the roof at 1.5 and one at 0.8 the cart at 0.5, and each hit must name the child's own
    // object, not the body's.
    roof->add<BoxCollider>()->size = Vec3(1); // top at y 1.5
    const float edge = std::sqrt(2.0f);

    struct Case {
        const char* what;
        Vec3 origin, direction;
        Object* expected;
        Vec3 point, normal;
    };
    // The slanted ray has a direction of length 500, so from (100, 400, 0) it lands at (400, 0, 0)
    // after exactly 500, within the limit of 1000.
    const Case cases[] = {
        {"street, straight down", Vec3(317, 3, -712), Vec3(0, -1, 0), street, Vec3(317, 0, -712),
         Vec3(0, 1, 0)},
        {"street, far corner", Vec3(-990, 1, 990), Vec3(0, -1, 0), street, Vec3(-990, 0, 990),
         Vec3(0, 1, 0)},
        {"street, slanted from high up", Vec3(100, 400, 0), Vec3(300, -400, 0), street,
         Vec3(400, 0, 0), Vec3(0, 1, 0)},
        {"street, side face", Vec3(1100, -0.5f, 0), Vec3(-1, 0, 0), street, Vec3(1000, -0.5f, 0),
         Vec3(1, 0, 0)},
        {"crate, straight down", Vec3(3000.3f, 5, 0.7f), Vec3(0, -1, 0), crate,
         Vec3(3000.3f, 2, 0.7f), Vec3(0, 1, 0)},
        {"crate, near its edge", Vec3(3000.999f, 5, -0.999f), Vec3(0, -1, 0), crate,
         Vec3(3000.999f, 2, -0.999f), Vec3(0, 1, 0)},
        {"rotated box", Vec3(-3000.2f, 5, 0), Vec3(0, -1, 0), tilted,
         Vec3(-3000.2f, edge - 0.2f, 0), normalize(Vec3(-1, 1, 0))},
        {"compound child", Vec3(0.25f, 5, 3000), Vec3(0, -1, 0), roof, Vec3(0.25f, 1.5f, 3000),
         Vec3(0, 1, 0)},
        {"compound, other child", Vec3(0.8f, 5, 3000), Vec3(0, -1, 0), cart, Vec3(0.8f, 0.5f, 3000),
         Vec3(0, 1, 0)},
    };
    for (const Case& c : cases) {
        auto hit = world.raycast(c.origin, c.direction, 1000);
        ASSERT_TRUE(hit) << c.what;
        EXPECT_EQ(hit->object, c.expected) << c.what << " hit " << hit->object->name();
        expectNear(hit->point, c.point, 1e-3f, c.what);
        expectNear(hit->normal, c.normal, 1e-3f, c.what);
        EXPECT_NEAR(hit->distance, length(c.point - c.origin), 1e-3f) << c.what;
    }
    // The crate ends at x 3001, so this ray misses by 0.01; the street ends at 1000 and cannot
    // catch it.
    EXPECT_FALSE(world.raycast(Vec3(3001.01f, 5, 0), Vec3(0, -1, 0), 4)) << "just past the crate";
    EXPECT_FALSE(world.raycast(Vec3(0, 3, 0), Vec3(0, 1, 0), 1000)) << "box behind the ray";
}

// Unlike raycasts, overlap queries report triggers, so the hedge counts. The far box fails on
// distance alone and the debris box on its layer alone.
TEST_F(PhysicsQuery, OverlapSphereSeesTriggersOnTheMask) {
    Object* a = boxAt("Traffic", Vec3(3, 0, 0), Vec3(1), true);
    a->setLayer(layers::Traffic);
    Object* b = boxAt("Hedge", Vec3(-3, 0, 0), Vec3(1));
    b->setLayer(layers::Destructible);
    b->get<BoxCollider>()->isTrigger = true;
    Object* far = boxAt("Far", Vec3(30, 0, 0), Vec3(1));
    far->setLayer(layers::Traffic);
    Object* other = boxAt("Debris", Vec3(0, 0, 3), Vec3(1));
    other->setLayer(layers::Debris);
    uint32_t mask = rt.maskOf({"Traffic", "DamagedTraffic", "Destructible"});
    auto found = world.overlapSphere(Vec3(0), 7.5f, mask);
    // The result holds colliders in no promised order, so their objects are collected and compared
    // as a set.
    std::vector<Object*> objects;
    for (Collider* c : found) {
        objects.push_back(&c->object());
    }
    EXPECT_THAT(objects, ::testing::UnorderedElementsAre(a, b));
    // Without a mask the debris box joins the other two, while the far one is still out of reach.
    EXPECT_EQ(world.overlapSphere(Vec3(0), 7.5f).size(), 3u);
}

TEST_F(PhysicsQuery, OverlapSphereTakesOnlyWhatItsSphereTouches) {
    // Small boxes (0.2) just inside and just outside a sphere of 7.5: a shape
    // that is merely close is not inside.
    struct Case {
        Vec3 centre;
        bool body, inside;
    };
    // Each box reaches 0.1 from its centre. At 7.55 the near face is at 7.45 and touches, at 7.7
    // it is at 7.6 and does not. For (6, 0, 5) the nearest corner (5.9, 4.9) is 7.67 away: outside
    // the sphere, though inside a cube drawn round it.
    const Case cases[] = {
        {Vec3(7.5f, 0, 0), false, true},     {Vec3(0, 0, 7.55f), true, true},
        {Vec3(7.7f, 0, 0), false, false},    {Vec3(0, 0, -7.7f), true, false},
        {Vec3(6.0f, 0, 5.0f), false, false}, {Vec3(5.2f, 0, 5.2f), true, true},
    };
    for (const Case& c : cases) {
        Object* box = boxAt("Crate", c.centre, Vec3(0.2f), c.body);
        const bool found = !world.overlapSphere(Vec3(0), 7.5f).empty();
        EXPECT_EQ(found, c.inside) << c.centre.x << ", " << c.centre.z;
        // Removes the box before the next case, whose query would otherwise still find it.
        rt.destroy(box);
    }
}

// No step runs anywhere in this test, so each change has to be visible to the very next query.
TEST_F(PhysicsQuery, CollidersJoinAtOnceAndLeaveWithTheirObject) {
    Object* prop = boxAt("Prop", Vec3(0, 0, 0), Vec3(1));
    EXPECT_TRUE(world.raycast(Vec3(0, 5, 0), Vec3(0, -1, 0))) << "seen before any step";
    rt.destroy(prop);
    EXPECT_FALSE(world.raycast(Vec3(0, 5, 0), Vec3(0, -1, 0))) << "gone at the destroy request";

    // A collider moved by code is found where it went.
    Object* sign = boxAt("Sign", Vec3(0, 0, 0), Vec3(1));
    // The move goes through the transform, not the physics world. The old place must be empty and
    // the new one filled, or the box would exist twice or lag behind.
    sign->transform().setPosition(Vec3(20, 0, 0));
    EXPECT_FALSE(world.raycast(Vec3(0, 5, 0), Vec3(0, -1, 0)));
    EXPECT_TRUE(world.raycast(Vec3(20, 5, 0), Vec3(0, -1, 0)));
    // A disabled collider is not; enabled again, it is.
    sign->get<BoxCollider>()->setEnabled(false);
    EXPECT_FALSE(world.raycast(Vec3(20, 5, 0), Vec3(0, -1, 0)));
    sign->get<BoxCollider>()->setEnabled(true);
    EXPECT_TRUE(world.raycast(Vec3(20, 5, 0), Vec3(0, -1, 0)));
    // The bounds must follow the moved sign too.
    Bounds all = world.bounds();
    EXPECT_TRUE(all.contains(Vec3(20, 0, 0)));

    // A body added over colliders takes them along before any step: moved by code,
    // its child's box is found where the body went.
    Object* car = rt.createObject("Car");
    Object* shell = rt.createObject("Shell");
    shell->setParent(car, false);
    shell->transform().setLocalPosition(Vec3(0, 0, 1));
    shell->add<BoxCollider>()->size = Vec3(1);
    // Sets the baseline: before there is a body, the shell's box is found at its own place, z 1.
    EXPECT_TRUE(world.raycast(Vec3(0, 5, 1), Vec3(0, -1, 0)));
    auto* body = car->add<RigidBody>();
    // Moving the body carries the child along with its offset, so the box is expected at (-30, 0,
    // 1) and gone from (0, 0, 1).
    body->setPosition(Vec3(-30, 0, 0));
    EXPECT_FALSE(world.raycast(Vec3(0, 5, 1), Vec3(0, -1, 0)));
    auto hit = world.raycast(Vec3(-30, 5, 1), Vec3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, body);
    // Its body gone, the box stays where it is as scenery.
    car->remove(body);
    // No frame runs here, so the pending removal is processed by hand before the next query.
    rt.processDestroyed();
    hit = world.raycast(Vec3(-30, 5, 1), Vec3(0, -1, 0));
    ASSERT_TRUE(hit);
    // A null body marks a hit on a collider that belongs to no rigid body.
    EXPECT_EQ(hit->body, nullptr);
}

// Each collider takes its first dimensions from the object's mesh at the moment it is added. For a
// mesh of 2 by 1 by 4 the sphere gets half the longest side, 2, and the capsule lies along that
// side: direction 2 is z, with height 4.
TEST_F(PhysicsQuery, AddedCollidersFitTheMesh) {
    Object* o = rt.createObject("Taxi");
    o->add<MeshHolder>()->mesh = Mesh::box(Vec3(2, 1, 4));
    auto* box = o->add<BoxCollider>();
    expectNear(box->size, Vec3(2, 1, 4), 1e-5f);
    auto* sphere = o->add<SphereCollider>();
    EXPECT_NEAR(sphere->radius, 2, 1e-5f);
    auto* capsule = o->add<CapsuleCollider>();
    EXPECT_EQ(capsule->direction, 2);
    EXPECT_NEAR(capsule->height, 4, 1e-5f);
    // Without a mesh: a unit box at the pivot.
    auto* plain = rt.createObject("Empty")->add<BoxCollider>();
    expectNear(plain->size, Vec3(1), 0);
    // A copied template keeps its own sizes.
    box->size = Vec3(3);
    // The copy has the same 2 by 1 by 4 mesh, so a fit repeated on instantiation would overwrite
    // the 3 set by hand.
    Object* copy = rt.instantiate(*o);
    expectNear(copy->get<BoxCollider>()->size, Vec3(3), 0);
}

} // namespace
} // namespace engine::test
