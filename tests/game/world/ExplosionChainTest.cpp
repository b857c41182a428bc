// Chain reactions: one blast in a block of parked traffic wrecks the whole
// block car by car (each wreck's own blast reaching the next), counts every
// wreck in the chain, and stops at a gap wider than a wreck's blast reaches.
#include "TrafficTestSupport.h"

namespace traffictest {
namespace {

using ExplosionChainTest = TrafficFixture;

TEST_F(ExplosionChainTest, OneBlastInABlockOfParkedCarsWrecksTheWholeBlock) {
    struct Case {
        int columns;
        int rows;
        float spacing; // m between neighbours: a wreck's blast reaches 11 m
        int wrecked;
    };
    const Case cases[] = {
        {5, 4, 8.0f, 20},   // a block: all of it
        {12, 1, 10.0f, 12}, // a long single queue, just within reach: all of it
        {6, 1, 12.0f, 1},   // too far apart: only the first
    };
    float z = -600;
    for (const Case& c : cases) {
        traffic.clear();
        z += 150;
        for (int row = 0; row < c.rows; ++row) {
            for (int col = 0; col < c.columns; ++col) {
                MakeCar(engine::Vec3(-100 + col * c.spacing, 0, z + row * 3.5f * 2.0f), 90);
            }
        }
        // A bystander beyond the block's reach.
        MakeCar(engine::Vec3(-100 + (c.columns - 1) * c.spacing + 30, 0, z), 90);
        Step(10);
        Data::currentChainReaction = 0;
        traffic.front()->get<TrafficScript>()->Explode(true);
        Step(200);
        EXPECT_EQ(Wrecked(), c.wrecked) << c.columns << "x" << c.rows;
        EXPECT_EQ(Data::currentChainReaction, c.wrecked);
        EXPECT_FALSE(traffic.back()->get<TrafficScript>()->isHit());
    }
}

} // namespace
} // namespace traffictest
