// Traffic spawning: lane headings, queue spacing, gaps and locked types, the
// choice of layout, the run start (jitter, parked yaw, the bridge ripple), the
// green light and stopping the traffic. Lane markers on a grid of plots: one
// row per compass letter, one column per lane number.
#include "TrafficTestSupport.h"

#include "game/core/GameError.h"
#include "game/world/TrafficManager.h"

#include <cmath>

namespace traffictest {
namespace {

// A letter's position is its row in the marker grid, and a row is 120 m deep in z: S at 0, E at
// 120, N at 240, W at 360.
const char* const kLetters = "SENW";

// Tests write layouts with SetLayout, let the manager place vehicles with SetupTraffic, and call
// StartRun where movement matters. The manager fills the fixture's traffic list with the real
// vehicles and keeps its own lists by lane, which Lane reads.
class TrafficManagerTest : public TrafficFixture {
protected:
    engine::Object* group = nullptr;
    std::unique_ptr<TrafficManager> manager;

    void SetUp() override {
        TrafficFixture::SetUp();
        // Data::Shared is static, so settings already in it would join the draw. The loop clears
        // them from 1 up to the first missing number.
        for (int k = 1; Data::Shared.contains("TrafficSetting" + std::to_string(k)); ++k) {
            Data::Shared.erase("TrafficSetting" + std::to_string(k));
        }
        // SetupTraffic wants the whole set of markers, even for lanes that the layout leaves
        // empty, so all 32 are made here.
        for (int row = 0; row < 4; ++row) {
            for (int n = 1; n <= 8; ++n) {
                rt.createObject(std::string("Lane_") + kLetters[row] + std::to_string(n))
                    ->transform()
                    .setPosition(Marker(kLetters[row], n));
            }
        }
        rt.createObject("BridgeLane_E1")->transform().setPosition(engine::Vec3(-100, 0, 600));
        rt.createObject("BridgeLane_W1")->transform().setPosition(engine::Vec3(100, 0, 640));
        group = rt.createObject("Traffic");
        manager = std::make_unique<TrafficManager>(rt, traffic);
    }

    // Columns are 70 m apart, starting at x = -245: E2 lies at (-175, 0, 120). The letter must be
    // one of kLetters.
    static engine::Vec3 Marker(char aLetter, int aNumber) {
        const int row = static_cast<int>(std::string_view(kLetters).find(aLetter));
        return engine::Vec3(-245 + 70 * (aNumber - 1), 0, 120 * row);
    }

    // One layout from its lanes; every layout has a trigger line and lights.
    void SetLayout(int k, const std::string& aLanes, const std::string& aLights = "Lane_E1",
                   const std::string& aTrigger = "#Mustang:100.0") {
        // The text is the setting's name, a space and one bracketed list. With k = 1 it starts
        // "TrafficSetting1 [", then come the lanes, the trigger line and the lights.
        SetShared("TrafficSetting" + std::to_string(k) + " [" + aLanes + ",#TrafficTrigger:[" +
                  aTrigger + "],#TrafficLight:[#Lanes:[" + aLights + "]]]\r\n");
    }

    // Holds placeholders as well as real vehicles, in queue order. A lane that was not set up
    // makes at() throw.
    const TrafficManager::ObjectList& Lane(const std::string& aKey) {
        return manager->laneTraffic().at(aKey);
    }
    // Measured from +z towards +x and kept within -180 to 180 degrees, so a lane angle of 360
    // reads as 0 and one of 270 as -90.
    static float Heading(engine::Object* anObject) {
        const engine::Vec3 f = anObject->transform().forward();
        return std::atan2(f.x, f.z) * engine::kRad2Deg;
    }
};

TEST_F(TrafficManagerTest, LanesOneToFourRunOppositeToFiveToEight) {
    struct Case {
        const char* letter;
        int number;
        int heading;
    };
    // These are the raw return values, not normalised: 360 and 0 mean the same direction, but S1
    // must give the first and N7 the second.
    const Case cases[] = {{"S", 1, 360}, {"S", 4, 360}, {"S", 5, 180}, {"S", 8, 180},
                          {"E", 2, 270}, {"E", 6, 90},  {"N", 3, 180}, {"N", 7, 0},
                          {"W", 1, 90},  {"W", 8, -90}};
    for (const Case& c : cases) {
        EXPECT_EQ(TrafficManager::getLaneRotationAngle(c.letter, c.number), c.heading)
            << c.letter << c.number;
    }
    EXPECT_THROW(TrafficManager::getLaneRotationAngle("Q", 1), GameError);

    // With a single layout the draw has one possible outcome, so no seed is needed.
    SetLayout(
        1, "#Lane_S1:[#Cars:[Sedan]],#Lane_W6:[#Cars:[Sedan]],"
           "#BridgeLane_E1:[#Cars:[Taxi],#Speed:10.0],#BridgeLane_W1:[#Cars:[Taxi],#Speed:10.0]");
    manager->SetupTraffic(group);
    EXPECT_NEAR(Heading(Lane("Lane_S1")[0].get()), 0, 1e-3f);
    EXPECT_NEAR(Heading(Lane("Lane_W6")[0].get()), -90, 1e-3f);
    EXPECT_NEAR(Heading(Lane("BridgeLane_E1")[0].get()), 90, 1e-3f);
    EXPECT_NEAR(Heading(Lane("BridgeLane_W1")[0].get()), -90, 1e-3f);
    // The bridge markers move 100 m out along x, both to the middle.
    EXPECT_NEAR(Lane("BridgeLane_E1")[0]->transform().position().x, 0, 1e-3f);
    EXPECT_NEAR(Lane("BridgeLane_W1")[0]->transform().position().x, 0, 1e-3f);
    EXPECT_EQ(Lane("Lane_S1")[0]->parent(), group);
}

TEST_F(TrafficManagerTest, QueuesGrowBySpacingAndGapsAndLockedTypesKeepTheirPlace) {
    // Sedan 1.25 and Pickup 1.35 (locked) of Spacing: 7.5 m and 8.1 m.
    struct Case {
        const char* lane;
        const char* cars;
        engine::Vec3 step;        // unit direction the queue grows in
        std::vector<float> along; // distances from the marker, one per entry placed
        std::vector<bool> real;
    };
    // A vehicle's distance is the previous one's plus its own spacing plus the gap. E2: 0, then 10
    // + 7.5 = 17.5, then 25. S4 keeps its -2: 5.5, then 11. N3: 8.1 for the Pickup, then 7.5 more
    // for the Sedan, 15.6.
    const Case cases[] = {
        // A leading gap leaves the first at its marker and widens the second only.
        {"Lane_E2", "Space10,Sedan,Sedan,Sedan", {-1, 0, 0}, {0, 17.5f, 25}, {true, true, true}},
        {"Lane_W5", "Sedan,Space3,Sedan,Sedan", {1, 0, 0}, {0, 10.5f, 18}, {true, true, true}},
        // A negative gap holds for the rest of the lane.
        {"Lane_S4", "Sedan,Space-2,Sedan,Sedan", {0, 0, 1}, {0, 5.5f, 11}, {true, true, true}},
        // A locked type is an invisible placeholder with its own spacing.
        {"Lane_N3", "Sedan,Pickup,Sedan", {0, 0, -1}, {0, 8.1f, 15.6f}, {true, false, true}},
    };
    std::string lanes;
    for (const Case& c : cases) {
        lanes += std::string(lanes.empty() ? "" : ",") + "#" + c.lane + ":[#Cars:[" + c.cars + "]]";
    }
    // All four lanes go into one layout, so a single set-up also shows that a gap in one lane does
    // not leak into another.
    SetLayout(1, lanes);
    manager->SetupTraffic(group);
    size_t realCount = 0;
    for (const Case& c : cases) {
        const auto& placed = Lane(c.lane);
        // Gap entries place nothing: four words in E2 give three vehicles. The assertion also
        // guards the indexing of along and real below.
        ASSERT_EQ(placed.size(), c.along.size()) << c.lane;
        // Picks the letter and the digit out of a name like "Lane_E2", which works for one-digit
        // lane numbers.
        const engine::Vec3 marker = Marker(c.lane[5], c.lane[6] - '0');
        for (size_t i = 0; i < placed.size(); ++i) {
            engine::Object* o = placed[i].get();
            const engine::Vec3 p = o->transform().position();
            const engine::Vec3 expected = marker + c.step * c.along[i];
            EXPECT_NEAR(p.x, expected.x, 1e-3f) << c.lane << " #" << i;
            EXPECT_NEAR(p.z, expected.z, 1e-3f) << c.lane << " #" << i;
            EXPECT_NEAR(p.y, 0, 0.1f) << c.lane << " #" << i; // settled on the street
            EXPECT_EQ(o->get<TrafficScript>() != nullptr, c.real[i]) << c.lane << " #" << i;
            EXPECT_EQ(o->get<engine::Renderer>() != nullptr, c.real[i]);
            if (!c.real[i]) {
                EXPECT_EQ(o->name(), "LockedTraffic_Pickup");
            }
            realCount += c.real[i] ? 1 : 0;
        }
    }
    // The shared list takes the real vehicles only: 11 here, with the locked Pickup left out.
    EXPECT_EQ(traffic.size(), realCount);
}

TEST_F(TrafficManagerTest, OnlyTheUnbrokenRunOfLayoutsFromOneIsDrawn) {
    SetLayout(1, "#Lane_S1:[#Cars:[Sedan]]");
    SetLayout(2, "#Lane_S2:[#Cars:[Sedan]]");
    // Number 3 is missing, so the count must stop at 2 and layout 4 must never come up.
    SetLayout(4, "#Lane_S4:[#Cars:[Sedan]]");
    int drawn[5] = {};
    for (int seed = 1; seed <= 40; ++seed) {
        engine::Random::global().setSeed(static_cast<uint64_t>(seed));
        // Each round has its own list and manager, so nothing placed in an earlier round counts in
        // this one.
        std::vector<engine::Handle<engine::Object>> list;
        TrafficManager m(rt, list);
        engine::Object* g = rt.createObject("Traffic");
        m.SetupTraffic(g);
        rt.destroy(g);
        ++drawn[m.layoutNumber()];
        EXPECT_EQ(m.layoutCount(), 2);
        // Let the destroyed group go before the next round places its vehicles.
        Step();
    }
    EXPECT_GT(drawn[1], 0);
    EXPECT_GT(drawn[2], 0);
    // Indexes are layout numbers. A sum of 40 leaves no draw for 0, 3 or 4, while the two checks
    // above show that both valid layouts do come up.
    EXPECT_EQ(drawn[1] + drawn[2], 40);
}

TEST_F(TrafficManagerTest, SetUpFailsWithoutLayoutsOrLaneMarkers) {
    try {
        manager->SetupTraffic(group);
        ADD_FAILURE() << "no error";
    } catch (const GameError& e) {
        EXPECT_STREQ(e.what(), "There are no traffic settings specified in SharedData!");
    }
    SetLayout(1, "#Lane_S1:[#Cars:[Sedan]]");
    // No vehicle is meant for N6, yet its missing marker alone must make the set-up fail.
    rt.destroy(rt.find("Lane_N6"));
    Step();
    try {
        manager->SetupTraffic(group);
        ADD_FAILURE() << "no error";
    } catch (const GameError& e) {
        EXPECT_STREQ(e.what(), "Could not find lane with name: Lane_N6");
    }
}

TEST_F(TrafficManagerTest, TheRunStartJittersQueuesAndTurnsOnlyParkedCars) {
    // Lane_S2 has no speed, so its vehicles are parked. Lane_E3 has one but waits for the green
    // light, and the bridge lanes need no light.
    SetLayout(1,
              "#Lane_S2:[#Cars:[Sedan,Taxi,Van,Sedan,Taxi,Van]],#Lane_E3:[#Cars:[Sedan,Pickup,Taxi]"
              ",#Speed:8.0],"
              "#BridgeLane_E1:[#Cars:[Sedan,Pickup,Taxi],#Speed:12.0],#BridgeLane_W1:[#Cars:[Van],#"
              "Speed:12.0]",
              "Lane_E3");
    manager->SetupTraffic(group);
    // Positions before the run start, flattened in the same lane order as the loop below, so that
    // one running index pairs them up.
    std::vector<engine::Vec3> before;
    for (const char* lane : {"Lane_S2", "Lane_E3"}) {
        for (const auto& h : Lane(lane)) {
            before.push_back(h->transform().position());
        }
    }
    manager->StartRun();
    size_t i = 0;
    bool turned = false;
    for (const char* lane : {"Lane_S2", "Lane_E3"}) {
        const bool parked = std::string_view(lane) == "Lane_S2";
        for (const auto& h : Lane(lane)) {
            const engine::Vec3 d = h->transform().position() - before[i++];
            EXPECT_GE(d.x, 0);
            EXPECT_LE(d.x, 1.5f);
            const bool real = h->get<TrafficScript>() != nullptr;
            // A real vehicle is held at its z; a placeholder moves in z too.
            if (real) {
                EXPECT_FLOAT_EQ(d.z, 0);
            } else {
                EXPECT_GE(d.z, 0);
                EXPECT_LE(d.z, 1.5f);
            }
            // The set-up headings are 360 degrees for S2, read as 0, and 270 for E3, read as -90.
            // What remains is the random turn: up to 10 degrees when parked, none otherwise.
            const float off = Heading(h.get()) - (parked ? 0.0f : -90.0f);
            EXPECT_LE(std::abs(off), parked ? 10.0f : 1e-3f) << lane;
            turned = turned || std::abs(off) > 0.5f;
        }
    }
    // Without this the test would also pass if no parked car were ever turned.
    EXPECT_TRUE(turned);

    // The bridge lanes start at once, one vehicle every 0.3 s; placeholders take their slot.
    const auto& bridge = Lane("BridgeLane_E1");
    // At 0.02 s a step this is 0.24 s into the ripple. The third slot comes at 0.6 s, and the 20
    // steps below bring the clock to 0.64 s.
    Step(12);
    EXPECT_TRUE(bridge[0]->get<TrafficScript>()->isDriving());
    EXPECT_FALSE(bridge[2]->get<TrafficScript>()->isDriving());
    Step(20);
    EXPECT_TRUE(bridge[2]->get<TrafficScript>()->isDriving());
    EXPECT_FALSE(Lane("Lane_E3")[0]->get<TrafficScript>()->isDriving());
}

TEST_F(TrafficManagerTest, TheGreenLightFiresOnceWhenThePlayerPassesTheTriggerLine) {
    SetLayout(1,
              "#Lane_E1:[#Cars:[Sedan,Sedan],#Speed:9.0],#Lane_W1:[#Cars:[Sedan],#Speed:6.0],"
              "#Lane_S1:[#Cars:[Sedan]]",
              "Lane_E1,Lane_W1", "#Mustang:100.0,#Tank:80.0");
    TestPlayer* player = MakePlayer(engine::Vec3(0, 0, 300));
    // The layout has entries for Mustang and Tank only. The fallback must take the Mustang's 100,
    // not the Tank's 80.
    Data::playerCarModel = "Boeing";
    manager->SetupTraffic(group);
    manager->StartRun();
    EXPECT_TRUE(
        log.contains(engine::log::Level::Warning,
                     "No entry for car Boeing in SharedData.TrafficSetting1.TrafficTrigger, "
                     "now using Mustang entry"));
    EXPECT_FLOAT_EQ(manager->greenLightTriggerZ(), 100);

    // The player is still at z = 300. Players approach the line from higher z, so nothing may
    // start yet, however long the lane waits.
    manager->Update();
    Step(30);
    EXPECT_FALSE(manager->greenLight());
    EXPECT_FALSE(Lane("Lane_E1")[0]->get<TrafficScript>()->isDriving());

    // Exactly on the line counts as passed.
    player->object().transform().setPosition(engine::Vec3(0, 0, 100));
    manager->Update();
    EXPECT_TRUE(manager->greenLight());
    // Going back behind the line must not turn the light off again.
    player->object().transform().setPosition(engine::Vec3(0, 0, 300));
    manager->Update();
    EXPECT_TRUE(manager->greenLight());
    Step(30);
    EXPECT_TRUE(Lane("Lane_E1")[0]->get<TrafficScript>()->isDriving());
    EXPECT_TRUE(Lane("Lane_E1")[1]->get<TrafficScript>()->isDriving());
    EXPECT_TRUE(Lane("Lane_W1")[0]->get<TrafficScript>()->isDriving());
    // Lane_S1 has no speed and is not among the lights, so it stays parked on green.
    EXPECT_FALSE(Lane("Lane_S1")[0]->get<TrafficScript>()->isDriving());

    // This reaches the whole traffic list, including the parked Sedan in Lane_S1 that never drove.
    manager->StopAllTraffic();
    for (const auto& h : traffic) {
        EXPECT_TRUE(h->get<TrafficScript>()->isBraking());
    }
}

TEST_F(TrafficManagerTest, BlowingUpTheBridgeStopsOnlyTheBridgeTraffic) {
    SetLayout(1,
              "#Lane_E1:[#Cars:[Sedan],#Speed:9.0],#BridgeLane_E1:[#Cars:[Sedan,Taxi],#Speed:12.0],"
              "#BridgeLane_W1:[#Cars:[Van],#Speed:12.0]");
    manager->SetupTraffic(group);
    manager->StartRun();
    // There is no step between the run start and this call, so vehicles whose turn in the ripple
    // has not come yet must be braking too.
    manager->StopBridgeTraffic();
    for (const char* lane : {"BridgeLane_E1", "BridgeLane_W1"}) {
        for (const auto& h : Lane(lane)) {
            EXPECT_TRUE(h->get<TrafficScript>()->isBraking()) << lane;
        }
    }
    EXPECT_FALSE(Lane("Lane_E1")[0]->get<TrafficScript>()->isBraking());
}

} // namespace
} // namespace traffictest
