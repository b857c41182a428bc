// The car's tyre and scraping loops on a flat street: the tyres are heard
// while they lay marks (a wheel-spinning launch) or drift, silent when they
// grip; a wreck scrapes while it slides and falls silent at rest.
#include "../vehicles/VehicleTestSupport.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "game/audio/GlobalAudio.h"

#include <cmath>

namespace vehicletest {
namespace {

class CarSounds : public VehicleFixture {
protected:
    GlobalAudio* audio = nullptr;

    void SetUp() override {
        VehicleFixture::SetUp();
        rt.addSubsystem<engine::AudioSystem>(engine::AudioSystem::Backend::None);
        for (const std::string name :
             {"MustangStationair_SFX", "MustangDriving_SFX", "MustangStartAccelerate_SFX",
              "Skid_SFX", "CarAsphalt_SFX", "Slide_SFX", "Crash1_SFX", "Crash2_SFX", "Crash3_SFX",
              "Clunk1_SFX", "Clunk2_SFX", "Clunk3_SFX"}) {
            rt.resources().add<engine::AudioClip>(
                "Audio/" + name,
                engine::AudioClip::fromSamples(name, 44100, 1, std::vector<int16_t>(44100, 1000)));
        }
        audio = rt.createObject("GameAudio")->add<GlobalAudio>();
        Scripts::audioManager = audio;
    }
    void TearDown() override {
        Scripts::audioManager = nullptr;
        VehicleFixture::TearDown();
    }

    // The tyre loop's volume as heard: 0 when it is not playing.
    float Skid() {
        engine::AudioSource* s = audio->GetSound("Skid_SFX");
        return s && s->isPlaying() && !s->mute() ? s->volume() : 0.0f;
    }
};

TEST_F(CarSounds, TyresSquealWhileTheyLayMarksOrDriftAndNotWhenTheyGrip) {
    TestCar* car = MakeCar();
    Settle(car, 30);
    EXPECT_EQ(Skid(), 0.0f) << "standing still";
    car->LockCarAtStart(false);
    Keys(car).forwardKey = true;
    // Full throttle from a standstill: the rear wheels spin and mark, and are heard.
    float launch = 0;
    for (int i = 0; i < 300 && car->GetSpeed() < 30; ++i) {
        Step();
        launch = std::max(launch, Skid());
    }
    EXPECT_GT(launch, 0.3f) << "a wheel-spinning launch is heard";
    // Past the launch the tyres grip: quiet again.
    ASSERT_GE(car->GetSpeed(), 25.0f);
    Step(5);
    EXPECT_EQ(Skid(), 0.0f) << "gripping tyres at " << car->GetSpeed() << " m/s";

    // Drifting at speed squeals at the loop's full volume, and stops with the key.
    Keys(car).driftKey = true;
    Step(3);
    EXPECT_NEAR(Skid(), 0.75f, 1e-4f);
    Keys(car).driftKey = false;
    Step(3);
    EXPECT_EQ(Skid(), 0.0f);
}

TEST_F(CarSounds, AWreckScrapesAlongTheStreetWhileItSlides) {
    TestCar* car = MakeCar();
    Settle(car, 30);
    car->LockCarAtStart(false);
    // The wreck lands on its roof and slides on at 20 m/s.
    car->pDestroyed = true;
    car->body()->setPosition(engine::Vec3(0, 1.3f, 0));
    car->body()->setRotation(engine::euler(0, 0, 180));
    car->body()->setVelocity(engine::Vec3(0, 0, 20));
    auto scrape = [&] {
        engine::AudioSource* s = audio->GetSound("Slide_SFX");
        return s && s->isPlaying() ? s->volume() : 0.0f;
    };
    float loudest = 0;
    int frames = 0;
    for (; frames < 600 && engine::length(car->body()->velocity()) > 0.5f; ++frames) {
        Step();
        loudest = std::max(loudest, scrape());
    }
    EXPECT_GT(loudest, 0.5f) << "heard while it slides";
    ASSERT_LT(frames, 600) << "the wreck comes to rest";
    Step(30);
    EXPECT_EQ(scrape(), 0.0f) << "silent once it rests";
}

} // namespace
} // namespace vehicletest
