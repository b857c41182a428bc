// The race camera on the generated Track 1: every dummy the content provides
// is found, and each fly-by and outro view looks into the scene, not away.
#include "engine/anim/Animation.h"
#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneData.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "game/camera/CameraScript.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/race/TrackManager.h"
#include "game/race/TrackScript.h"

#include <gtest/gtest.h>

#include <filesystem>

using engine::Object;
using engine::Vec3;

namespace {

struct CameraTrackContentFixture : ::testing::Test {
    engine::Runtime rt;
    Object* base = nullptr;
    TrackScript* flow = nullptr;
    Object* cameraObject = nullptr;
    CameraScript* cam = nullptr;

    void SetUp() override {
        const std::string assets = std::string(PILEUP_BUILD_DIR) + "/assets";
        if (!std::filesystem::exists(assets + "/Track1_Prefab.glb")) {
            GTEST_SKIP() << "generated content missing: build the content first";
        }
        engine::log::setQuiet(true);
        Data::ResetToStartValues();
        Data::track = 1;
        rt.addSubsystem<engine::AnimationSystem>();
        rt.resources().addRoot(assets);
        engine::registerCoreLoaders(rt);
        engine::registerPresentationTypes();
        engine::registerPhysicsTypes();
        engine::registerPresentationLoaders(rt);
        auto templ = rt.resources().load<engine::Template>("Track1_Prefab");
        ASSERT_TRUE(templ && templ->root);
        base = rt.instantiate(*templ->root);
        base->setName("BaseTrack1");
        // The camera animation belongs to the track object, not to the track's root.
        Object* track = base->findChild("Track1");
        ASSERT_NE(track, nullptr);
        ASSERT_NE(track->get<engine::Animation>(), nullptr)
            << "Track1 carries no animation (the camera animation landed on "
            << (base->get<engine::Animation>() ? "BaseTrack1" : "no object") << ")";
        Object* flowObject = rt.createObject("TrackFlow");
        flowObject->setActive(false);
        flow = flowObject->add<TrackScript>();
        flow->track = base;
        Scripts::trackScript = flow;
        cameraObject = rt.createObject("Main Camera");
        cameraObject->add<engine::Camera>();
        cam = cameraObject->add<CameraScript>();
    }
    void TearDown() override { Scripts::trackScript = nullptr; }

    // How far the camera looks off the line to aTarget, degrees.
    float offTarget(Vec3 aTarget) const {
        const engine::Transform& t = cameraObject->transform();
        return engine::angle(t.forward(), aTarget - t.position());
    }
};

} // namespace

TEST_F(CameraTrackContentFixture, FlyBysAndOutrosLookIntoTheScene) {
    Object* start = base->findInDescendants("StartPos");
    ASSERT_NE(start, nullptr);
    const Vec3 carAt = start->transform().position() + Vec3(0.0f, 1.0f, 0.0f);

    for (const char* vehicle :
         {"Mustang", "ChevyNova", "Schoolbus", "MonsterTruck", "WheelLoader", "Tank", "Boeing"}) {
        SCOPED_TRACE(vehicle);
        engine::log::Capture log;
        cam->DoIntroCamera(vehicle);
        ASSERT_EQ(cam->state(), CameraScript::pCamState::INTRO);
        // Two close views of the car, then the five fly-overs.
        for (int slot = 0; slot < 7; ++slot) {
            EXPECT_NE(cam->actualIntroCamera(slot), nullptr) << "slot " << slot;
        }
        EXPECT_EQ(cam->actualIntroCamera(7), nullptr);
        EXPECT_LT(offTarget(carAt), 5.0f);
        EXPECT_EQ(log.count(engine::log::Level::Warning), 0);
    }

    // The fly-by moves the camera once the scene's first second is over.
    const Vec3 before = cameraObject->transform().position();
    rt.runFrames(180);
    EXPECT_GT(engine::distance(before, cameraObject->transform().position()), 0.5f);
    EXPECT_LT(offTarget(carAt), 5.0f);

    for (int slot = 0; slot < CameraScript::CAMERA_SLOTS; ++slot) {
        SCOPED_TRACE(slot);
        ASSERT_NE(cam->outroCamera(slot), nullptr);
        cam->DoNextOutroCamera(slot);
        EXPECT_EQ(cameraObject->parent(), cam->outroCamera(slot));
        // Outro views circle the wreckage field in front of the ramp, from above.
        EXPECT_LT(cameraObject->transform().forward().y, 0.0f);
    }
}
