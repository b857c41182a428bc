#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
void expectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
} // namespace

TEST(MathConventions, EulerAxesTurnTheWayTheGameExpects) {
    struct Case {
        Vec3 euler;
        Vec3 in;
        Vec3 out;
    } cases[] = {
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},  // yaw 90 faces east
        {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}}, // pitch 90 noses down
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},  // roll 90 turns +X up
        {{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}}, // Z applied first, then Y
    };
    for (const Case& c : cases) {
        expectNear(euler(c.euler) * c.in, c.out);
    }
}

TEST(MathConventions, EulerReadBack) {
    struct Case {
        Vec3 in;
        Vec3 expected;
    } cases[] = {
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, -90, 0}, {350, 270, 0}},
        {{0, 37, 180}, {0, 37, 180}}, // upside-down car keeps its yaw
        {{180, 37, 0}, {0, 217, 180}},
    };
    for (const Case& c : cases) {
        Vec3 e = eulerAngles(euler(c.in));
        expectNear(e, c.expected, 1e-2f);
    }
    // Gimbal lock: roll reads back as 0 and the rotation is the same.
    Quat q = euler(90, 30, 20);
    Vec3 e = eulerAngles(q);
    EXPECT_NEAR(e.z, 0, 1e-3f);
    EXPECT_LT(angle(euler(e), q), 0.1f);
}

TEST(MathConventions, LookRotationAndVectorHelpers) {
    expectNear(lookRotation({1, 0, 0}) * Vec3(0, 0, 1), {1, 0, 0});
    expectNear(lookRotation({0, 1, 0}) * Vec3(0, 0, 1), {0, 1, 0}); // parallel to up
    expectNear(lookRotation({0, 0, 0}) * Vec3(0, 0, 1), {0, 0, 1});
    expectNear(cross({0, 0, 1}, {0, 1, 0}), {-1, 0, 0}); // forward x up is left
    expectNear(normalize({1e-6f, 0, 0}), {0, 0, 0});
    EXPECT_FLOAT_EQ(angle(Vec3(1, 0, 0), Vec3(0, 0, 0)), 0);
    EXPECT_NEAR(angle(Vec3(1, 0, 0), Vec3(-1, 0, 0)), 180, 1e-3f);
    expectNear(slerp(Vec3(2, 0, 0), Vec3(0, 0, 4), 0.5f),
               Vec3(std::sqrt(4.5f), 0, std::sqrt(4.5f)));
}

TEST(Transform, HierarchyParentingAndPointTransforms) {
    Runtime rt;
    Object* parent = rt.createObject("Parent");
    parent->transform().setPosition({10, 0, 0});
    parent->transform().setRotation(euler(0, 90, 0));
    parent->transform().setLocalScale({2, 2, 2});
    Object* child = rt.createObject("Child");
    child->transform().setPosition({10, 0, 5});
    child->setParent(parent); // keeps the world pose
    expectNear(child->transform().position(), {10, 0, 5});
    expectNear(child->transform().localPosition(), {-2.5f, 0, 0});
    expectNear(child->transform().lossyScale(), {1, 1, 1});
    // Points include scale; directions do not.
    expectNear(parent->transform().transformPoint({0, 0, 1}), {12, 0, 0});
    expectNear(parent->transform().transformDirection({0, 0, 1}), {1, 0, 0});
    expectNear(parent->transform().inverseTransformDirection({1, 0, 0}), {0, 0, 1});
    expectNear(child->transform().forward(), {0, 0, 1}); // world rotation kept too

    Object* other = rt.createObject("Other");
    child->setParent(other, false); // local pose kept: world pose follows the new parent
    expectNear(child->transform().position(), {-2.5f, 0, 0});
    EXPECT_EQ(other->findChild("Child"), child);
    EXPECT_EQ(parent->childCount(), 0u);

    // Local turns compose on the right.
    Object* t = rt.createObject("Turn");
    t->transform().setRotation(euler(0, 90, 0));
    t->transform().rotateLocal({1, 0, 0}, 90);
    expectNear(t->transform().forward(), {0, -1, 0});
}

TEST(Objects, FindByNameChildAndPath) {
    Runtime rt;
    Object* a = rt.createObject("A");
    Object* b = rt.createObject("B");
    b->setParent(a);
    Object* c = rt.createObject("C");
    c->setParent(b);
    EXPECT_EQ(a->findPath("B/C"), c);
    EXPECT_EQ(a->findPath("B/X"), nullptr);
    EXPECT_EQ(rt.find("C"), c);
    b->setActive(false);
    EXPECT_EQ(rt.find("C"), nullptr); // global find skips inactive objects
    EXPECT_EQ(a->findChild("B"), b);  // child find does not
    EXPECT_FALSE(c->activeInHierarchy());
    EXPECT_TRUE(c->activeSelf());
    EXPECT_EQ(rt.layerOf("Traffic"), 10);
    EXPECT_EQ(rt.maskOf({"Default", "Car"}), (1u << 0) | (1u << 8));
}

// World matrices are kept between frames: every way a pose can change above an
// object must show in its matrix at once, exactly as worked out afresh.
TEST(Transform, KeptWorldMatricesFollowEveryChangeAbove) {
    Runtime rt;
    Object* root = rt.createObject("Root");
    Object* mid = rt.createObject("Mid");
    Object* leaf = rt.createObject("Leaf");
    mid->setParent(root, false);
    leaf->setParent(mid, false);
    leaf->transform().setLocalPosition({0, 0, 1});
    auto fresh = [](const Object* o) {
        Mat4 m(1);
        std::vector<const Object*> chain;
        for (const Object* p = o; p; p = p->parent()) {
            chain.insert(chain.begin(), p);
        }
        for (const Object* p : chain) {
            const Transform& t = p->transform();
            m = m * trs(t.localPosition(), t.localRotation(), t.localScale());
        }
        return m;
    };
    auto check = [&](const char* step) {
        (void)leaf->transform().localToWorld(); // keep it, then change something above
        EXPECT_EQ(leaf->transform().localToWorld(), fresh(leaf)) << step;
    };
    check("start");
    root->transform().setPosition({5, 0, 0});
    check("root moved by code");
    mid->transform().setWorldPoseFromPhysics({1, 2, 3}, euler(0, 45, 0));
    check("middle moved by physics");
    root->transform().setLocalScale({2, 2, 2});
    check("root scaled");
    Object* other = rt.createObject("Other");
    other->transform().setPosition({0, 10, 0});
    mid->setParent(other, false);
    check("middle moved under another parent");
    mid->setParent(nullptr, true);
    check("middle made a root");
    Object* copy = rt.instantiate(*mid, {7, 0, 0}, euler(0, 90, 0));
    ASSERT_TRUE(copy && copy->childCount() == 1);
    EXPECT_EQ(copy->child(0)->transform().localToWorld(), fresh(copy->child(0)));
}
