/*
 * Reads CPU time and peak memory through POSIX calls, with 0 as the answer when a call fails.
 */
#include "engine/core/CpuClock.h"

#include <sys/resource.h>
#include <time.h>

namespace engine {

namespace {
double pSeconds(clockid_t aClock) {
    timespec ts{};
    if (clock_gettime(aClock, &ts) != 0) {
        return 0;
    }
    // 2 s and 500000000 ns join into 2.5.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
} // namespace

double CpuClock::processSeconds() {
    return pSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

double CpuClock::threadSeconds() {
    return pSeconds(CLOCK_THREAD_CPUTIME_ID);
}

double CpuClock::peakMemoryMb() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        return 0;
    }
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

} // namespace engine
