// Weak, generation-checked handles to objects and components: a handle to
// something destroyed reads as none, never as a dangling pointer.
#pragma once

#include <cstdint>
#include <type_traits>

namespace engine {

class Object;
class Component;

namespace handles {
struct Slot {
    void* ptr = nullptr;
    uint32_t generation = 1;
    bool isObject = false;
};
// Claims a slot for a new object or component.
void acquire(void* ptr, bool isObject, uint32_t& index, uint32_t& generation);
// Frees it: every handle to it reads none from now on.
void release(uint32_t index);
void* resolve(uint32_t index, uint32_t generation, bool isObject);
} // namespace handles

// Handle<T>: T is Object or a Component type.
template <class T> class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* p) {
        if (p) {
            pIndex = p->handleIndex();
            pGeneration = p->handleGeneration();
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Handle(const Handle<U>& other) : Handle(other.get()) {}

    T* get() const {
        if (pGeneration == 0) {
            return nullptr;
        }
        if constexpr (std::is_same_v<T, Object>) {
            return static_cast<Object*>(handles::resolve(pIndex, pGeneration, true));
        } else {
            auto* c = static_cast<Component*>(handles::resolve(pIndex, pGeneration, false));
            if constexpr (std::is_same_v<T, Component>) {
                return c;
            } else {
                return dynamic_cast<T*>(c);
            }
        }
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const Handle& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { pIndex = 0, pGeneration = 0; }

private:
    uint32_t pIndex = 0;
    uint32_t pGeneration = 0;
};

using ObjectHandle = Handle<Object>;

} // namespace engine
