/*
 * Plays single situations of a run and checks the phases of the track manager: driving, air time,
 * crash, play-out and result. It also checks which pick-ups and coins are placed and what
 * collecting them does. RunFixture starts after "Go" with the vehicle pinned, so a test brings
 * about one event by changing Data, moving an object or exploding the car. Tests that need the
 * time before "Go", or set Data ahead of loading, use RaceFixture directly.
 */
#include "RaceTestSupport.h"

#include "engine/physics/RigidBody.h"
#include "game/race/SlowMotionController.h"

#include <algorithm>

namespace racetest {
namespace {

// The race under way, the vehicle held at its start so nothing else happens.
class RunFixture : public RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        LoadTrack();
        Frames(2);
        StartAndGo();
        Hold();
    }
    // Pinned in place: no drift, no bounce.
    void Hold() {
        // Freezing alone would leave the old speed on the body, so both velocities are cleared as
        // well. Tests also use this to bring a wreck to rest, which the play-out waits for.
        if (auto* body = Car().object().get<engine::RigidBody>()) {
            body->constraints = engine::freeze::All;
            body->setVelocity(engine::Vec3(0));
            body->setAngularVelocity(engine::Vec3(0));
        }
    }
    void Release() {
        if (auto* body = Car().object().get<engine::RigidBody>()) {
            body->constraints = engine::freeze::None;
        }
    }
    bool UntilPhase(TrackManager::State aState, int aMaxFrames = 3000) {
        return FramesUntil([&] { return Manager().state() == aState; }, aMaxFrames);
    }
    // A pick-up of that kind moved onto the vehicle.
    engine::Object* PickUpOnCar(const std::string& aKind) {
        // Takes the first pick-up whose name begins with the kind and returns null if the track
        // has none. The pointer is good until the pick-up is collected, which can happen in the
        // next frames.
        for (const auto& p : Manager().activePickUps()) {
            if (p && p->name().find("PickUp_" + aKind) == 0) {
                p->transform().setPosition(Car().transform().position());
                return p.get();
            }
        }
        return nullptr;
    }
};

TEST_F(RunFixture, AFrozenClockHoldsTheRaceTime) {
    Data::freezeTime = 5.0f;
    Data::time = 30.0f;
    Frames(450); // 5 s
    EXPECT_NEAR(Data::freezeTime, 0.0f, 0.05f);
    EXPECT_NEAR(Data::time, 30.0f, 0.05f);
    EXPECT_EQ(Manager().state(), TrackManager::State::DRIVING);
}

TEST_F(RunFixture, TimeOutWrecksTheVehicleAndPinsTheClockAtZero) {
    engine::log::Capture log;
    // The clock runs out after about 27 frames, well within the 200 allowed.
    Data::time = 0.3f;
    ASSERT_TRUE(UntilPhase(TrackManager::State::CRASHTIME, 200));
    // Compared exactly: the last step takes the clock past zero, and it must be set back to zero,
    // not left slightly negative.
    EXPECT_EQ(Data::time, 0.0f);
    EXPECT_TRUE(Car().IsDestroyed());
    EXPECT_EQ(Manager().facts().wreckCause, "timeout");
    EXPECT_TRUE(log.contains("Car exploded by time-out"));
    EXPECT_TRUE(Manager().IsInCrashOrAirTime());
}

TEST_F(RunFixture, FallingBelowTheStreetWrecksTheVehicle) {
    engine::log::Capture log;
    // The vehicle has to be free of its constraints here. It is then put at y = 1.0, already under
    // the limit of 1.5.
    Release();
    Car().object().get<engine::RigidBody>()->setPosition(engine::Vec3(0, 1.0f, 420));
    ASSERT_TRUE(UntilPhase(TrackManager::State::CRASHTIME, 30));
    EXPECT_EQ(Manager().facts().wreckCause, "fall");
    EXPECT_TRUE(log.contains("Car exploded by position (below y = 1.5)"));
}

TEST_F(RunFixture, PlayOutWaitsForTheWreckToRestThenFinishesTheRace) {
    // Coins gained in a run are added to the player's total at the result, so the total is noted
    // before the wreck.
    Data::gainedCoins = 7;
    const int coins = Data::coins;
    Car().ExplodeCar();
    ASSERT_TRUE(UntilPhase(TrackManager::State::PLAYOUTTIME));
    EXPECT_FALSE(Manager().slowMotion().IsActive());
    const float playOut = Data::Shared.at("Misc")->d().at("PlayOutDuration")->f();
    // A wreck still rolling keeps the play-out timer full.
    auto* body = Car().object().get<engine::RigidBody>();
    Release();
    for (int i = 0; i < 360; ++i) {
        // The speed is set again before every frame, since the wreck would otherwise slow down and
        // come to rest. The 360 frames make 4 s.
        body->setVelocity(engine::Vec3(3, 0, 0));
        Frames(1);
    }
    EXPECT_EQ(Manager().state(), TrackManager::State::PLAYOUTTIME);
    EXPECT_GT(Manager().playOutTime(), playOut - 0.05f);
    Hold();
    // From here the wreck is at rest, so the whole play-out duration must pass before the result.
    const double rest = Now();
    ASSERT_TRUE(UntilPhase(TrackManager::State::RESULT, 1000));
    EXPECT_NEAR(Now() - rest, playOut, 0.1);
    EXPECT_EQ(Flow().flow(), TrackScript::RACE_FINISHED);
    EXPECT_EQ(Data::coins, coins + 7);
    // The result is final: a late air-time report does not reopen the run.
    Manager().NotifyAirTimeStart();
    Manager().NotifyAirTimeEnd();
    EXPECT_EQ(Manager().state(), TrackManager::State::RESULT);
}

TEST_F(RunFixture, AfterBlastExplodesTheWreckOnceMore) {
    // The flag is good for one more explosion. When the play-out runs out, the manager clears it
    // and goes back to CRASHTIME instead of on to the result.
    Data::afterBlast = true;
    Car().ExplodeCar();
    ASSERT_TRUE(UntilPhase(TrackManager::State::PLAYOUTTIME));
    ASSERT_TRUE(UntilPhase(TrackManager::State::CRASHTIME, 1000));
    EXPECT_FALSE(Data::afterBlast);
    EXPECT_TRUE(Manager().slowMotion().IsActive());
    // After its slow motion the play-out goes on from where it ran out.
    ASSERT_TRUE(UntilPhase(TrackManager::State::PLAYOUTTIME, 2000));
    Hold();
    // Ten frames are enough because the play-out timer had run out before the second blast and is
    // not filled again.
    EXPECT_TRUE(FramesUntil([&] { return Manager().state() == TrackManager::State::RESULT; }, 10));
}

TEST_F(RunFixture, AirTimeSlowsTimeUntilLanding) {
    Manager().NotifyAirTimeStart();
    EXPECT_EQ(Manager().state(), TrackManager::State::AIRTIME);
    EXPECT_TRUE(Manager().IsInCrashOrAirTime());
    // No frame runs between the call and the check: the scale has to change within
    // NotifyAirTimeStart itself, and likewise on landing.
    EXPECT_FLOAT_EQ(rt->timeScale(), Data::Shared.at("Misc")->d().at("AirTimeSlowMotion")->f());
    Manager().NotifyAirTimeEnd();
    EXPECT_EQ(Manager().state(), TrackManager::State::DRIVING);
    EXPECT_FLOAT_EQ(rt->timeScale(), 1.0f);
}

TEST_F(RunFixture, NitroIsCollectedOnlyAfterGo) {
    engine::Object* nitro = PickUpOnCar("InstantNitro");
    ASSERT_NE(nitro, nullptr);
    // The pick-up is gone after the frames: only its name is read afterwards.
    const std::string name = nitro->name();
    // The handle can still be asked after the object is destroyed and then tests false, whereas
    // the raw pointer must not be touched any more.
    const engine::Handle<engine::Object> handle(nitro);
    Frames(2);
    EXPECT_TRUE(Car().NitroActive());
    EXPECT_EQ(Manager().facts().pickups.at("InstantNitro"), 1);
    EXPECT_FALSE(handle);
    // The shadow is an object of its own beside the pick-up, so it has to be removed together with
    // it.
    EXPECT_EQ(Manager().pickUpGroup()->findChild(name + "Shadow"), nullptr);
}

TEST_F(RaceFixture, NothingIsCollectedBeforeGo) {
    LoadTrack();
    Frames(2);
    const size_t pickUps = Manager().activePickUps().size();
    const size_t coins = Manager().coins().size();
    for (const auto& p : Manager().activePickUps()) {
        // Every pick-up and coin is laid on the vehicle, so all of them would be collected at once
        // if collecting were open before "Go".
        p->transform().setPosition(Car().transform().position());
    }
    for (const auto& c : Manager().coins()) {
        c->transform().setPosition(Car().transform().position());
    }
    Flow().StartRun();
    // 200 frames are about 2.2 s, past "Ready" at 0.75 s and short of "Go" 3.5 s after it.
    Frames(200); // through "Ready"
    EXPECT_FALSE(Data::raceInProgress);
    EXPECT_EQ(Manager().activePickUps().size(), pickUps);
    EXPECT_EQ(Manager().coins().size(), coins);
    EXPECT_EQ(Data::gainedCoins, 0);
}

TEST_F(RaceFixture, OneCoinSetAndItsSecretCrateArePlaced) {
    Data::nextSpecialCrate = 99; // past the last crate: the last one comes back
    LoadTrack();
    const int set = Manager().coinSet();
    const int sets = Data::Shared.at("Misc")->d().at("NumCoinSets")->i();
    EXPECT_GE(set, 1);
    EXPECT_LE(set, sets);
    EXPECT_EQ(Data::nextSpecialCrate, static_cast<int>(Data::Shared.at("SecretCrate")->d().size()));
    // Count the coin markers of the track by set.
    auto templ = rt->resources().load<engine::Template>("Track1_Prefab");
    // One counter for each digit. "PickUp_Coin" has 11 characters, so the character at index 11 is
    // the digit of the coin's set, and the length check above it keeps shorter names out.
    std::vector<int> perSet(10, 0);
    templ->root->visit([&](engine::Object& o) {
        if (o.name().rfind("PickUp_Coin", 0) == 0 && o.name().size() > 11) {
            perSet[o.name()[11] - '0'] += 1;
        }
        return true;
    });
    // Coins of set 0 are placed in each run, and those of one numbered set come on top. If set 2
    // is drawn, the count is perSet[0] + perSet[2].
    EXPECT_EQ(Manager().coins().size(), static_cast<size_t>(perSet[0] + perSet[set]));
    for (const auto& c : Manager().coins()) {
        EXPECT_EQ(c->name().size(), std::string("PickUp_Coin001").size()) << c->name();
    }
    int crates = 0;
    for (const auto& p : Manager().activePickUps()) {
        // The comparison adds 1 for a crate and 0 for anything else.
        crates += p->name().find("SecretCrate") != std::string::npos;
        if (p->name().find("SecretCrate") != std::string::npos) {
            EXPECT_EQ(p->name(), "PickUp_SecretCrate001");
        }
    }
    EXPECT_EQ(crates, 1);
}

TEST_F(RaceFixture, AFoundHiddenPackageIsNotPlacedAgain) {
    // Package 1 counts as found before the track is loaded, so its marker is passed over while
    // package 2 is still placed.
    Data::obtainedHiddenPackages = {1};
    LoadTrack();
    bool first = false, second = false;
    for (const auto& p : Manager().activePickUps()) {
        first = first || p->name() == "PickUp_HiddenPackage001";
        second = second || p->name() == "PickUp_HiddenPackage002";
    }
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
}

TEST_F(RunFixture, MagnetPullsCoinsAndDuplicatorCountsThemTwice) {
    Data::coinMagnet = true;
    Data::coinDuplicator = true;
    ASSERT_FALSE(Manager().coins().empty());
    engine::Object* coin = Manager().coins().front().get();
    const engine::Vec3 car = Car().transform().position();
    const float r = Car().pickUpRangeSqr;
    // The two ranges are added as squares, not as distances: squares of 9 and 16 would give a
    // reach of 5, not 7. The coin is then tried half a unit inside this reach and two units
    // outside it.
    const float reach = std::sqrt(r + Manager().pullInRangeSqr());
    coin->transform().setPosition(car + engine::Vec3(reach - 0.5f, 0, 0));
    const float before = engine::distance(coin->transform().position(), car);
    Frames(1);
    EXPECT_LT(engine::distance(coin->transform().position(), car), before);
    // Out of the magnet's reach it stays put.
    coin->transform().setPosition(car + engine::Vec3(reach + 2.0f, 0, 0));
    const engine::Vec3 far = coin->transform().position();
    Frames(1);
    EXPECT_EQ(coin->transform().position(), far);

    const int gained = Data::gainedCoins;
    coin->transform().setPosition(car);
    Frames(2);
    // A single coin was collected, and the duplicator counts it as two.
    EXPECT_EQ(Data::gainedCoins, gained + 2);
}

TEST_F(RunFixture, TimeBonusAddsTheTimerUpgrade) {
    // Level 2 selects the entry "Upgrade2", whose seconds come on top of the pick-up's own time.
    Data::upgradedLevels.at("TimerUpgrade") = 2;
    Data::freezeTime = 100.0f; // the clock stands while we look
    Data::time = 20.0f;
    ASSERT_NE(PickUpOnCar("TimeBonus"), nullptr);
    Frames(2);
    const float bonus =
        static_cast<float>(Data::Shared.at("PickUps")->d().at("TimeBonus")->d().at("Time")->i());
    const float upgrade =
        Data::Shared.at("Upgrades")->d().at("TimerUpgrade")->d().at("Upgrade2")->f();
    EXPECT_FLOAT_EQ(Data::time, 20.0f + bonus + upgrade);
}

TEST_F(RunFixture, ALockedTriggerStaysAndAnUnknownPickUpIsReportedOnce) {
    // With no trigger unlocked, the one lying on the vehicle must stay in the list for all five
    // frames.
    Data::unlockedTriggers.clear();
    engine::Object* trigger = PickUpOnCar("ExplosionTrigger");
    ASSERT_NE(trigger, nullptr);
    const size_t count = Manager().activePickUps().size();
    Frames(5);
    EXPECT_EQ(Manager().activePickUps().size(), count);

    engine::log::Capture log;
    // The trigger is moved far below the street so that it plays no part in the second half.
    trigger->transform().setPosition(engine::Vec3(0, -500, 0));
    engine::Object* odd = Manager().activePickUps().front().get();
    odd->setName("PickUp_Bogus001");
    odd->transform().setPosition(Car().transform().position());
    Frames(5);
    // Five frames give one error, because the unknown pick-up is taken off the list when it is
    // first met and is not tried again.
    EXPECT_EQ(log.count(engine::log::Level::Error), 1);
    EXPECT_TRUE(log.contains("Unknown pick up! -> Bogus"));
    EXPECT_EQ(Manager().activePickUps().size(), count - 1);
}

} // namespace
} // namespace racetest
