/*
 * Boots the game from a temporary asset root and checks what start-up leaves behind: data,
 * settings, surviving objects and log lines. The fixture prepares the folder and resets the state
 * that outlives a Runtime, namely Prefs, Data and the StartUpCode statics. Each test then opens a
 * log capture and calls boot, which loads the "Boot" scene. Tests that start twice must reset
 * those statics themselves between runs.
 */
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneData.h"
#include "engine/ui/Localization.h"
#include "game/GameBehaviours.h"
#include "game/GameScenes.h"
#include "game/core/CarData.h"
#include "game/core/Data.h"
#include "game/core/StartUpCode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// An asset root whose "Data" folder is the shipped data.
struct StartUpFixture : ::testing::Test {
    fs::path root;
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder;
        // leftovers under the same name are cleared first.
        root = fs::temp_directory_path() / ("pileup-startup-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        fs::create_directory_symlink(fs::path(PILEUP_SOURCE_DIR) / "content" / "data",
                                     root / "Data");
        // Settings live in memory, so a test neither reads nor changes stored ones.
        engine::Prefs::instance().openInMemory();
        Data::ResetToStartValues();
        StartUpCode::pRanOnce = false;
        StartUpCode::startUpError.clear();
        RegisterGameBehaviours();
    }
    // remove_all deletes the link itself and does not follow it, so the shipped data stays.
    void TearDown() override { fs::remove_all(root); }
    // The root, loaders and scenes must be in place before "Boot" is loaded, since start-up reads
    // its data during that load.
    void boot(engine::Runtime& rt) {
        rt.resources().addRoot(root.string());
        engine::registerCoreLoaders(rt);
        RegisterGameScenes(rt);
        rt.loadSceneNow("Boot");
    }
};

} // namespace

TEST_F(StartUpFixture, BootRunsStartUpOnceWithDefaults) {
    engine::Runtime rt;
    engine::log::Capture cap;
    boot(rt);
    EXPECT_TRUE(StartUpCode::startUpError.empty()) << StartUpCode::startUpError;
    EXPECT_TRUE(cap.contains(engine::log::Level::Info, "start-up sequence"));
    // The default vehicle record, and nothing else.
    ASSERT_EQ(Data::vehicles.size(), 1u);
    EXPECT_EQ(Data::vehicles.begin()->first, "Default");
    EXPECT_EQ(Data::vehicles.begin()->second->carName, "Mustang");
    // No stored language: the default one.
    auto* loc = rt.find("Localization")->get<engine::Localization>();
    EXPECT_EQ(loc->language(), "English (US)");
    EXPECT_NE(rt.find("GameAudio"), nullptr);
    EXPECT_EQ(StartUpCode::_trafficPath, "Prefabs/Traffic/");
    // First start with saving on: a save exists afterwards.
    if (Data::loadUserData) {
        EXPECT_TRUE(engine::Prefs::instance().hasKey("Save"));
    }
    // Survivors stay, a second scene load keeps them.
    rt.registerScene("Empty", [](engine::Runtime&) {});
    rt.loadSceneNow("Empty");
    EXPECT_NE(rt.find("GameAudio"), nullptr);
    EXPECT_NE(rt.find("StartUp"), nullptr);
}

TEST_F(StartUpFixture, StoredLanguageIsUsedAndSecondStartUpLogsAnError) {
    {
        // A first start writes the save; the player then picks a language.
        engine::Runtime first;
        boot(first);
    }
    engine::Prefs::instance().setString("Language", "Deutsch");
    // Without this the next boot would already count as the second run. Prefs is left alone, so
    // the save and the chosen language carry over.
    StartUpCode::pRanOnce = false;
    Data::ResetToStartValues();
    engine::Runtime rt;
    engine::log::Capture cap;
    boot(rt);
    EXPECT_EQ(rt.find("Localization")->get<engine::Localization>()->language(), "Deutsch");
    // A scene that holds a start-up object again repeats the whole sequence.
    rt.loadSceneNow("Boot");
    EXPECT_TRUE(cap.contains(engine::log::Level::Error, "runs a second time"));
    int audioObjects = 0;
    for (engine::Object* o : rt.allObjects()) {
        audioObjects += o->name() == "GameAudio" ? 1 : 0;
    }
    // One survived from the first load and one is new: the repeated sequence does not reuse the
    // old object.
    EXPECT_EQ(audioObjects, 2);
}

TEST_F(StartUpFixture, BrokenGlobalsStopsStartUpWithItsMessage) {
    // Drops only the link. A real folder takes its place, so the broken file below is not written
    // into the shipped data.
    fs::remove(root / "Data");
    fs::create_directories(root / "Data");
    fs::copy_file(fs::path(PILEUP_SOURCE_DIR) / "content/data/Shared.txt",
                  root / "Data/Shared.txt");
    std::ofstream(root / "Data/Globals.txt", std::ios::binary) << "Scene Track\r\nTrack 1.0\r\n";
    engine::Runtime rt;
    engine::log::Capture cap;
    boot(rt);
    EXPECT_FALSE(StartUpCode::startUpError.empty());
    // A failed start-up does not throw out of boot; it keeps the message and asks the runtime to
    // quit.
    EXPECT_TRUE(rt.quitRequested());
    EXPECT_TRUE(cap.contains(engine::log::Level::Error, "Start-up failed"));
}
