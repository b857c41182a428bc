#include "engine/app/FrameBlend.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

using namespace engine;

// A picture between two logic frames shows what moved part of the way, shows a
// jump or a new parent as it is, and leaves every pose as logic left it.
TEST(FrameBlend, PicturesBetweenLogicFramesBlendMovesButNotJumps) {
    Runtime rt;
    Object* car = rt.createObject("car");
    Object* teleported = rt.createObject("teleported");
    Object* reparented = rt.createObject("reparented");
    Object* pivot = rt.createObject("pivot");
    Object* cam = rt.createObject("camera");
    auto* lens = cam->add<Camera>();
    lens->fieldOfView = 60;
    FrameBlend blend;
    blend.capture(rt);

    car->transform().setPosition(Vec3(1, 0, 0));
    car->transform().setRotation(euler(Vec3(0, 40, 0)));
    teleported->transform().setPosition(Vec3(0, 0, 100));
    reparented->setParent(pivot, false);
    lens->fieldOfView = 80;
    blend.capture(rt);

    const uint64_t writes = car->transform().writeCount();
    blend.apply(0.25f);
    EXPECT_NEAR(car->transform().position().x, 0.25f, 1e-5f);
    EXPECT_NEAR(car->transform().eulerAngles().y, 10.0f, 1e-3f);
    EXPECT_NEAR(teleported->transform().position().z, 100.0f, 1e-5f);
    EXPECT_EQ(reparented->parent(), pivot);
    EXPECT_NEAR(lens->fieldOfView, 65.0f, 1e-4f);
    EXPECT_EQ(car->transform().writeCount(), writes); // a picture is not a move

    blend.restore();
    EXPECT_EQ(car->transform().position(), Vec3(1, 0, 0));
    EXPECT_EQ(lens->fieldOfView, 80.0f);
    // At the logic frame itself, nothing is touched.
    blend.apply(1.0f);
    EXPECT_EQ(car->transform().position(), Vec3(1, 0, 0));
    blend.restore();

    // After a scene load there is nothing to blend from.
    blend.reset();
    blend.capture(rt);
    car->transform().setPosition(Vec3(2, 0, 0));
    blend.apply(0.5f);
    EXPECT_EQ(car->transform().position(), Vec3(2, 0, 0));
    blend.restore();
}
