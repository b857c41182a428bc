// Scene objects: a name, an active flag, a layer, a transform in a hierarchy,
// and components. Objects are owned by their parent (roots by the scene or by
// a template); code holds Handle<Object> to keep a reference across frames.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

#include <any>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Object;
class Runtime;

// Position, rotation and scale relative to the parent.
class Transform {
public:
    explicit Transform(Object& owner) : pOwner(owner) {}

    Vec3 localPosition() const { return pLocalPosition; }
    Quat localRotation() const { return pLocalRotation; }
    Vec3 localScale() const { return pLocalScale; }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(const Quat& q);
    void setLocalScale(Vec3 s);
    Vec3 localEulerAngles() const { return engine::eulerAngles(pLocalRotation); }
    void setLocalEulerAngles(Vec3 e) { setLocalRotation(euler(e)); }

    Vec3 position() const;
    Quat rotation() const;
    // World scale along the local axes (ignores skew).
    Vec3 lossyScale() const;
    void setPosition(Vec3 p);
    void setRotation(const Quat& q);
    void setPositionAndRotation(Vec3 p, const Quat& q);
    Vec3 eulerAngles() const { return engine::eulerAngles(rotation()); }
    void setEulerAngles(Vec3 e) { setRotation(euler(e)); }

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    Mat4 localToWorld() const;
    Mat4 worldToLocal() const;
    Vec3 transformPoint(Vec3 p) const;
    Vec3 inverseTransformPoint(Vec3 p) const;
    // Rotation only: scale is ignored.
    Vec3 transformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 inverseTransformDirection(Vec3 d) const { return inverse(rotation()) * d; }
    // Rotation and scale.
    Vec3 transformVector(Vec3 v) const;

    // Turns about a local axis: R <- R * angleAxis.
    void rotateLocal(Vec3 axis, float degrees);
    // Turns about a world axis: R <- angleAxis * R.
    void rotateWorld(Vec3 axis, float degrees);
    void translate(Vec3 worldDelta) { setPosition(position() + worldDelta); }
    void lookAt(Vec3 target, Vec3 worldUp = Vec3(0, 1, 0));

    // Physics writes poses back without counting as a move by code.
    void setWorldPoseFromPhysics(Vec3 p, const Quat& q);
    // A pose for one picture between logic frames, put back after drawing: not a move.
    void setDrawnLocalPose(Vec3 p, const Quat& q) {
        pLocalPosition = p;
        pLocalRotation = q;
        pMarkWorldDirty();
    }
    // Counts every write by code (physics compares it to teleport bodies).
    uint64_t writeCount() const { return pWriteCount; }

private:
    friend class Runtime;
    friend class Object;
    void pChanged();
    // This transform and every one below it must work out their world matrix again.
    void pMarkWorldDirty();

    Object& pOwner;
    Vec3 pLocalPosition{0};
    Quat pLocalRotation{1, 0, 0, 0};
    Vec3 pLocalScale{1};
    uint64_t pWriteCount = 0;
    // localToWorld() kept until this transform or one above it changes: most of
    // a city stands still, and every frame asks for every renderer's matrix.
    mutable Mat4 pWorld{1};
    mutable bool pWorldDirty = true;
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    // New active root object of the current scene.
    static Object* create(const std::string& name);
    // First active object with exactly that name, or null.
    static Object* find(const std::string& name);

    const std::string& name() const { return pName; }
    void setName(const std::string& name) { pName = name; }
    int layer() const { return pLayer; }
    void setLayer(int layer);
    bool activeSelf() const { return pActiveSelf; }
    bool activeInHierarchy() const { return pActiveInHierarchy; }
    void setActive(bool active);
    bool isTemplate() const { return pIsTemplate; }
    bool destroyRequested() const { return pDestroyRequested; }
    bool keptAcrossScenes() const { return pKeepAcrossScenes; }

    Transform& transform() { return pTransform; }
    const Transform& transform() const { return pTransform; }

    Object* parent() const { return pParent; }
    size_t childCount() const { return pChildren.size(); }
    Object* child(size_t i) const { return pChildren[i].get(); }
    // Becomes the last child of `parent` (null: a root of the current scene).
    void setParent(Object* parent, bool keepWorldPose = true);
    void detachChildren();
    // Takes ownership of a parentless object (a new template object) as the last child.
    Object* adoptChild(std::unique_ptr<Object> child);
    // Direct child by name, inactive ones included.
    Object* findChild(const std::string& name) const;
    // "a/b/c": each step a direct child.
    Object* findPath(const std::string& path) const;
    // Self and descendants, pre-order, by exact name.
    Object* findInDescendants(const std::string& name, bool includeInactive = true);
    bool isChildOf(const Object* ancestor) const;
    Object* root();

    template <class T, class... Args> T* add(Args&&... args) {
        return static_cast<T*>(addComponent(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    // Attaches a component; null when it is unique and one is there already.
    Component* addComponent(std::unique_ptr<Component> component);

    template <class T> T* get() const {
        for (const auto& c : pComponents) {
            if (auto* t = componentAs<T>(c.get()); t && !c->destroyRequested()) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T> std::vector<T*> getAll() const {
        std::vector<T*> out;
        for (const auto& c : pComponents) {
            if (auto* t = componentAs<T>(c.get()); t && !c->destroyRequested()) {
                out.push_back(t);
            }
        }
        return out;
    }
    template <class T> T* getInChildren(bool includeInactive = false) {
        T* found = nullptr;
        visit(
            [&](Object& o) {
                if (!found) {
                    found = o.get<T>();
                }
                return !found;
            },
            includeInactive);
        return found;
    }
    // Self and descendants in pre-order.
    template <class T> std::vector<T*> getInSelfAndDescendants(bool includeInactive = false) {
        std::vector<T*> out;
        visit(
            [&](Object& o) {
                for (T* t : o.getAll<T>()) {
                    out.push_back(t);
                }
                return true;
            },
            includeInactive);
        return out;
    }
    size_t componentCount() const { return pComponents.size(); }
    Component* component(size_t i) const { return pComponents[i].get(); }

    // Removes a component at the next removal point.
    void remove(Component* component, float delay = 0);

    // Calls `operation` on every behaviour of this object and its active descendants.
    void broadcast(const std::string& operation, const std::any& argument = {});

    // Pre-order walk; fn returns false to stop descending into that object's subtree.
    template <class F> void visit(F&& fn, bool includeInactive = true) {
        if (!includeInactive && !pActiveInHierarchy && !pIsTemplate) {
            return;
        }
        if (!fn(*this)) {
            return;
        }
        for (size_t i = 0; i < pChildren.size(); ++i) {
            pChildren[i]->visit(fn, includeInactive);
        }
    }

    uint32_t handleIndex() const { return pHandleIndex; }
    uint32_t handleGeneration() const { return pHandleGeneration; }
    Handle<Object> handle() { return Handle<Object>(this); }
    Runtime& runtime() const { return *pRuntime; }

    // Bounds of the renderer, if any: a world box around the mesh's corners.
    // Filled in by the renderer's module; core has no renderer.
    uint64_t creationOrder() const { return pCreationOrder; }

private:
    friend class Runtime;
    friend class Transform;
    friend class Component;
    Object(Runtime& runtime, const std::string& name);

    void pRefreshActive(bool parentActive);
    void pMarkWorldChanged();
    std::unique_ptr<Object> pDetachFromParent();

    Runtime* pRuntime;
    std::string pName;
    int pLayer = 0;
    bool pActiveSelf = true;
    bool pActiveInHierarchy = false;
    bool pIsTemplate = false;
    bool pDestroyRequested = false;
    bool pKeepAcrossScenes = false;
    Transform pTransform;
    Object* pParent = nullptr;
    std::vector<std::unique_ptr<Object>> pChildren;
    std::vector<std::unique_ptr<Component>> pComponents;
    uint32_t pHandleIndex = 0;
    uint32_t pHandleGeneration = 0;
    uint64_t pCreationOrder = 0;
};

} // namespace engine
