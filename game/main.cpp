// pileup: the game. Windowed when there is a display; headless with
// --headless (fixed frame time, deterministic for a seed).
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
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

struct Options {
    bool headless = false;
    bool autopilot = false;
    bool dev = false;
    int frames = 270;
    uint64_t seed = 0;
    bool seedGiven = false;
    std::string dataDir;
    std::string assets;
    std::string logFile;
};

void usage() {
    std::cerr << "usage: pileup [--headless] [--autopilot] [--frames N] [--seed N] [--data-dir DIR]\n"
                 "              [--assets DIR] [--log FILE] [--dev]\n";
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autopilot") {
            o.autopilot = true;
        } else if (a == "--dev") {
            o.dev = true;
        } else if (a == "--frames" && value(v)) {
            o.frames = std::stoi(v);
        } else if (a == "--seed" && value(v)) {
            o.seed = std::stoull(v);
            o.seedGiven = true;
        } else if (a == "--data-dir" && value(o.dataDir)) {
        } else if (a == "--assets" && value(o.assets)) {
        } else if (a == "--log" && value(o.logFile)) {
        } else {
            return false;
        }
    }
    return true;
}

std::string exeDirectory() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
        return ".";
    }
    buf[n] = 0;
    return std::filesystem::path(buf).parent_path().string();
}

} // namespace

int main(int argc, char** argv) {
    Options opt;
    try {
        if (!parse(argc, argv, opt)) {
            usage();
            return 2;
        }
    } catch (const std::exception&) {
        usage();
        return 2;
    }
    if (!opt.logFile.empty()) {
        engine::log::setFile(opt.logFile);
    }
    std::string dataDir = engine::Prefs::defaultDirectory(opt.dataDir);
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (opt.logFile.empty()) {
        engine::log::setFile(dataDir + "/pileup.log");
    }
    engine::Prefs::instance().open(dataDir + "/prefs.json");
    engine::Random::global().setSeed(
        opt.seedGiven ? opt.seed
                      : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));

    engine::Runtime runtime;
    runtime.devMode = opt.dev;
    runtime.headless = true;
    runtime.resources().addRoot(opt.assets.empty() ? exeDirectory() + "/assets" : opt.assets);
    engine::registerCoreLoaders(runtime);
    RegisterGameBehaviours();
    RegisterGameScenes(runtime);

    runtime.loadSceneNow("Boot");
    if (!StartUpCode::startUpError.empty()) {
        std::cerr << "pileup: start-up failed: " << StartUpCode::startUpError << "\n";
        return 1;
    }
    if (runtime.hasScene("Track")) {
        runtime.loadScene("Track");
    }
    runtime.runFrames(opt.frames, 1.0 / 90.0);
    engine::Prefs::instance().save();

    std::cout << "{\n  \"scene\": \"" << runtime.sceneName() << "\",\n"
              << "  \"frames\": " << runtime.time().frameCount << ",\n"
              << "  \"gameTime\": " << runtime.time().time << ",\n"
              << "  \"seed\": " << engine::Random::global().seed() << ",\n"
              << "  \"playerCar\": \"" << Data::playerCar << "\",\n"
              << "  \"coins\": " << Data::coins << ",\n"
              << "  \"vehicleRecords\": " << Data::vehicles.size() << ",\n"
              << "  \"errors\": " << engine::log::errorCount() << ",\n"
              << "  \"saveDirectory\": \"" << dataDir << "\"\n}\n";
    return engine::log::errorCount() == 0 ? 0 : 1;
}
