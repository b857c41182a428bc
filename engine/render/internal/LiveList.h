// The live (enabled, on an active object) renderers, lights and cameras, kept
// as they change, so a frame visits what it draws instead of every object of
// the world. Each list runs in creation order, as a walk of the scene would
// meet a loaded scene's objects.
#pragma once

#include "engine/core/Object.h"

#include <algorithm>
#include <cstdint>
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
    }
    void remove(const T* item) {
        auto it = std::find_if(pItems.begin(), pItems.end(),
                               [item](const Entry& e) { return e.item == item; });
        if (it != pItems.end()) {
            pItems.erase(it);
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
    std::vector<Entry> pItems;
};

LiveList<Renderer>& liveRenderers();
LiveList<Light>& liveLights();
LiveList<Camera>& liveCameras();

} // namespace engine
