// The live (enabled, on an active object) renderers, lights and cameras, kept
// as they change, so a frame visits what it draws instead of every object of
// the world. Each list runs in creation order, as a walk of the scene would
// meet a loaded scene's objects.
#pragma once

#include "engine/core/Object.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

class Renderer;
class Light;
class Camera;

template <class T> class LiveList {
public:
    void set(T* item, bool live) {
        remove(item);
        if (!live) {
            return;
        }
        const uint64_t order = item->object().creationOrder();
        auto at = std::upper_bound(pItems.begin(), pItems.end(), order,
                                   [](uint64_t o, const Entry& e) { return o < e.order; });
        pItems.insert(at, Entry{order, item});
        pOrders.emplace(item, order);
    }
    // Also called as components die: only what is listed is searched for, by its
    // order, so unloading a big scene stays quick.
    void remove(const T* item) {
        auto known = pOrders.find(item);
        if (known == pOrders.end()) {
            return;
        }
        const uint64_t order = known->second;
        pOrders.erase(known);
        auto it = std::lower_bound(pItems.begin(), pItems.end(), order,
                                   [](const Entry& e, uint64_t o) { return e.order < o; });
        for (; it != pItems.end() && it->order == order; ++it) {
            if (it->item == item) {
                pItems.erase(it);
                return;
            }
        }
    }
    template <class F> void forEach(F&& fn) const {
        for (const Entry& e : pItems) {
            fn(e.item);
        }
    }
    size_t size() const { return pItems.size(); }

private:
    struct Entry {
        uint64_t order;
        T* item;
    };
    std::vector<Entry> pItems;                      // by creation order
    std::unordered_map<const T*, uint64_t> pOrders; // what is listed, with its order
};

LiveList<Renderer>& liveRenderers();
LiveList<Light>& liveLights();
LiveList<Camera>& liveCameras();

} // namespace engine
