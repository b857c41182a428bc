// Components: the parts of an object. Built-in engine components (bodies,
// colliders, renderers, sources) and game behaviours both derive from Component;
// game behaviours derive from Behaviour, which receives the frame callbacks.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

#include <any>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace engine {

class Object;
class Transform;
class Runtime;
class Sequence;
struct Contact;
struct TriggerContact;

// Maps objects and components of a copied template to their copies.
struct ReferenceMap {
    std::unordered_map<const Object*, Object*> objects;
    std::unordered_map<const Component*, Component*> components;
    Object* map(const Object* o) const {
        auto it = objects.find(o);
        return it == objects.end() ? const_cast<Object*>(o) : it->second;
    }
    Component* map(const Component* c) const {
        auto it = components.find(c);
        return it == components.end() ? const_cast<Component*>(c) : it->second;
    }
};

// Defines the copy and type-name hooks every concrete component needs.
#define ENGINE_COMPONENT(Type)                                                                     \
public:                                                                                            \
    static constexpr const char* kTypeName = #Type;                                                \
    const char* typeName() const override {                                                        \
        return kTypeName;                                                                          \
    }                                                                                              \
    std::unique_ptr<::engine::Component> clone() const override {                                  \
        return std::make_unique<Type>(*this);                                                      \
    }                                                                                              \
                                                                                                   \
private:

class Component {
public:
    Component();
    // Copies settings only: the copy belongs to no object until attached.
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    virtual const char* typeName() const = 0;
    virtual std::unique_ptr<Component> clone() const = 0;

    Object& object() const { return *pObject; }
    Transform& transform() const;
    Runtime& runtime() const;

    bool enabled() const { return pEnabled; }
    void setEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and not being destroyed.
    bool isActiveAndEnabled() const;
    bool destroyRequested() const { return pDestroyRequested; }

    uint32_t handleIndex() const { return pHandleIndex; }
    uint32_t handleGeneration() const { return pHandleGeneration; }

    // Engine-side hooks, for built-in components.
    // A second component of a unique kind is refused by add().
    virtual bool isUnique() const { return false; }
    // Called once when attached to its object (before awake).
    virtual void onAttached() {}
    // The effective state (enabled and active in hierarchy, not destroyed) changed.
    virtual void onLiveChanged(bool live) { (void)live; }
    // Re-point references into a copied template at the copies.
    virtual void remapReferences(const ReferenceMap& map) { (void)map; }
    // The object's transform was written by code (not by physics write-back).
    virtual void onTransformWritten() {}

protected:
    bool pEnabled = true;

private:
    friend class Object;
    friend class Runtime;
    friend class Behaviour;
    void pUpdateLive();

    Object* pObject = nullptr;
    uint32_t pHandleIndex = 0;
    uint32_t pHandleGeneration = 0;
    bool pLive = false;
    bool pDestroyRequested = false;
    bool pAwoken = false;
    bool pStarted = false;
    uint64_t pCreationOrder = 0;
};

// A game behaviour: gets the lifecycle and frame callbacks of the frame loop.
class Behaviour : public Component {
public:
    Behaviour() = default;
    Behaviour(const Behaviour& other) : Component(other) {}

    virtual void awake() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void gui() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onContactBegin(const Contact& contact) { (void)contact; }
    virtual void onContactPersist(const Contact& contact) { (void)contact; }
    virtual void onContactEnd(const Contact& contact) { (void)contact; }
    virtual void onTriggerBegin(const TriggerContact& contact) { (void)contact; }
    virtual void onTriggerPersist(const TriggerContact& contact) { (void)contact; }
    virtual void onTriggerEnd(const TriggerContact& contact) { (void)contact; }

    // A stepwise sequence owned by this behaviour; it ends when the behaviour is
    // destroyed or its object deactivated.
    void startSequence(Sequence sequence);
    // Calls fn after `seconds` of game time, unless this behaviour dies first.
    void callAfter(float seconds, std::function<void()> fn);

    // Operations bound by name in scene data (buttons, broadcasts). Returns
    // false when this behaviour has no such operation.
    bool invoke(const std::string& operation, const std::any& argument = {});

    bool started() const;
};

// The component as a T, or null. A final type that names itself (its own
// ENGINE_COMPONENT) is told by its type name, which mostly differs at the first
// letter; a cast walks the class tree, and scene-wide walks do this for every
// component every frame.
template <class T> T* componentAs(Component* c) {
    if constexpr (std::is_final_v<T> &&
                  std::is_same_v<decltype(&T::typeName), const char* (T::*)() const>) {
        const char* type = c->typeName();
        const bool same = type == T::kTypeName ||
                          (type[0] == T::kTypeName[0] && std::strcmp(type, T::kTypeName) == 0);
        return same ? static_cast<T*>(c) : nullptr;
    } else {
        return dynamic_cast<T*>(c);
    }
}

} // namespace engine
