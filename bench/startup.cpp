// Start-up: from the program's start to the first frame of Track 1 (the
// autopilot loads the track in the first frame), headless and offscreen,
// against reading every asset byte once (warm file cache, least of 5). Each
// start runs the game 5 times as its own process and keeps the quickest; the
// game writes the time in its log ("start-up: first frame shown after N ms").
// Last lines: "ratio_headless R" and "ratio_offscreen R" (start ÷ reading).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ReadEveryAssetMs(const fs::path& aRoot, size_t& aBytes) {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(aRoot)) {
        if (e.is_regular_file()) {
            files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    double best = std::numeric_limits<double>::max();
    std::vector<char> buf;
    for (int run = 0; run < 5; ++run) {
        aBytes = 0;
        Clock::time_point t0 = Clock::now();
        for (const fs::path& f : files) {
            std::ifstream in(f, std::ios::binary);
            buf.resize(fs::file_size(f));
            in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
            aBytes += static_cast<size_t>(in.gcount());
        }
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return best;
}

// The quickest of 5 starts in this mode, in ms from the game's own log.
double StartMs(const std::string& aMode) {
    const std::string dir = PILEUP_BUILD_DIR "/bench/startup_run";
    fs::create_directories(dir);
    const std::string log = dir + "/" + aMode + ".log";
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < 5; ++run) {
        std::string cmd = std::string(PILEUP_BUILD_DIR) + "/pileup --" + aMode +
                          " --autopilot --seed 1 --frames 1 --audio none --data-dir " + dir +
                          " --log " + log + " > /dev/null 2>&1";
        fs::remove(log);
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "startup: the game did not run: %s\n", cmd.c_str());
            return -1;
        }
        std::ifstream in(log);
        std::string line;
        const std::string key = "start-up: first frame shown after ";
        while (std::getline(in, line)) {
            size_t at = line.find(key);
            if (at != std::string::npos) {
                best = std::min(best, std::atof(line.c_str() + at + key.size()));
            }
        }
    }
    return best == std::numeric_limits<double>::max() ? -1 : best;
}

} // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    size_t bytes = 0;
    double read = ReadEveryAssetMs(PILEUP_BUILD_DIR "/assets", bytes);
    double headless = StartMs("headless");
    double offscreen = StartMs("offscreen");
    std::printf("reading every asset byte: %.1f MB in %.1f ms\n", bytes / 1e6, read);
    std::printf("first track frame: headless %.1f ms, offscreen %.1f ms\n", headless, offscreen);
    if (headless < 0 || offscreen < 0 || read <= 0) {
        return 1;
    }
    std::printf("ratio_headless %.2f\n", headless / read);
    std::printf("ratio_offscreen %.2f\n", offscreen / read);
    return 0;
}
