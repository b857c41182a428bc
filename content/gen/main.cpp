// pileup-content-gen OUTPUT_DIR: writes every generated asset of the game
// under OUTPUT_DIR (the build tree's asset root). Deterministic: the same
// generator writes the same bytes on every run.
#include "Audio.h"
#include "Content.h"
#include "Output.h"
#include "UiContent.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    // A wrong argument count exits with 2, so a build script can tell it from the 1 of a failed
    // generator.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    try {
        // Made inside the try, so a failure to set up the output is reported like one from a step.
        gen::Output out(argv[1]);
        using Clock = std::chrono::steady_clock;
        auto start = Clock::now();
        // The steps run in this order and share one Output, so the counts and bytes printed at the
        // end cover all of them.
        const std::vector<std::pair<const char*, std::function<void(gen::Output&)>>> steps = {
            {"sounds", gen::generateSounds},       {"music", gen::generateMusic},
            {"textures", gen::generateTextures},   {"materials", gen::generateMaterials},
            {"vehicles", gen::generateVehicles},   {"traffic", gen::generateTraffic},
            {"props", gen::generateProps},         {"pick-ups", gen::generatePickUps},
            {"effects", gen::generateEffects},     {"buildings", gen::generateBuildings},
            {"track", gen::generateTrack},         {"track 2", gen::generateTrack2},
            {"track 3", gen::generateTrack3},      {"track 4", gen::generateTrack4},
            {"track 5", gen::generateTrack5},      {"track 6", gen::generateTrack6},
            {"interface", gen::generateUiSprites},
        };
        for (const auto& [name, step] : steps) {
            auto t0 = Clock::now();
            // An exception here leaves the loop for the catch below: later steps do not run and no
            // summary is printed.
            step(out);
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            std::printf("content: %-10s %8.0f ms\n", name, ms);
        }
        double total = std::chrono::duration<double>(Clock::now() - start).count();
        std::string summary;
        for (const auto& [ext, n] : out.counts()) {
            // Each entry brings its own leading space, which is why the format below has none
            // after "wrote".
            summary += " " + std::to_string(n) + " " + ext;
        }
        // A megabyte here is 1e6 bytes, not 2^20.
        std::printf("content: wrote%s (%.1f MB) in %.2f s\n", summary.c_str(),
                    static_cast<double>(out.bytesWritten()) / 1e6, total);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pileup-content-gen: %s\n", e.what());
        return 1;
    }
}
