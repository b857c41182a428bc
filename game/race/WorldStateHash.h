// WorldStateHash: one number for where a run stands: every physics body's pose
// and velocity (in the scene's order), the run's score figures and lists, and
// the random generator's position. Two runs with the same hash at the same frame
// are in the same state, bit for bit; a run that went another way differs at
// once, not only in its totals. For the run report and the replay check.
#pragma once

#include <cstdint>

namespace engine {
class Runtime;
}

class WorldStateHash {
public:
    static uint64_t Of(const engine::Runtime& aRuntime);
};
