// The driving keys and touch buttons reaching the player's vehicle.
#include "VehicleTestSupport.h"

#include "game/vehicles/InputMnager.h"

namespace vehicletest {
namespace {

// The car and an accepting input component share one runtime, and the tests read the result from
// the car's carData.
class InputMnagerTest : public VehicleFixture {
protected:
    InputMnager* input = nullptr;
    engine::InputSystem* keys = nullptr;
    TestCar* car = nullptr;
    void SetUp() override {
        VehicleFixture::SetUp();
        keys = rt.addSubsystem<engine::InputSystem>();
        car = MakeCar();
        input = rt.createObject("InputManager")->add<InputMnager>();
        input->acceptUserInput = true;
    }
    void Press(std::initializer_list<const char*> aKeys) {
        for (const char* k : aKeys) {
            keys->pressKey(k);
        }
        // The keyboard is read during a step, so a released key also keeps its old flag until the
        // next Press.
        Step();
    }
};

TEST_F(InputMnagerTest, KeysFollowTheKeyboard) {
    Press({"w", "a", "space", "x", "right shift"});
    // A reference, so the later checks see the flags as they change.
    const CarData& cd = *car->carData;
    EXPECT_TRUE(cd.forwardKey);
    EXPECT_TRUE(cd.leftKey);
    EXPECT_TRUE(cd.driftKey);
    EXPECT_TRUE(cd.actionKey);
    EXPECT_TRUE(cd.detonateKey);
    EXPECT_FALSE(cd.backwardKey);
    EXPECT_FALSE(cd.rightKey);
    keys->releaseKey("w");
    keys->releaseKey("space");
    Press({"s", "d"});
    EXPECT_FALSE(cd.forwardKey);
    EXPECT_FALSE(cd.driftKey);
    EXPECT_TRUE(cd.backwardKey);
    EXPECT_TRUE(cd.rightKey);
    EXPECT_FALSE(cd.resetKey) << "nothing maps to reset";
    keys->releaseKey("s");
    keys->releaseKey("d");
    Press({"up", "left"});
    EXPECT_TRUE(cd.forwardKey);
    EXPECT_TRUE(cd.leftKey);
    keys->releaseKey("up");
    keys->releaseKey("left");
    Press({"down", "right"});
    EXPECT_TRUE(cd.backwardKey);
    EXPECT_TRUE(cd.rightKey);
    EXPECT_FALSE(cd.forwardKey);
}

TEST_F(InputMnagerTest, WithoutInputNothingReachesTheCarAndEarlierFlagsStay) {
    Press({"w"});
    // Switching input off freezes the flags rather than clearing them: forwardKey stays true
    // although "w" is released afterwards.
    input->acceptUserInput = false;
    keys->releaseKey("w");
    Press({"s"});
    EXPECT_TRUE(car->carData->forwardKey);
    EXPECT_FALSE(car->carData->backwardKey);
    engine::Object* button = rt.createObject("Brake");
    // Touch buttons are held back by the same switch as the keyboard.
    input->onPointerDown(button);
    EXPECT_FALSE(car->carData->backwardKey);
}

TEST_F(InputMnagerTest, DriftNeverReachesACarWithoutDrift) {
    car->carData->driftEnabled = false;
    Press({"space"});
    EXPECT_FALSE(car->carData->driftKey);
}

TEST_F(InputMnagerTest, TouchButtonsPressAndReleaseTheirFlags) {
    input->onMobile = true; // the keyboard is not read
    engine::Object* power = rt.createObject("PowerUP");
    engine::Object* other = rt.createObject("Pause");
    input->onPointerDown(power);
    EXPECT_TRUE(car->carData->actionKey);
    // A button whose name maps to no flag leaves the others alone, so the held action stays on.
    input->onPointerDown(other);
    EXPECT_TRUE(car->carData->actionKey);
    input->onPointerUp(power);
    EXPECT_FALSE(car->carData->actionKey);
    // Buttons are told apart by their object's name alone, so renaming one in a scene would
    // disconnect it.
    for (const char* name : {"Acceleration", "Brake", "Left", "Right", "Detonate"}) {
        input->onPointerDown(rt.createObject(name));
    }
    const CarData& cd = *car->carData;
    // Opposite directions may be set together; pressing one does not clear the other.
    EXPECT_TRUE(cd.forwardKey && cd.backwardKey && cd.leftKey && cd.rightKey && cd.detonateKey);
}

} // namespace
} // namespace vehicletest
