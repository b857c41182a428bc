// The shipped collapse scripts against the generated buildings: every effect
// of every building finds its pieces, the collapse runs for seconds without
// an error and brings every piece down, and every effect, template and sound
// that the prop and building data name is there.
#include "engine/app/App.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneData.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/RigidBody.h"
#include "game/GameBehaviours.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/progression/ScoreEntry.h"
#include "game/progression/ScoreManager.h"
#include "game/world/BuildingDestructionScript.h"
#include "game/world/WorldPropBehaviours.h"
#include "support/TestApp.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

using testsupport::ReadFile;

// Plays the built assets through a headless app with the shipped data. One test spawns each
// wrecked building, runs its collapse for six seconds and notes when each piece comes loose; the
// other walks the data tables and asks the resources for every effect, template and sound they
// name. Each name listed here serves both tests: it is the stem of the intact and destroyed prefab
// names and the building's key in Data::Shared, so a new building needs all three.
const char* const kBuildings[] = {"OfficeBuilding", "CarDealer", "Crane",
                                  "Bridge",         "Warehouse", "Kiosk",
                                  "PoliceHangar",   "Parking",   "WaterTower"};

// The app is started on the runtime, so the runtime is declared after it and released before it.
// Data and Scripts are static, which is why TearDown clears them as well.
class BuildingCollapseContentTest : public ::testing::Test {
protected:
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::Runtime> rt;

    void SetUp() override {
        Data::ResetToStartValues();
        engine::Prefs::instance().openInMemory();
        app = std::make_unique<engine::App>(
            testsupport::QuietAppOptions(engine::AppOptions::Mode::Headless));
        rt = std::make_unique<engine::Runtime>();
        app->start(*rt);
        testsupport::UseBuiltAssets(*rt);
        RegisterPropBehaviours();
        Data::Init(testsupport::ShippedGlobals(), testsupport::ShippedShared());
        Scripts::Init();
        // A fixed seed makes the random choices in a collapse repeat from run to run, so the
        // timing checks do not vary.
        engine::Random::global().setSeed(11);
        engine::Object* street = rt->createObject("Street");
        street->transform().setPosition(engine::Vec3(0, -0.5f, 0));
        street->add<engine::BoxCollider>()->size = engine::Vec3(2000, 1, 2000);
    }
    void TearDown() override {
        rt.reset();
        app.reset();
        Scripts::scoreManager.reset();
        Data::ResetToStartValues();
    }
    // False both when nothing loads under the name and when the template has no root object.
    bool HasTemplate(const std::string& aName) {
        auto t = rt->resources().load<engine::Template>(aName);
        return t && t->root;
    }
    // Sound names in the data are relative to the Audio folder, so DebrisSounds/Debris_Impact1_SFX
    // is loaded as Audio/DebrisSounds/Debris_Impact1_SFX.
    bool HasSound(const std::string& aName) {
        return rt->resources().load<engine::AudioClip>("Audio/" + aName) != nullptr;
    }
};

TEST_F(BuildingCollapseContentTest, EveryBuildingComesDownPieceByPieceOverSeconds) {
    for (const char* name : kBuildings) {
        SCOPED_TRACE(name);
        // Made anew for each building, so the error count below belongs to that building alone.
        engine::log::Capture log;
        engine::Object* wreck = worldprops::CopyTemplate(
            *rt, std::string(name) + "Destroyed_Prefab", engine::Vec3(0), engine::identityQuat());
        wreck->setLayer(engine::layers::Debris);
        // Handles are used because a chunk may be destroyed during the run; the handle then tests
        // false instead of dangling. Pieces are keyed by name, so pieces sharing a name count as
        // one.
        std::map<std::string, engine::Handle<engine::Object>> chunks; // first chunk of each piece
        for (size_t i = 0; i < wreck->childCount(); ++i) {
            engine::Object* piece = wreck->child(i);
            // Has to stop the test here, since the next line reads the first child.
            ASSERT_GT(piece->childCount(), 0u) << piece->name();
            chunks[piece->name()] = piece->child(0);
        }
        wreck->add<BuildingDestructionScript>()->Init(name);
        std::map<std::string, double> blownAt;
        // The runtime's clock runs on from one building to the next, so times are measured from
        // this building's start.
        const double start = rt->time().time;
        while (rt->time().time - start < 6.0) {
            rt->frame(0.02);
            for (auto& [piece, chunk] : chunks) {
                // A chunk gains a rigid body when its piece blows. One that has already vanished
                // counts as blown too, and testing for that first keeps the handle from being
                // followed when empty. Only the first sighting is kept, accurate to one 0.02 s
                // frame.
                if (!blownAt.count(piece) &&
                    (!chunk || chunk->get<engine::RigidBody>() != nullptr)) {
                    blownAt[piece] = rt->time().time - start;
                }
            }
        }
        EXPECT_EQ(log.count(engine::log::Level::Error), 0)
            << (log.lines().empty() ? "" : log.lines().front().text);
        EXPECT_EQ(blownAt.size(), chunks.size()) << "pieces that never blew";
        // The starting values make an empty result fail. Pieces blown at 0.5 s and 2.1 s give a
        // spread of 1.6 and pass; all in the same frame give 0 and fail.
        double first = 1e9, last = 0;
        for (const auto& [piece, t] : blownAt) {
            first = std::min(first, t);
            last = std::max(last, t);
        }
        EXPECT_GE(last - first, 1.0) << "a collapse in timed stages, not one bang";
        rt->destroy(wreck);
        // Runs a frame after the destroy, so the old wreck is gone before the next one is placed
        // at the same spot.
        rt->frame(0.02);
    }
}

TEST_F(BuildingCollapseContentTest, EverythingThePropAndBuildingDataNameExists) {
    const EntryDict& props = Data::Shared.at("Destructible")->d();
    for (const auto& [type, entry] : props) {
        SCOPED_TRACE(type);
        const EntryDict& p = entry->d();
        const std::string& effect = p.at("PartSys")->s();
        const std::string& sound = p.at("Sound")->s();
        // The word None means no effect is wanted, so it passes without a lookup.
        EXPECT_TRUE(effect == "None" || HasTemplate(effect)) << effect;
        EXPECT_TRUE(sound == "None" || HasSound(sound)) << sound;
    }
    // Every prop template and every building pane has a type entry.
    std::set<std::string> types;
    for (const auto& file :
         std::filesystem::directory_iterator(PILEUP_BUILD_DIR "/assets/Prefabs/Destructibles")) {
        const std::string stem = file.path().stem().string();
        // The type is what follows the last underscore: Destructible_Crate gives Crate. Without an
        // underscore, rfind returns npos, adding 1 wraps to 0, and the whole stem is taken.
        const std::string type = stem.substr(stem.rfind('_') + 1);
        if (type != "C4") { // the charge on a building is no prop
            types.insert(type);
        }
    }
    for (const char* name : kBuildings) {
        auto intact = rt->resources().load<engine::Template>(std::string(name) + "_Prefab");
        ASSERT_TRUE(intact && intact->root) << name;
        for (size_t i = 0; i < intact->root->childCount(); ++i) {
            const std::string& child = intact->root->child(i)->name();
            if (child.find("Glass") != std::string::npos) {
                // Car dealer panes share one type whatever follows in their name; other panes use
                // the part after the last underscore.
                types.insert(child.find("CarDealerGlass") != std::string::npos
                                 ? "CarDealerGlass"
                                 : child.substr(child.rfind('_') + 1));
            }
        }
    }
    for (const std::string& type : types) {
        EXPECT_TRUE(props.contains(type)) << "no Destructible entry for " << type;
    }
    for (const char* name : kBuildings) {
        SCOPED_TRACE(name);
        const EntryDict& building = Data::Shared.at(name)->d();
        EXPECT_TRUE(HasSound(building.at("MainSound")->s()));
        for (const auto& [key, entry] : building) {
            // Plain values such as MainSound and Score sit beside the effects and are not
            // dictionaries, so they are passed over before d() is called.
            if (key.find("Effect") == std::string::npos) {
                continue;
            }
            const EntryDict& effect = entry->d();
            const std::string& sound = effect.at("Sound")->s();
            EXPECT_TRUE(sound == "None" || HasSound(sound)) << key << " " << sound;
            // Unlike the sound, an effect's particle system may not be None.
            EXPECT_TRUE(HasTemplate(effect.at("ParticleSystem")->s())) << key;
        }
    }
    for (const auto& [key, trail] : Data::Shared.at("DebrisTrail")->d()) {
        EXPECT_TRUE(HasTemplate(trail->d().at("ParticleSystem")->s())) << key;
    }
    for (const auto& [key, debris] : Data::Shared.at("BuildingDebris")->d()) {
        EXPECT_TRUE(HasTemplate(debris->d().at("Prefab")->s())) << key;
        EXPECT_TRUE(HasTemplate(debris->d().at("ParticleSystem")->s())) << key;
    }
    // These five names are built from a number here, not read from a data table.
    for (int n = 1; n <= 5; ++n) {
        EXPECT_TRUE(HasSound("DebrisSounds/Debris_Impact" + std::to_string(n) + "_SFX")) << n;
    }
}

} // namespace
