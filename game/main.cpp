// pileup: the game. Windowed when there is a display; headless with
// --headless (fixed frame time, deterministic for a seed); offscreen for
// --screenshot.
#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneData.h"
#include "game/GameBehaviours.h"
#include "game/GameScenes.h"
#include "game/core/CarData.h"
#include "game/core/Data.h"
#include "game/core/StartUpCode.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <unistd.h>

namespace {

// Game options the engine passes through untouched.
const std::set<std::string> kGameFlags = {"--autopilot"};

std::string exeDirectory() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
        return ".";
    }
    buf[n] = 0;
    return std::filesystem::path(buf).parent_path().string();
}

void printReport(engine::Runtime& rt, const std::string& dataDir) {
    std::cout << "{\n  \"scene\": \"" << rt.sceneName() << "\",\n"
              << "  \"frames\": " << rt.time().frameCount << ",\n"
              << "  \"gameTime\": " << rt.time().time << ",\n"
              << "  \"seed\": " << engine::Random::global().seed() << ",\n"
              << "  \"playerCar\": \"" << Data::playerCar << "\",\n"
              << "  \"coins\": " << Data::coins << ",\n"
              << "  \"vehicleRecords\": " << Data::vehicles.size() << ",\n"
              << "  \"warnings\": " << engine::log::warningCount() << ",\n"
              << "  \"errors\": " << engine::log::errorCount() << ",\n"
              << "  \"saveDirectory\": \"" << dataDir << "\"\n}\n";
}

} // namespace

int main(int argc, char** argv) {
    engine::App parsed(argc, argv);
    if (!parsed.ok()) {
        std::cerr << "pileup: " << parsed.error() << "\n" << engine::App::usage();
        return 2;
    }
    engine::AppOptions options = parsed.options();
    if (options.mode == engine::AppOptions::Mode::Headless && options.frames < 0) {
        // Until a run can end by itself, a headless run is three seconds long.
        options.frames = 270;
    }
    engine::App app(options);
    for (const std::string& extra : app.options().extra) {
        if (!kGameFlags.count(extra)) {
            std::cerr << "pileup: unknown option " << extra << "\n" << engine::App::usage();
            return 2;
        }
    }
    const engine::AppOptions& opt = app.options();
    bool headless = opt.mode == engine::AppOptions::Mode::Headless;
    engine::log::setQuiet(headless && !opt.dev);

    std::string dataDir = engine::Prefs::defaultDirectory(opt.dataDir);
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    engine::log::setFile(opt.logFile.empty() ? dataDir + "/pileup.log" : opt.logFile);
    engine::Prefs::instance().open(dataDir + "/prefs.json");
    if (!opt.seed) {
        engine::Random::global().setSeed(
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    }

    engine::Runtime runtime;
    try {
        app.start(runtime);
    } catch (const std::exception& e) {
        std::cerr << "pileup: " << e.what() << "\n";
        return 1;
    }
    runtime.resources().addRoot(exeDirectory() + "/assets");
    if (!opt.assets.empty()) {
        runtime.resources().addRoot(opt.assets);
    }
    engine::registerCoreLoaders(runtime);
    RegisterGameBehaviours();
    RegisterGameScenes(runtime);

    runtime.loadSceneNow("Boot");
    if (!StartUpCode::startUpError.empty()) {
        std::cerr << "pileup: start-up failed: " << StartUpCode::startUpError << "\n";
        app.stop(runtime);
        return 1;
    }
    if (runtime.hasScene("Track")) {
        runtime.loadScene("Track");
    }
    int rc = app.run(runtime);
    engine::Prefs::instance().save();
    if (headless) {
        printReport(runtime, dataDir);
    }
    return rc;
}
