// The process's own use of the machine: CPU time spent and the most memory
// held, for reports and benchmarks. Not a frame clock (that is Time).
#pragma once

namespace engine {

class CpuClock {
public:
    // CPU seconds this process has used so far (every thread).
    static double processSeconds();
    // CPU seconds the calling thread has used so far.
    static double threadSeconds();
    // The largest resident memory this process has held so far, MB; 0 when unknown.
    static double peakMemoryMb();
};

} // namespace engine
