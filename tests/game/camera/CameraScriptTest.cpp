// The race camera on a small hand-built track: the dummies it sorts at set-up,
// the fly-bys, the switch to the chase view, the chase yaw's wrap and lock,
// the wreck pull-back, shakes in real time, pause, the building, nuke and
// outro views.
#include "game/camera/CameraScript.h"
#include "engine/anim/Animation.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Camera.h"
#include "game/core/CarData.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/core/RunConfiguration.h"
#include "game/core/Scripts.h"
#include "game/race/TrackManager.h"
#include "game/race/TrackScript.h"
#include "game/vehicles/CarScript.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

using engine::Object;
using engine::Vec3;

namespace {

using testsupport::ReadFile;

// A car that only stands there: the test writes what the driving model would.
class StandingCar : public CarScript {
    ENGINE_COMPONENT(StandingCar)
public:
    // Writes the protected values that the camera reads. An air time of -1 is what these tests use
    // for a car on the ground.
    void setDriving(float aDrift, float anAirTime, float aWheelTurn) {
        pDriftModifier = aDrift;
        pAirTime = anAirTime;
        pVehicleWheelTurn = aWheelTurn;
    }
};

// Heading of the car such that the chase view's target yaw is aYaw.
engine::Quat HeadingForCameraYaw(float aYaw) {
    // The camera looks at the car from behind, so its yaw and the car's heading are half a turn
    // apart in this set-up: yaw 0 belongs to a car heading south, yaw 180 to one heading north.
    return engine::euler(0.0f, aYaw + 180.0f, 0.0f);
}

// The step of the frames below, so 90 frames are one real second and most frame counts can be read
// as times.
constexpr double kFrame = 1.0 / 90.0;

// Builds the track, the flow and the car, but no camera. CameraScript sorts the dummies as soon as
// it is added, so a test changes the track first and calls createCamera or chase afterwards.
struct CameraFixture : ::testing::Test {
    engine::Runtime rt;
    Object* base = nullptr;
    Object* track = nullptr;
    Object* flowObject = nullptr;
    TrackScript* flow = nullptr;
    Object* carObject = nullptr;
    StandingCar* car = nullptr;
    Object* cameraObject = nullptr;
    engine::Camera* camera = nullptr;
    CameraScript* cam = nullptr;
    engine::Animation* animation = nullptr;

    void SetUp() override {
        engine::log::setQuiet(true);
        engine::Prefs::instance().openInMemory();
        // Data is static and keeps what the previous test wrote, so it is reset and loaded again
        // before the values this fixture needs are set.
        Data::ResetToStartValues();
        Data::Init(testsupport::ShippedGlobals(), testsupport::ShippedShared());
        Data::track = 1;
        Data::currRunConfig = std::make_shared<RunConfiguration>();
        Data::currRunConfig->vehicle = "Mustang";
        // Shakes turn the camera at random; a fixed seed makes their checks repeatable.
        engine::Random::global().setSeed(7);
        rt.addSubsystem<engine::AnimationSystem>();

        base = rt.createObject("BaseTrack1");
        track = child(base, "Track1");
        animation = track->add<engine::Animation>();
        auto clip = std::make_shared<engine::AnimationClip>();
        clip->name = "Cameras";
        // The dummy travels 40 units along x in four seconds, so its x position divided by 10
        // tells how many seconds the clip has played.
        engine::AnimationCurve curve;
        curve.path = "Camera_IntroAnimation00/Camera_IntroAnimation00_Dummy";
        curve.translationTimes = {0.0f, 4.0f};
        curve.translations = {Vec3(0.0f), Vec3(40.0f, 0.0f, 0.0f)};
        clip->curves.push_back(curve);
        clip->recalculateLength();
        animation->clips = {clip};
        // Generic views carry their number on their first child; the others on themselves.
        child(child(track, "Camera_IntroAnimation00"), "Camera_IntroAnimation00_Dummy");
        // There is no view 01 or 02, so the list of generic views has to close the gap: 00 is
        // followed directly by 03.
        child(child(track, "Camera_IntroAnimation03"), "Camera_IntroAnimation03_Dummy");
        child(track, "Camera_IntroMustangAnimation01_Dummy");
        child(track, "Camera_IntroTankAnimation00_Dummy");
        // Outro views are numbered from 1, unlike the intro views, so asking for outro 0 finds
        // nothing.
        child(track, "Camera_OutroAnimation01");
        child(track, "Camera_OutroAnimation02");
        child(child(track, "Camera_OfficeBuildingAnimation01_Dummy"), "OfficeBuildingCamera");
        child(track, "Street_Main"); // not a camera dummy

        // The flow and the car stay inactive: the camera only reads them.
        flowObject = rt.createObject("TrackFlow");
        flowObject->setActive(false);
        flow = flowObject->add<TrackScript>();
        flow->track = base;
        Scripts::trackScript = flow;

        carObject = rt.createObject("Mustang_Player");
        carObject->setActive(false);
        car = carObject->add<StandingCar>();
        car->carData = CarData::Create("Mustang_Player", "Mustang");
    }

    // The global pointer refers to an object owned by rt, which dies with the fixture, so it must
    // not outlive the test.
    void TearDown() override { Scripts::trackScript = nullptr; }

    Object* child(Object* aParent, const std::string& aName) {
        Object* o = rt.createObject(aName);
        o->setParent(aParent, false);
        return o;
    }

    // The car is assigned after CameraScript is added, so the script's set-up has to work without
    // one. It must be in place before the first frame or view change.
    void createCamera() {
        cameraObject = rt.createObject("Main Camera");
        camera = cameraObject->add<engine::Camera>();
        cam = cameraObject->add<CameraScript>();
        cam->followedCar = car;
    }

    // Goes straight from the parked state to the chase view, without an intro.
    void chase() {
        createCamera();
        cam->DoCarCamera();
    }

    void frames(int aCount) { rt.runFrames(aCount, kFrame); }
};

} // namespace

TEST_F(CameraFixture, SetUpSortsTheDummiesAndParksTheCamera) {
    createCamera();
    EXPECT_EQ(cam->state(), CameraScript::pCamState::STILL);
    // The parking place far off the track. The camera also stays here when there are no intro
    // views, and comes back here on reset.
    EXPECT_EQ(cameraObject->transform().position(), Vec3(-3000.0f, 0.0f, 3000.0f));
    EXPECT_EQ(cam->carIntroCamera("Mustang", 1),
              track->findPath("Camera_IntroMustangAnimation01_Dummy"));
    // The vehicle name and the two-digit number both come from the dummy's name:
    // IntroTankAnimation00 is view 0 of the Tank.
    EXPECT_EQ(cam->carIntroCamera("Tank", 0),
              track->findChild("Camera_IntroTankAnimation00_Dummy"));
    EXPECT_EQ(cam->outroCamera(2), track->findChild("Camera_OutroAnimation02"));
    EXPECT_EQ(cam->outroCamera(0), nullptr);
    ASSERT_NE(cam->camParent(), nullptr);
    EXPECT_EQ(cam->camParent()->name(), "CameraParent");
}

TEST_F(CameraFixture, SetUpFailsWithoutTrackObjectOrAnimation) {
    struct Case {
        const char* what;
        std::function<void(CameraFixture&)> breakIt;
        const char* message;
    };
    // The order matters: the track number and the flow are restored after each case, but the
    // removed animation is not, so that case has to come last.
    const Case cases[] = {
        {"no track object",
         [](CameraFixture& f) {
             // No object in the fixture carries the number 2.
             Data::track = 2;
             (void)f;
         },
         "Error: Track object not found"},
        {"no flow", [](CameraFixture&) { Scripts::trackScript = nullptr; },
         "Error: Track object not found"},
        {"no animation",
         [](CameraFixture& f) {
             f.track->remove(f.animation);
             // Carries out the removal now; no frame runs before the new camera looks for the
             // animation.
             f.rt.processDestroyed();
         },
         "No animation component found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.breakIt(*this);
        // Created inside the loop, so a message from an earlier case cannot satisfy a later one.
        engine::log::Capture log;
        Object* o = rt.createObject("Main Camera");
        o->add<engine::Camera>();
        o->add<CameraScript>();
        EXPECT_TRUE(log.contains(engine::log::Level::Error, c.message));
        Data::track = 1;
        Scripts::trackScript = flow;
    }
}

TEST_F(CameraFixture, IntroUsesVehicleViewsThenGenericOnesAndCycles) {
    createCamera();
    cam->DoIntroCamera("ChevyNova"); // the Mustang's views
    EXPECT_EQ(cam->state(), CameraScript::pCamState::INTRO);
    Object* mustang = track->findChild("Camera_IntroMustangAnimation01_Dummy");
    Object* generic0 = track->findPath("Camera_IntroAnimation00/Camera_IntroAnimation00_Dummy");
    Object* generic3 = track->findPath("Camera_IntroAnimation03/Camera_IntroAnimation03_Dummy");
    // The vehicle's own views come first and the generic ones follow in number order; the index
    // past the last one gives null.
    EXPECT_EQ(cam->actualIntroCamera(0), mustang);
    EXPECT_EQ(cam->actualIntroCamera(1), generic0);
    EXPECT_EQ(cam->actualIntroCamera(2), generic3);
    EXPECT_EQ(cam->actualIntroCamera(3), nullptr);
    EXPECT_EQ(cameraObject->parent(), mustang);
    // The camera sits exactly on the dummy but is turned by half a turn against it.
    EXPECT_NEAR(cameraObject->transform().localEulerAngles().y, 180.0f, 1e-3f);
    EXPECT_NEAR(engine::length(cameraObject->transform().localPosition()), 0.0f, 1e-6f);

    // The first view holds one extra second at the start of the scene, then two seconds a view.
    frames(90 + 170);
    // The first view lasts 1 + 2 s, or 270 frames. 260 have run, so it still holds, and the next
    // 15 carry it past the end.
    EXPECT_EQ(cameraObject->parent(), mustang);
    frames(15);
    EXPECT_EQ(cameraObject->parent(), generic0);
    // A view lasts 180 frames; the two extra keep the check clear of the switch itself. After 03
    // the list starts again at the vehicle's view.
    frames(182);
    EXPECT_EQ(cameraObject->parent(), generic3);
    frames(182);
    EXPECT_EQ(cameraObject->parent(), mustang);
    EXPECT_EQ(cam->introCamNumber(), 0);
}

TEST_F(CameraFixture, IntroViewRidesTheAnimatedDummy) {
    createCamera();
    cam->DoIntroCamera("Boeing"); // no views of its own: generic ones
    Object* generic0 = track->findPath("Camera_IntroAnimation00/Camera_IntroAnimation00_Dummy");
    ASSERT_EQ(cameraObject->parent(), generic0);
    // The clip starts only after the one-second hold, so 180 frames play one second of it and give
    // x = 10. The tolerance of 0.3 is a little under three frames of travel at 10 units a second.
    frames(90 + 90); // the wait, then one second of the clip
    EXPECT_NEAR(cameraObject->transform().position().x, 10.0f, 0.3f);
}

TEST_F(CameraFixture, IntroWithoutViewsWarnsAndStays) {
    // Only the Tank's view is left, and it must not serve another vehicle. The generic views go
    // with their parent objects.
    for (const char* name : {"Camera_IntroAnimation00", "Camera_IntroAnimation03",
                             "Camera_IntroMustangAnimation01_Dummy"}) {
        rt.destroy(track->findChild(name));
    }
    // The objects have to be gone before createCamera, which sorts whatever dummies it finds.
    rt.processDestroyed();
    createCamera();
    engine::log::Capture log;
    cam->DoIntroCamera("Mustang");
    EXPECT_TRUE(log.contains(engine::log::Level::Warning, "There are no intro animations!"));
    // Without a view the state does not become INTRO, so the camera keeps its parking place.
    EXPECT_EQ(cam->state(), CameraScript::pCamState::STILL);
    EXPECT_EQ(cameraObject->transform().position(), Vec3(-3000.0f, 0.0f, 3000.0f));
}

TEST_F(CameraFixture, IntroToCarCameraFollowsTheCar) {
    createCamera();
    cam->DoIntroCamera("Mustang");
    frames(30);
    carObject->transform().setPositionAndRotation(Vec3(100.0f, 0.0f, 50.0f),
                                                  engine::identityQuat());
    cam->setCurrentYAngle(180.0f); // already behind a car heading north
    cam->DoCarCamera();
    EXPECT_EQ(cam->state(), CameraScript::pCamState::CAR);
    EXPECT_EQ(cameraObject->parent(), cam->camParent());
    // About 4.4 s, enough for the smoothed values to settle within the tolerances below.
    frames(400);
    // The parent object stands at the car and takes the yaw, while height and distance are in the
    // camera's local position. That is why the parent matches the car exactly.
    EXPECT_EQ(cam->camParent()->transform().position(), Vec3(100.0f, 0.0f, 50.0f));
    // Settled behind the car at its camera height and distance, looking at the aim point.
    const CarData& data = *car->carData;
    const Vec3 p = cameraObject->transform().position();
    EXPECT_NEAR(p.x, 100.0f, 1e-2f);
    EXPECT_NEAR(p.y, data.camPosY, 1e-2f);
    // The car faces +z, so behind it means a smaller z.
    EXPECT_NEAR(p.z, 50.0f - data.camPosZ, 1e-2f);
    const Vec3 toAim = engine::normalize(Vec3(100.0f, data.camAimY, 50.0f) - p);
    EXPECT_NEAR(engine::angle(cameraObject->transform().forward(), toAim), 0.0f, 0.05f);
    EXPECT_NEAR(camera->fieldOfView, Data::carFoV, 1e-4f);
}

// The first chase frame (the "Ready" view) stands behind the car at its
// distance, not on the roof easing out.
TEST_F(CameraFixture, ChaseStartsAtItsDistanceBehindTheCar) {
    createCamera();
    cam->DoIntroCamera("Mustang");
    frames(30);
    carObject->transform().setPositionAndRotation(Vec3(0.0f), engine::identityQuat());
    cam->setCurrentYAngle(180.0f);
    cam->DoCarCamera();
    // One frame only: a distance that eased out from zero would still be far too short here.
    frames(1);
    const Vec3 p = cameraObject->transform().position();
    EXPECT_NEAR(p.z, -car->carData->camPosZ, 0.05f);
    EXPECT_NEAR(cam->zoomValue(), car->carData->camPosZ, 1e-3f);
}

TEST_F(CameraFixture, ChaseYawWrapsTheShortWayAndHonoursDriftAndDeadZone) {
    chase();
    // The share of the remaining yaw difference that is covered in one frame at the normal rate.
    const float k = static_cast<float>(kFrame) * CameraScript::CAMERA_INTERPOLATION_SPEED;
    struct Case {
        float target, current, drift, expected;
    };
    // To go the short way the current yaw is moved by a full turn, not the target. From 175 to
    // -170 the raw difference is -345; 175 becomes -185, the difference is 15, and one frame gives
    // -185 + 15k. The result may therefore lie outside -180 to 180. Drift 0, 0.5 and 1 scale the
    // rate by 1, 0.5 and 0.25, which is not a straight line.
    const Case cases[] = {
        {-170.0f, 175.0f, 0.0f, -185.0f + 15.0f * k},    // across -180 the short way
        {170.0f, -175.0f, 0.0f, 185.0f - 15.0f * k},     // across +180 the other way
        {30.0f, 10.0f, 0.0f, 10.0f + 20.0f * k},         // plain follow
        {30.0f, 10.0f, 1.0f, 10.0f + 20.0f * k * 0.25f}, // drifting: a quarter of the rate
        {30.0f, 10.0f, 0.5f, 10.0f + 20.0f * k * 0.5f},
        {30.0f, 29.8f, 0.0f, 29.8f}, // within 0.25 degrees: left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.target << " current " << c.current);
        carObject->transform().setRotation(HeadingForCameraYaw(c.target));
        car->setDriving(c.drift, -1.0f, 0.0f);
        // Sets the starting yaw again, so a case does not depend on the one before it.
        cam->setCurrentYAngle(c.current);
        frames(1);
        EXPECT_NEAR(cam->GetCurrentYAngle(), c.expected, 1e-3f);
    }
}

TEST_F(CameraFixture, LookBackKeySnapsToTheFrontView) {
    auto* input = rt.addSubsystem<engine::InputSystem>();
    chase();
    carObject->transform().setRotation(HeadingForCameraYaw(0.0f)); // car heads south
    cam->setCurrentYAngle(0.0f);
    input->pressKey("c");
    frames(1);
    // Reached in a single frame, without the usual smoothing. The absolute value is taken because
    // 180 and -180 are the same view.
    EXPECT_NEAR(std::abs(cam->GetCurrentYAngle()), 180.0f, 1e-3f);
    input->releaseKey("c");
    frames(1);
    // Letting go returns to the normal view in one frame too.
    EXPECT_NEAR(cam->GetCurrentYAngle(), 0.0f, 1e-3f);
}

TEST_F(CameraFixture, WreckLockFreezesYawAndPullsBackInRealTime) {
    chase();
    carObject->transform().setRotation(HeadingForCameraYaw(20.0f));
    cam->setCurrentYAngle(20.0f);
    // Lets distance and view angle settle first, so that changes measured later come from the
    // pull-back.
    frames(300);
    const float zoom = cam->zoomValue();
    cam->LockCamera();
    // A turn of 100 degrees that an unlocked camera would follow.
    carObject->transform().setRotation(HeadingForCameraYaw(120.0f));
    rt.setTimeScale(0.25f); // the crash slow motion
    frames(90);             // one real second
    // Halfway through the two-second pull-back the eased share is 1 - 0.75 x 0.75 = 0.4375: 17.5
    // up, 8.75 back and about 6.6 degrees wider. Measured in game time, only a quarter of a second
    // would have passed at this time scale.
    const float e = 1.0f - (1.0f - 0.25f) * (1.0f - 0.25f);
    const Vec3 local = cameraObject->transform().localPosition();
    EXPECT_NEAR(cam->GetCurrentYAngle(), 20.0f, 1e-3f);
    EXPECT_NEAR(local.y, car->carData->camPosY + 40.0f * e, 0.1f);
    EXPECT_NEAR(local.z, cam->zoomValue() + 20.0f * e, 0.1f);
    // The pull-back is added on top of the chase distance and does not change the stored value.
    EXPECT_NEAR(cam->zoomValue(), zoom, 1e-3f);
    EXPECT_NEAR(camera->fieldOfView, Data::carFoV + 15.0f * e, 0.05f);
    frames(120); // past two real seconds: stays at the top
    EXPECT_NEAR(cameraObject->transform().localPosition().y, car->carData->camPosY + 40.0f, 1e-3f);
    EXPECT_NEAR(camera->fieldOfView, Data::carFoV + 15.0f, 1e-3f);
    EXPECT_NEAR(cam->GetCurrentYAngle(), 20.0f, 1e-3f);
    // No pitch while locked, even in the air.
    EXPECT_NEAR(engine::eulerAngles(cam->camParent()->transform().rotation()).x, 0.0f, 1e-3f);
}

TEST_F(CameraFixture, ChaseBacksOffWithSpeedAndAirTimeAndBanksIntoTurns) {
    chase();
    cam->setCurrentYAngle(180.0f);
    CarData& data = *car->carData;
    data.currentSpeed = 40.0f;
    car->setDriving(0.0f, 2.0f, 1.0f); // airborne two seconds, steering right
    // Ten seconds, so the smoothed values are compared with their final targets.
    frames(900);
    // The speed adds 40 x 0.045 = 1.8 to the distance, and this air time doubles the car's own
    // camera distance.
    EXPECT_NEAR(cam->zoomValue(), 40.0f * 0.045f + 2.0f * data.camPosZ, 1e-2f);
    EXPECT_NEAR(cam->currentXAngle(), -15.0f, 1e-2f);
    // Speed counts only above 15 here: 25 x 0.0222 x 2 = 1.11 degrees.
    EXPECT_NEAR(cam->bankAngle(), (40.0f - 15.0f) * 0.0222f * 2.0f, 1e-3f);
    // The 4 degrees remain in the nitro half of the test, where the car is on the ground with
    // straight wheels, so they belong to the speed.
    EXPECT_NEAR(camera->fieldOfView, Data::carFoV - 4.0f, 1e-3f);
    // On the ground again with nitro: nearer, the nitro height, a wider view.
    data.nitroIntensity = 1.0f;
    car->setDriving(0.0f, -1.0f, 0.0f);
    frames(900);
    // Nitro replaces the car's camera distance and height with its own pair, while the part from
    // the speed stays. The pitch from the air time returns to 0.
    EXPECT_NEAR(cam->zoomValue(), 40.0f * 0.045f + data.nitroCamPosZ, 1e-2f);
    EXPECT_NEAR(cameraObject->transform().localPosition().y, data.nitroCamPosY, 1e-3f);
    EXPECT_NEAR(camera->fieldOfView, Data::carFoV - 4.0f + 20.0f, 1e-3f);
    EXPECT_NEAR(cam->currentXAngle(), 0.0f, 1e-2f);
}

TEST_F(CameraFixture, ShakesFadeAndKeepTheirRealLength) {
    struct Case {
        // fallOff is the length of the fading tail, counted back from the end. If it equals the
        // duration, the shake has no stretch at full strength.
        float duration, fallOff, timeScale;
        int framesAlive; // real frames of 1/90 s
    };
    // The last whole frame before the end: 0.25 s is 22.5 frames, so 22 are alive; 1 s ends with
    // frame 90, so 89 are.
    const Case cases[] = {
        {0.25f, 0.25f, 1.0f, 22}, // fades from its first frame
        {1.0f, 0.5f, 1.0f, 89},   // full strength for half a second
        {1.0f, 0.5f, 0.2f, 89},   // slow motion does not stretch it
    };
    // The nuke view resets the camera's turn every frame: what is left is the shake.
    createCamera();
    carObject->transform().setPosition(Vec3(0.0f, 0.0f, 500.0f));
    cam->DoNukeCamera();
    // Taken before any shake starts; turns are measured against this rest position.
    const engine::Quat rest = cameraObject->transform().localRotation();
    const float intensity = 5.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << "/" << c.fallOff << " at " << c.timeScale);
        rt.setTimeScale(c.timeScale);
        cam->AddCameraShake(CameraShake(c.duration, intensity, c.fallOff));
        float largestFullStrength = 0.0f;
        float largestLastTenth = 0.0f;
        for (int f = 1; f <= c.framesAlive; ++f) {
            frames(1);
            ASSERT_EQ(cam->cameraShakeCount(), 1u) << "frame " << f;
            const float left = c.duration - static_cast<float>(f * kFrame);
            // For the one-second shake, frame 63 has 0.3 s left and a strength of 0.3 / 0.5 = 0.6.
            // An axis may then turn 3 degrees, and the three together at most 3 times the root of
            // 3, about 5.2.
            const float strength = std::min(1.0f, left / c.fallOff);
            const float turned = engine::angle(rest, cameraObject->transform().localRotation());
            // Each axis turns at most intensity x strength degrees.
            EXPECT_LE(turned, std::sqrt(3.0f) * intensity * strength + 1e-2f) << "frame " << f;
            if (strength >= 1.0f) {
                largestFullStrength = std::max(largestFullStrength, turned);
            }
            if (left < 0.1f * c.duration) {
                largestLastTenth = std::max(largestLastTenth, turned);
            }
        }
        // The first case fades from its first frame and has no full-strength value to check. For
        // the others this proves that the camera does shake, which the upper bound alone would
        // not.
        if (c.duration > c.fallOff) {
            EXPECT_GT(largestFullStrength, 0.5f * intensity);
        }
        // In the last tenth the strength is below 0.2 in the one-second cases, so the turn stays
        // under 5 x 0.2 x 1.73 = 1.73, just inside the limit of 1.75.
        EXPECT_LT(largestLastTenth, intensity * 0.35f);
        // Two frames take every case past its end. The shake must be gone before the next case
        // counts from one again.
        frames(2);
        EXPECT_EQ(cam->cameraShakeCount(), 0u);
        EXPECT_NEAR(engine::angle(rest, cameraObject->transform().localRotation()), 0.0f, 1e-2f);
    }
}

TEST_F(CameraFixture, PauseRunsOneUpdateThatEndsShakesAndTheLockButNotTheSmoothing) {
    chase();
    carObject->transform().setRotation(HeadingForCameraYaw(10.0f));
    cam->setCurrentYAngle(10.0f);
    frames(200);
    cam->LockCamera();
    // Far from over when the pause comes, so only the pause can end it.
    cam->AddCameraShake(CameraShake(3.0f, 5.0f, 2.5f));
    frames(1);
    const float zoom = cam->zoomValue();
    const float bank = cam->bankAngle();
    // The flow pauses mid-frame: time scale 0 first, then the run manager calls the camera.
    carObject->transform().setPosition(Vec3(30.0f, 0.0f, 0.0f));
    // A new speed shifts the targets of distance and bank. If the pause update advanced the
    // smoothing, both values would move and the checks below would fail.
    car->carData->currentSpeed = 50.0f;
    rt.setTimeScale(0.0f);
    cam->PauseGame();
    Data::pause = true;
    // No frame has run since PauseGame, so this and the next checks see the one update made inside
    // that call.
    EXPECT_EQ(cam->cameraShakeCount(), 0u);
    // The pull-back had run for a single frame of its two seconds, yet the pause puts it at its
    // full height at once.
    EXPECT_NEAR(cameraObject->transform().localPosition().y, car->carData->camPosY + 40.0f, 1e-3f);
    EXPECT_FLOAT_EQ(cam->zoomValue(), zoom);
    EXPECT_FLOAT_EQ(cam->bankAngle(), bank);
    // Paused: the camera holds still wherever the car goes.
    const Vec3 held = cameraObject->transform().position();
    carObject->transform().setPosition(Vec3(80.0f, 0.0f, 0.0f));
    frames(30);
    EXPECT_EQ(cameraObject->transform().position(), held);
}

TEST_F(CameraFixture, BuildingViewHoldsOneSecondThenChases) {
    // Builds the nested entries the building view reads: building name, then CameraOffSets, then
    // the vehicle, then x, y and z as a list.
    auto offsets = std::make_shared<DicEntry>(EntryDict());
    EntryList offset{std::make_shared<DicEntry>(1.0f), std::make_shared<DicEntry>(2.0f),
                     std::make_shared<DicEntry>(-3.0f)};
    offsets->d().set("Mustang", std::make_shared<DicEntry>(offset));
    EntryDict building;
    building.set("CameraOffSets", offsets);
    Data::Shared.set("OfficeBuilding", std::make_shared<DicEntry>(building));
    chase();
    cam->DoBuildingCamera("OfficeBuilding");
    EXPECT_EQ(cam->state(), CameraScript::pCamState::BUILDING);
    EXPECT_EQ(cameraObject->parent(),
              track->findPath("Camera_OfficeBuildingAnimation01_Dummy/OfficeBuildingCamera"));
    // The offset applies in the space of the building's camera object, because the camera becomes
    // its child.
    EXPECT_EQ(cameraObject->transform().localPosition(), Vec3(1.0f, 2.0f, -3.0f));
    EXPECT_FLOAT_EQ(camera->fieldOfView, Data::Shared.at("Misc")->d().at("BuildingCamFoV")->f());
    // One frame short of the second; the three that follow go past it and must bring back the
    // chase view without another call.
    frames(89);
    EXPECT_EQ(cam->state(), CameraScript::pCamState::BUILDING);
    frames(3);
    EXPECT_EQ(cam->state(), CameraScript::pCamState::CAR);
    EXPECT_EQ(cameraObject->parent(), cam->camParent());

    // A missing building camera throws, unlike the missing intro views, which only log a warning.
    // The failure line is reached only if nothing is thrown.
    try {
        cam->DoBuildingCamera("Crane");
        ADD_FAILURE() << "no error for a building without a camera";
    } catch (const GameError& e) {
        EXPECT_STREQ(e.what(), "Building camera of building: Crane not found!");
    }
}

TEST_F(CameraFixture, NukeViewOrbitsTheCar) {
    createCamera();
    // Away from the origin, so an orbit around the world's centre instead of the car would show.
    const Vec3 carAt(10.0f, 0.0f, 20.0f);
    carObject->transform().setPosition(carAt);
    cam->DoNukeCamera();
    EXPECT_EQ(cam->state(), CameraScript::pCamState::NUKE);
    ASSERT_NE(cam->nukeDummy(), nullptr);
    EXPECT_EQ(cam->nukeDummy()->name(), "NukeCameraDummy");
    EXPECT_EQ(cameraObject->parent(), cam->nukeDummy());
    EXPECT_NEAR(
        engine::distance(cameraObject->transform().position(), carAt + Vec3(0.0f, 30.0f, -200.0f)),
        0.0f, 1e-3f);
    frames(450); // five seconds: ten degrees round
    const Vec3 p = cameraObject->transform().position() - carAt;
    // The height is left out, so the angle measures only the turn around the car: 10 degrees in 5
    // s, or 2 degrees a second.
    EXPECT_NEAR(engine::angle(Vec3(p.x, 0.0f, p.z), Vec3(0.0f, 0.0f, -1.0f)), 10.0f, 0.05f);
    EXPECT_NEAR(p.y, 30.0f, 1e-3f);
    // The view aims 15 above the car's position, not at the position itself.
    const Vec3 toAim =
        engine::normalize(carAt + Vec3(0.0f, 15.0f, 0.0f) - cameraObject->transform().position());
    EXPECT_NEAR(engine::angle(cameraObject->transform().forward(), toAim), 0.0f, 0.01f);
}

TEST_F(CameraFixture, OutroViewsCountOnAndFallBackToOne) {
    createCamera();
    Object* outro1 = track->findChild("Camera_OutroAnimation01");
    Object* outro2 = track->findChild("Camera_OutroAnimation02");
    // Without an argument the counter moves on by one, and the first call gives view 1.
    cam->DoNextOutroCamera();
    EXPECT_EQ(cam->state(), CameraScript::pCamState::OUTRO);
    EXPECT_EQ(cameraObject->parent(), outro1);
    EXPECT_NEAR(cameraObject->transform().localEulerAngles().y, 180.0f, 1e-3f);
    EXPECT_FLOAT_EQ(animation->state(0)->speed, 0.5f);
    EXPECT_FALSE(animation->isPlaying());
    // Half a second is 45 frames; one more makes sure the clip has started.
    frames(46); // half a second, then the clip plays
    EXPECT_TRUE(animation->isPlaying());

    cam->DoNextOutroCamera();
    EXPECT_EQ(cameraObject->parent(), outro2);
    engine::log::Capture log;
    // View 3 does not exist, so the counter itself goes back to 1: the following call without an
    // argument gives view 2, not another warning.
    cam->DoNextOutroCamera();
    EXPECT_TRUE(
        log.contains(engine::log::Level::Warning, "There is no next outro camera! Set back to 1."));
    EXPECT_EQ(cameraObject->parent(), outro1);
    cam->DoNextOutroCamera();
    EXPECT_EQ(cameraObject->parent(), outro2);
    // An explicit number selects that view directly; one without a dummy, like 12, also ends at
    // view 1.
    cam->DoNextOutroCamera(1);
    EXPECT_EQ(cameraObject->parent(), outro1);
    cam->DoNextOutroCamera(12);
    EXPECT_EQ(cameraObject->parent(), outro1);
}

// Behind the results the outro views look at the player's wreck, as it
// settles, not at an empty spot of the track.
TEST_F(CameraFixture, OutroViewsLookAtTheWreck) {
    createCamera();
    Object* outro1 = track->findChild("Camera_OutroAnimation01");
    outro1->transform().setPosition(Vec3(0.0f, 30.0f, 50.0f));
    carObject->transform().setPosition(Vec3(20.0f, 0.0f, -10.0f));
    // The angle in degrees between the camera's forward direction and the line to a point 1 above
    // the car.
    auto lookError = [&] {
        const Vec3 to = carObject->transform().position() + Vec3(0.0f, 1.0f, 0.0f) -
                        cameraObject->transform().position();
        return engine::angle(cameraObject->transform().forward(), to);
    };
    // The view is aimed inside this call: the first check runs before any frame.
    cam->DoNextOutroCamera();
    EXPECT_NEAR(lookError(), 0.0f, 0.1f);
    carObject->transform().setPosition(Vec3(-15.0f, 0.0f, 5.0f)); // it rolls on
    // The aim has to be renewed as frames run, or the angle to the moved car would be far too
    // large.
    frames(10);
    EXPECT_NEAR(lookError(), 0.0f, 0.1f);
}

TEST_F(CameraFixture, ResetParksTheCameraAndStopsFollowing) {
    chase();
    frames(5);
    cam->ResetCam();
    EXPECT_EQ(cam->state(), CameraScript::pCamState::STILL);
    // Without a parent the camera no longer moves with the car, so its own position is its place
    // in the world.
    EXPECT_EQ(cameraObject->parent(), nullptr);
    // Moving the car and running frames shows that the parked camera ignores it.
    carObject->transform().setPosition(Vec3(50.0f, 0.0f, 0.0f));
    frames(5);
    EXPECT_EQ(cameraObject->transform().position(), Vec3(-3000.0f, 0.0f, 3000.0f));
    EXPECT_NEAR(engine::angle(cameraObject->transform().rotation(), engine::identityQuat()), 0.0f,
                1e-4f);
}
