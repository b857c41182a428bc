/*
 * Folds the state of a run into one running 64-bit value by feeding it through a small hasher.
 * Of() visits the objects in the runtime's order and then adds the score data and the random
 * state. The result depends on the order of the add() calls as much as on the values, so moving,
 * adding or removing one changes every hash.
 */
#include "game/race/WorldStateHash.h"

#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/physics/RigidBody.h"
#include "game/core/Data.h"
#include "game/progression/ScoreEntry.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// FNV-1a over the bytes, 64 bits.
class Hasher {
public:
    void bytes(const void* aData, size_t aSize) {
        const auto* p = static_cast<const unsigned char*>(aData);
        for (size_t i = 0; i < aSize; ++i) {
            pHash = (pHash ^ p[i]) * 0x100000001B3ull;
        }
    }
    // Takes the raw bytes, so it suits only plain values without padding or pointers. The
    // overloads below win for the types they name.
    template <class T> void add(const T& aValue) { bytes(&aValue, sizeof aValue); }
    // -0 and 0 are the same state; every other float by its bits.
    void add(float aValue) {
        if (aValue == 0.0f) {
            aValue = 0.0f;
        }
        uint32_t bits = 0;
        std::memcpy(&bits, &aValue, sizeof bits);
        bytes(&bits, sizeof bits);
    }
    void add(engine::Vec3 v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    void add(const engine::Quat& q) {
        add(q.w);
        add(q.x);
        add(q.y);
        add(q.z);
    }
    void add(const std::string& s) {
        // The length goes in first to keep neighbours apart: "ab" then "c" would otherwise give
        // the same bytes as "a" then "bc".
        add(static_cast<uint64_t>(s.size()));
        bytes(s.data(), s.size());
    }
    void add(const std::vector<ScoreEntry>& aList) {
        add(static_cast<uint64_t>(aList.size()));
        for (const ScoreEntry& e : aList) {
            add(e.item);
            add(e.score);
        }
    }
    uint64_t value() const { return pHash; }

private:
    uint64_t pHash = 0xCBF29CE484222325ull;
};

} // namespace

uint64_t WorldStateHash::Of(const engine::Runtime& aRuntime) {
    Hasher h;
    uint64_t bodies = 0;
    for (engine::Object* o : aRuntime.allObjects()) {
        const auto* body = o->get<engine::RigidBody>();
        // Objects without a body add nothing, so scenery does not affect the hash.
        if (body == nullptr) {
            continue;
        }
        ++bodies;
        h.add(o->transform().position());
        h.add(o->transform().rotation());
        h.add(body->velocity());
        h.add(body->angularVelocity());
    }
    h.add(bodies);
    h.add(Data::trafficScore);
    h.add(Data::destructiblesScore);
    h.add(Data::buildingsScore);
    h.add(Data::cashScore);
    h.add(Data::extraScore);
    h.add(Data::scoreMultiplier);
    h.add(Data::totalScore);
    h.add(Data::destroyedTrafficList);
    h.add(Data::destroyedDestructiblesList);
    h.add(Data::destroyedBuildingsList);
    h.add(Data::obtainedCashList);
    h.add(Data::obtainedExtrasList);
    h.add(engine::Random::global().state());
    return h.value();
}
