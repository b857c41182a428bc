// The start-up's progress while a window is open, before the first frame:
// every file loaded moves a bar on. How many files a start loads is known only
// afterwards, so each start remembers its count (a line in the data folder's
// "startup-loads.txt") and the next one measures against it; the bar waits
// just short of full until the first frame is shown.
#pragma once

#include <chrono>
#include <string>

namespace engine {

class StartupBar {
public:
    // The count file; a missing or unreadable one means a first start.
    explicit StartupBar(std::string countFile);

    void loaded() { ++pLoads; }
    int loads() const { return pLoads; }
    // How full the bar is: loads against the last start's count, below 1 until done.
    float fraction() const;
    // Whether a new picture of the bar is due (a few a second: drawing is not free).
    bool due(std::chrono::steady_clock::time_point now);
    // The first frame was shown: remembers this start's count for the next one.
    void finish() const;

    static constexpr int kFirstStartGuess = 200;
    static constexpr float kMostBeforeDone = 0.95f;

private:
    std::string pFile;
    int pExpected = kFirstStartGuess;
    int pLoads = 0;
    std::chrono::steady_clock::time_point pLastDrawn{};
};

} // namespace engine
