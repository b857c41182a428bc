// The layer numbers physics and the game agree on. Names are set on the
// runtime's layer table by PhysicsWorld; these constants spare string look-ups.
#pragma once

#include <cstdint>

namespace engine::layers {

constexpr int Default = 0;
constexpr int Effects = 1;   // never counts as static ground for skid marks
constexpr int NoRaycast = 2; // left out of the default ray mask
constexpr int Car = 8;
constexpr int CarPart = 9;
constexpr int Traffic = 10;
constexpr int DamagedTraffic = 11;
constexpr int Destructible = 12;
constexpr int Debris = 13;
constexpr int Interface = 14;

constexpr uint32_t bit(int layer) {
    return 1u << layer;
}
constexpr uint32_t kAll = 0xFFFFFFFFu;
// Every layer but NoRaycast.
constexpr uint32_t kDefaultRaycastMask = kAll & ~bit(NoRaycast);

} // namespace engine::layers
