// What a player earns is kept: the run's coins and the hidden packages found
// reach the store on disk after the run and when the game loses focus; the
// mute key on the whole track scene.
#include "RaceTestSupport.h"

#include "engine/physics/RigidBody.h"
#include "game/core/TextLoader.h"

#include <filesystem>

namespace racetest {
namespace {

namespace fs = std::filesystem;

class ProgressFixture : public RaceFixture {
protected:
    fs::path dir;
    void SetUp() override {
        RaceFixture::SetUp();
        dir = fs::temp_directory_path() / ("pileup-progress-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The store on disk from here; what the start-up put in it is gone.
        engine::Prefs::instance().open((dir / "prefs.json").string());
        LoadTrack();
        Frames(2);
    }
    void TearDown() override {
        engine::Prefs::instance().openInMemory();
        fs::remove_all(dir);
        RaceFixture::TearDown();
    }
    // The save as a fresh start would read it from the disk.
    EntryDict StoredSave() {
        engine::Prefs disk;
        disk.open((dir / "prefs.json").string());
        EntryDict save;
        TextLoader::LoadText(disk.getString("Save"), save);
        return save;
    }
    // The save is on disk (the track start writes the missions' progress there on its own).
    bool SaveOnDisk() {
        engine::Prefs disk;
        disk.open((dir / "prefs.json").string());
        return disk.hasKey("Save");
    }
    void Hold() {
        if (auto* body = Car().object().get<engine::RigidBody>()) {
            body->constraints = engine::freeze::All;
            body->setVelocity(engine::Vec3(0));
        }
    }
};

TEST_F(ProgressFixture, TheRunsCoinsAndAFoundPackageAreOnDiskOnceTheRaceFinishes) {
    Data::coins = 100;
    StartAndGo();
    Hold();
    engine::Object* package = nullptr;
    for (const auto& p : Manager().activePickUps()) {
        if (p && p->name().rfind("PickUp_HiddenPackage", 0) == 0) {
            package = p.get();
            break;
        }
    }
    ASSERT_NE(package, nullptr);
    const int number = std::atoi(package->name().c_str() + 20);
    package->transform().setPosition(Car().transform().position());
    Frames(2);
    EXPECT_EQ(Data::obtainedHiddenPackages, std::vector<int>{number});
    EXPECT_FALSE(SaveOnDisk()); // nothing saved mid-run

    Data::gainedCoins = 46;
    Car().ExplodeCar();
    ASSERT_TRUE(FramesUntil([&] { return Flow().flow() == TrackScript::RACE_FINISHED; }, 3000));
    EntryDict save = StoredSave();
    EXPECT_EQ(save.at("Coins")->i(), 146);
    const EntryList& found = save.at("ObtainedHiddenPackages")->l();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front()->i(), number);
}

TEST_F(ProgressFixture, LosingFocusSavesTheProgress) {
    Data::coins = 321;
    Frames(5);
    EXPECT_FALSE(SaveOnDisk());
    engine::InputEvent lost;
    lost.type = engine::InputEvent::Type::FocusLost;
    Input().inject(lost);
    Frames(1);
    EXPECT_EQ(StoredSave().at("Coins")->i(), 321);
}

TEST_F(ProgressFixture, AHiddenPackageIsRecordedOnceAndADuplicateRefused) {
    Data::obtainedHiddenPackages = {3};
    engine::log::Capture log;
    EXPECT_TRUE(Data::RecordHiddenPackage(7));
    EXPECT_FALSE(Data::RecordHiddenPackage(3));
    EXPECT_FALSE(Data::RecordHiddenPackage(7));
    EXPECT_EQ(Data::obtainedHiddenPackages, (std::vector<int>{3, 7}));
    EXPECT_EQ(log.count(engine::log::Level::Error), 2);
    EXPECT_TRUE(log.contains(engine::log::Level::Error,
                             "Hidden package was attempted to be entered twice in list!"));
}

TEST_F(ProgressFixture, TheMuteKeyTogglesOnceOnReleaseInTheTrackScene) {
    EXPECT_FALSE(Data::muteAllSound);
    Input().pressKey("m");
    Frames(3);
    EXPECT_FALSE(Data::muteAllSound); // not on press
    Input().releaseKey("m");
    Frames(3);
    EXPECT_TRUE(Data::muteAllSound); // and it stays muted once the key is up
    Input().pressKey("m");
    Frames(1);
    Input().releaseKey("m");
    Frames(2);
    EXPECT_FALSE(Data::muteAllSound);
}

} // namespace
} // namespace racetest
