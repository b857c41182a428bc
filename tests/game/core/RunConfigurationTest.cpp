/*
 * Tests RunConfiguration, which holds the vehicle, pimp, gadgets and coin cost of a run. A new or
 * reset record takes its pimp from the Mustang entry of Data::equippedPimps, so that static map
 * must be filled before a record is built. The tests cover this dependency, copying between
 * records and the text written to the log.
 */
#include "DataTestSupport.h"

#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/core/RunConfiguration.h"

#include <gtest/gtest.h>

namespace {

class RunConfigurationTest : public datatest::DataFixture {
protected:
    void SetUp() override {
        // The base SetUp resets Data, so it has to run before the entries are set.
        DataFixture::SetUp();
        Data::equippedPimps.set("Tank", "TankNormal");
        Data::equippedPimps.set("Mustang", "MustangAmerican");
    }
};

} // namespace

TEST_F(RunConfigurationTest, FreshRecord) {
    RunConfiguration config;
    EXPECT_EQ(config.vehicle, "None");
    EXPECT_TRUE(config.gadgets.empty());
    EXPECT_EQ(config.coinCost, 0);
    EXPECT_EQ(config.pimp, "MustangAmerican");
}

TEST_F(RunConfigurationTest, ResetClearsEverything) {
    RunConfiguration config;
    config.vehicle = "Tank";
    config.pimp = "TankNormal";
    config.gadgets = {"TimerFreeze"};
    config.coinCost = 300;
    const std::vector<std::string>* list = &config.gadgets;
    config.Reset();
    EXPECT_EQ(config.vehicle, "None");
    EXPECT_EQ(config.pimp, "MustangAmerican");
    EXPECT_TRUE(config.gadgets.empty());
    EXPECT_EQ(&config.gadgets, list);
    EXPECT_EQ(config.coinCost, 0);
}

// The constructor needs the Mustang entry and does not fall back to another pimp when it is gone.
TEST_F(RunConfigurationTest, NoMustangPaintJobIsAnError) {
    Data::equippedPimps.erase("Mustang");
    EXPECT_THROW(RunConfiguration(), GameError);
}

TEST_F(RunConfigurationTest, CopyGivesEqualButSeparateLists) {
    RunConfiguration a;
    a.vehicle = "Tank";
    a.pimp = "TankNormal";
    a.gadgets = {"FullForceNitro", "TimerFreeze"};
    a.coinCost = 450;
    RunConfiguration b;
    // The old gadget must be replaced by the copied list, not kept in front of it.
    b.gadgets = {"Old"};
    a.CopyToRunConfiguration(b);
    EXPECT_EQ(b.vehicle, "Tank");
    EXPECT_EQ(b.pimp, "TankNormal");
    EXPECT_EQ(b.coinCost, 450);
    EXPECT_EQ(b.gadgets, a.gadgets);
    b.gadgets.push_back("CoinMagnet");
    EXPECT_EQ(a.gadgets.size(), 2u);
    // Copying a record onto itself must keep its gadgets; clearing the target before reading the
    // source would lose them.
    a.CopyToRunConfiguration(a);
    EXPECT_EQ(a.gadgets.size(), 2u);
}

TEST_F(RunConfigurationTest, PrintToConsole) {
    struct Case {
        std::vector<std::string> gadgets;
        int cost;
        std::string text;
    };
    const std::vector<Case> cases{
        {{},
         0,
         "----- Configuration log -----\nvehicle: None\npimp: MustangAmerican\nlist of gadgets: \n"
         "Coins spent in configuration: 0\n"},
        {{"FullForceNitro", "CoinMagnet"},
         700,
         "----- Configuration log -----\nvehicle: None\npimp: MustangAmerican\nlist of gadgets: \n"
         "* FullForceNitro\n* CoinMagnet\nCoins spent in configuration: 700\n"},
    };
    for (const Case& c : cases) {
        RunConfiguration config;
        config.gadgets = c.gadgets;
        config.coinCost = c.cost;
        // The capture lasts for the whole test, so it is emptied to count only this case's output.
        log.clear();
        config.PrintToConsole();
        // The whole text, newlines included, is one log entry. ASSERT guards the access to the
        // first element below.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, engine::log::Level::Info);
        EXPECT_EQ(log.lines()[0].text, c.text);
    }
}
