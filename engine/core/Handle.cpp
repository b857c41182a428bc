/*
 * Keeps one process-wide table of slots that handles point into by index and generation. acquire()
 * reuses a freed slot before growing the table, and resolve() returns the pointer only while
 * generation and kind both match.
 */
#include "engine/core/Handle.h"

#include <vector>

namespace engine::handles {
namespace {
struct Table {
    std::vector<Slot> slots{Slot{}}; // slot 0 is never used
    std::vector<uint32_t> freeList;
};
Table& table() {
    static Table t;
    return t;
}
} // namespace

void acquire(void* ptr, bool isObject, uint32_t& index, uint32_t& generation) {
    Table& t = table();
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
    }
    Slot& s = t.slots[index];
    s.ptr = ptr;
    s.isObject = isObject;
    generation = s.generation;
}

void release(uint32_t index) {
    Table& t = table();
    if (index == 0 || index >= t.slots.size()) {
        return;
    }
    Slot& s = t.slots[index];
    s.ptr = nullptr;
    // Slot 5 released at generation 1 moves to 2, so old handles (5, 1) stop matching. Zero is
    // skipped because Handle uses it for none.
    if (++s.generation == 0) {
        s.generation = 1;
    }
    t.freeList.push_back(index);
}

void* resolve(uint32_t index, uint32_t generation, bool isObject) {
    Table& t = table();
    if (index >= t.slots.size()) {
        return nullptr;
    }
    const Slot& s = t.slots[index];
    if (s.generation != generation || s.isObject != isObject) {
        return nullptr;
    }
    return s.ptr;
}

} // namespace engine::handles
