// The driving model on a flat street: set-up, springs, throttle up to the
// top speed the data gives, steering sign and its cut-off at a standstill,
// drift grip, resets, the start lock and air control.
#include "VehicleTestSupport.h"

#include "game/core/GameError.h"

namespace vehicletest {
namespace {

using CarDriving = VehicleFixture;

// Yaw in degrees from the world's +Z, positive towards +X, so a car facing +X gives 90 and a left
// turn gives a negative change. The result jumps between 180 and -180, so two headings may be
// subtracted only while the car stays away from that side.
float Heading(const CarScript* aCar) {
    const engine::Vec3 f = aCar->GetTransform().forward();
    return std::atan2(f.x, f.z) * engine::kRad2Deg;
}

TEST_F(CarDriving, SetUpBuildsTheRaysFromTheWheelsAndSettlesOnTheSprings) {
    TestCar* car = MakeCar();
    EXPECT_NEAR(car->carData->wheelRadius, 0.35f, 1e-6f);
    EXPECT_NEAR(car->body()->mass, 1500, 1e-3f);
    EXPECT_NEAR(car->body()->centerOfMass().y, 0.1f, 1e-6f);
    // Half track 0.8, half wheelbase 1.3 around the collider's centre.
    EXPECT_NEAR(car->pWheelSet.pWheelRayPositions[0].x, 0.8f, 1e-5f);
    // With +X to the right and +Z ahead, ray 0 belongs to the right rear wheel and ray 3 to the
    // left front one.
    EXPECT_NEAR(car->pWheelSet.pWheelRayPositions[0].z, -1.3f, 1e-5f);
    EXPECT_NEAR(car->pWheelSet.pWheelRayPositions[3].x, -0.8f, 1e-5f);
    EXPECT_NEAR(car->pWheelSet.pWheelRayPositions[3].z, 1.3f, 1e-5f);
    EXPECT_EQ(car->object().layer(), engine::layers::Car);
    EXPECT_EQ(car->pWheels[0]->layer(), engine::layers::CarPart);
    // The range is kept squared: 12 x 0.81 = 9.72.
    EXPECT_NEAR(car->pickUpRangeSqr, 12 * 0.9f * 0.9f, 1e-3f);

    Settle(car);
    // At rest the four springs carry the weight: their compressions add up to g / strength.
    const float expected = 9.81f / 80.0f;
    float total = 0;
    for (float o : car->pWheelSet.pWheelOffset) {
        total += o;
    }
    EXPECT_NEAR(total, expected, 0.01f);
    EXPECT_TRUE(car->pHovering);
    EXPECT_LT(engine::length(car->body()->velocity()), 0.05f);
}

TEST_F(CarDriving, ANameWithoutPlayerOrAIStopsSetUp) {
    // The car's kind is read from its object name. A name with neither word is reported in the
    // log, which is where the test looks.
    MakeCar<TestCar>(engine::Vec3(0, 0.1f, 0), 0, "Mustang_Clone");
    EXPECT_TRUE(
        log.contains(engine::log::Level::Error, "Model name does not contain AI or Player"));
}

TEST_F(CarDriving, ThrottleReachesTheTopSpeedOfTheDataAndNoFurther) {
    TestCar* car = MakeCar();
    Settle(car, 30);
    car->LockCarAtStart(false);
    Keys(car).forwardKey = true;
    // Stays negative if 40 is never reached, and the lower bound below then fails.
    float timeTo40 = -1;
    // Ten seconds at full throttle, enough to level out at the top speed.
    for (int i = 1; i <= 500; ++i) {
        Step();
        if (timeTo40 < 0 && car->GetSpeed() >= 40) {
            timeTo40 = i * kStep;
        }
    }
    const float top = car->carData->vehicleMaxSpeed;
    EXPECT_GT(timeTo40, 1.5f);
    EXPECT_LT(timeTo40, 5.0f);
    // The band is uneven on purpose of the check: the car may end a little short of the top speed
    // but hardly above it.
    EXPECT_GT(car->GetSpeed(), top - 2.5f);
    EXPECT_LT(car->GetSpeed(), top + 0.5f);
    // A fraction of the top speed, 1 at full speed, despite the field's name.
    EXPECT_NEAR(car->carData->currentSpeedPerc, car->GetSpeed() / top, 1e-4f);
    // Still straight, apart from the launch sway.
    EXPECT_NEAR(Heading(car), 0, 3.0f);
    // Goes into the test report for comparison; the limits above decide whether the test passes.
    RecordProperty("secondsTo40", std::to_string(timeTo40));
}

TEST_F(CarDriving, TheLeftKeyTurnsLeftAndSteeringReversesBackwards) {
    struct Case {
        bool backwards;
        float headingSign; // expected sign of the heading change
    };
    for (Case c : {Case{false, -1.0f}, Case{true, 1.0f}}) {
        // The reversing car starts 200 m to the side, clear of where the first one drove.
        TestCar* car = MakeCar(engine::Vec3(c.backwards ? 200 : 0, 0.1f, 0));
        Settle(car, 30);
        car->LockCarAtStart(false);
        (c.backwards ? Keys(car).backwardKey : Keys(car).forwardKey) = true;
        // The car needs speed before it can steer. Reversing gets 3 s for this, driving forward
        // 1.2 s.
        Step(c.backwards ? 150 : 60);
        const float before = Heading(car);
        Keys(car).leftKey = true;
        Step(50);
        const float turned = Heading(car) - before;
        // The sign makes the expected turn positive in both cases, so one limit of 5 degrees
        // serves for both.
        EXPECT_GT(turned * c.headingSign, 5.0f) << (c.backwards ? "reversing" : "forward");
        // Holds in reverse too: the wheels follow the key, and only the car's turn changes sides.
        EXPECT_LT(car->GetWheelTurn(), 0) << "the front wheels point left";
        rt.destroy(&car->object());
        Step();
    }
}

TEST_F(CarDriving, SteeringAtAStandstillGivesNoTorque) {
    TestCar* car = MakeCar();
    Settle(car);
    car->LockCarAtStart(false);
    const float before = Heading(car);
    Keys(car).leftKey = true;
    // Two seconds with the key held and no throttle. Even a weak torque would add up to more than
    // the 0.01 degrees allowed.
    Step(100);
    EXPECT_NEAR(Heading(car), before, 0.01f);
    EXPECT_NEAR(car->body()->angularVelocity().y, 0, 1e-3f);
}

TEST_F(CarDriving, DriftGripIsTheDriftGripPlusOneStepAndRecoversByATenthPerStep) {
    TestCar* car = MakeCar();
    Settle(car, 30);
    car->LockCarAtStart(false);
    Keys(car).forwardKey = true;
    Step(100);
    Keys(car).driftKey = true;
    Step(10);
    const float drift = car->carData->vehicleDriftGrip, grip = car->carData->vehicleGrip;
    // The grip drops to the drift value and still gets the recovery of the same step, so it rests
    // 0.1 above the drift grip while the key is down.
    EXPECT_NEAR(car->pVehicleAdjGrip, drift + 0.1f, 1e-5f);
    EXPECT_TRUE(car->pVehicleSlip);
    Keys(car).driftKey = false;
    // The number of tenths between the two grips, rounded up. A gap of 0.5 takes 5 steps; the
    // small subtraction keeps a rounding error such as 5.00001 from making it 6.
    const int steps = static_cast<int>(std::ceil((grip - drift) / 0.1f - 1e-3f));
    // Starts at 2 because the first tenth is already in the value held during the drift. The last
    // step is capped at the full grip.
    for (int k = 2; k <= steps; ++k) {
        Step();
        EXPECT_NEAR(car->pVehicleAdjGrip, std::min(drift + 0.1f * k, grip), 1e-4f) << "step " << k;
    }
    // One step more, since the slip flag is tested only once the full grip has been there for a
    // step.
    Step();
    EXPECT_FLOAT_EQ(car->pVehicleAdjGrip, grip);
    EXPECT_FALSE(car->pVehicleSlip);
}

TEST_F(CarDriving, TheStartLockHoldsTheCarUntilReleased) {
    TestCar* car = MakeCar();
    Keys(car).forwardKey = true;
    // 1.2 s of throttle without moving. The key is never released, so the same input drives the
    // car off once the lock opens.
    Step(60);
    EXPECT_NEAR(car->GetTransform().position().z, 0, 1e-3f);
    car->LockCarAtStart(false);
    Step(60);
    EXPECT_GT(car->GetTransform().position().z, 5.0f);
}

TEST_F(CarDriving, WithoutARaceTheCarKeepsNoHorizontalSpeed) {
    TestCar* car = MakeCar();
    Settle(car, 30);
    car->LockCarAtStart(false);
    Data::raceInProgress = false;
    // Left alone, this speed would carry the car 8 m sideways and 12 m ahead in the second that
    // follows.
    car->body()->setVelocity(engine::Vec3(8, 0, 12));
    Step(50);
    EXPECT_NEAR(car->GetTransform().position().x, 0, 0.2f);
    EXPECT_NEAR(car->GetTransform().position().z, 0, 0.3f);
    EXPECT_LT(engine::length(car->body()->velocity()), 0.05f);
}

TEST_F(CarDriving, ResetPutsTheCarBackOnItsWheelsAndTheKeyRestsASecond) {
    TestCar* car = MakeCar();
    car->LockCarAtStart(false);
    car->body()->setRotation(engine::euler(0, 37, 180)); // on its roof
    car->body()->setPosition(engine::Vec3(0, 1.5f, 0));
    Step();
    car->ResetCar();
    const engine::Vec3 e = engine::eulerAngles(car->body()->rotation());
    EXPECT_NEAR(e.x, 0, 1e-3f);
    EXPECT_NEAR(e.z, 0, 1e-3f);
    // The reset levels pitch and roll but keeps the heading, so the car still faces the way it
    // did.
    EXPECT_NEAR(e.y, 37, 1e-2f);
    EXPECT_FLOAT_EQ(car->pResetTime, 1);
    Keys(car).resetKey = true;
    // The height is the sign to watch: the car may sink onto its wheels but must not be lifted
    // again while the second runs.
    const float y = car->GetTransform().position().y;
    Step(10); // within the second: the key does nothing
    EXPECT_LT(car->GetTransform().position().y, y + 0.1f);
}

TEST_F(CarDriving, AStuckCarIsResetAfterTwoSeconds) {
    TestCar* car = MakeCar();
    car->LockCarAtStart(false);
    car->body()->setRotation(engine::euler(0, 0, 180));
    car->body()->setPosition(engine::Vec3(0, 1.3f, 0));
    // 1.8 s on the roof with no key pressed: still too early. The 40 steps after it bring the time
    // to 2.6 s, past the limit.
    Step(90);
    EXPECT_LT(engine::dot(car->GetTransform().up(), engine::Vec3(0, 1, 0)), 0);
    Step(40);
    EXPECT_GT(engine::dot(car->GetTransform().up(), engine::Vec3(0, 1, 0)), 0.99f);
}

// Air control, with the camera yaw of an absent camera (0, the world's +Z).
struct AirCase {
    // The keys held in this case. Opposite keys cancel each other, so a pair of them or all four
    // together count as none.
    bool left, right, forward, backward;
    float degrees; // expected direction, or NAN: velocity untouched
};

TEST_F(CarDriving, AirControlBendsTheVelocityTowardsTheKeysDirection) {
    // High above the street, so no wheel finds ground and the car counts as airborne.
    TestCar* car = MakeCar(engine::Vec3(0, 500, 0));
    car->LockCarAtStart(false);
    car->pAirControlStrength = 1;
    const float V = car->carData->vehicleMaxSpeed;
    const AirCase cases[] = {
        {false, false, false, false, NAN}, {true, false, false, false, 90},
        {false, true, false, false, -90},  {false, false, true, false, 180},
        {false, false, false, true, 1},    {true, false, false, true, 45},
        {false, false, true, true, NAN},   {true, true, true, true, NAN},
    };
    for (const AirCase& c : cases) {
        // All four keys and the velocity are set anew for each case, as the same car is used
        // throughout.
        Keys(car).leftKey = c.left;
        Keys(car).rightKey = c.right;
        Keys(car).forwardKey = c.forward;
        Keys(car).backwardKey = c.backward;
        const engine::Vec3 v0(3, -2, 4);
        car->body()->setVelocity(v0);
        // Called directly and not through a physics step, so gravity stays out and the vertical
        // speed can be compared exactly.
        car->FixedUpdateCrashOrAirTime();
        const engine::Vec3 v = car->body()->velocity();
        if (std::isnan(c.degrees)) {
            EXPECT_EQ(v, v0) << c.left << c.right << c.forward << c.backward;
            continue;
        }
        const float a = c.degrees * engine::kDeg2Rad;
        // A call moves the horizontal velocity 6 % of the way to top speed in the wanted
        // direction. With a top speed of 50 and a direction of 90 degrees, x goes from 3 to 3 + 47
        // x 0.06 = 5.82 and z from 4 to 3.76.
        EXPECT_NEAR(v.x, 3 + (V * std::sin(a) - 3) * 0.06f, 1e-3f) << c.degrees;
        EXPECT_NEAR(v.z, 4 + (V * std::cos(a) - 4) * 0.06f, 1e-3f) << c.degrees;
        EXPECT_FLOAT_EQ(v.y, -2);
    }
    // Too fast to steer: only the 0.5 % air brake.
    Keys(car).leftKey = true;
    Keys(car).forwardKey = Keys(car).rightKey = Keys(car).backwardKey = false;
    // A tenth above the top speed. The left key is down but adds nothing, and the brake scales the
    // whole velocity, so the vertical 1 becomes 0.995 as well.
    const engine::Vec3 fast(V * 1.1f, 1, 0);
    car->body()->setVelocity(fast);
    car->FixedUpdateCrashOrAirTime();
    EXPECT_NEAR(car->body()->velocity().x, fast.x * 0.995f, 1e-3f);
    EXPECT_NEAR(car->body()->velocity().y, 0.995f, 1e-4f);
}

} // namespace
} // namespace vehicletest
