/*
 * Measures a start's file loads against the count an earlier start wrote down, and writes the new
 * count when the first frame is shown.
 */
#include "engine/app/StartupBar.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace engine {

namespace {
constexpr int kMostLoads = 1000000; // a count past this is not one we wrote
}

StartupBar::StartupBar(std::string countFile) : pFile(std::move(countFile)) {
    std::ifstream in(pFile);
    long long n = 0;
    if (in >> n && n > 0 && n <= kMostLoads) {
        pExpected = static_cast<int>(n);
    }
}

float StartupBar::fraction() const {
    // 100 loads against an expected 200 give 0.5; 300 would give 1.5 and are held at 0.95.
    return std::min(kMostBeforeDone, static_cast<float>(pLoads) / static_cast<float>(pExpected));
}

bool StartupBar::due(std::chrono::steady_clock::time_point now) {
    if (now - pLastDrawn < std::chrono::milliseconds(50)) {
        return false;
    }
    pLastDrawn = now;
    return true;
}

void StartupBar::finish() const {
    // A start without loads must not overwrite a useful count, and an unchanged count needs no
    // write.
    if (pLoads <= 0 || pLoads == pExpected) {
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(pFile).parent_path(), ec);
    std::ofstream out(pFile, std::ios::trunc);
    if (!(out << pLoads << '\n')) {
        log::warning("cannot write " + pFile + ": the next start's bar guesses its length");
    }
}

} // namespace engine
