/*
 * Holds the object tree and its poses. An object owns its children and components and the Runtime
 * owns the roots, so reparenting moves a unique_ptr from one list to another. Transforms store
 * local values and cache the world matrix behind a dirty flag: a write marks the subtree dirty,
 * and localToWorld rebuilds on demand. The active state is cached too, in pActiveInHierarchy, and
 * pushed down by pRefreshActive.
 */
#include "engine/core/Object.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"

#include <algorithm>

namespace engine {

// ---- Transform

void Transform::pChanged() {
    ++pWriteCount;
    pOwner.pMarkWorldChanged();
}

void Transform::setLocalPosition(Vec3 p) {
    pLocalPosition = p;
    pChanged();
}

void Transform::setLocalRotation(const Quat& q) {
    // Normalised so that repeated products do not drift away from unit length.
    pLocalRotation = glm::normalize(q);
    pChanged();
}

void Transform::setLocalScale(Vec3 s) {
    pLocalScale = s;
    pChanged();
}

// The silent counterpart of pMarkWorldChanged: no component is told. The early return relies on
// localToWorld cleaning the ancestors before the transform itself.
void Transform::pMarkWorldDirty() {
    // A dirty transform has only dirty ones below it.
    if (pWorldDirty) {
        return;
    }
    pWorldDirty = true;
    for (auto& ch : pOwner.pChildren) {
        ch->pTransform.pMarkWorldDirty();
    }
}

// Although const, it writes the cached pWorld, so the first call after a change does the work and
// later ones return the copy. A child at x = 1 under a root at x = 10 with scale 2 lands at 12.
Mat4 Transform::localToWorld() const {
    if (pWorldDirty) {
        Mat4 local = trs(pLocalPosition, pLocalRotation, pLocalScale);
        if (Object* p = pOwner.parent()) {
            pWorld = p->transform().localToWorld() * local;
        } else {
            pWorld = local;
        }
        pWorldDirty = false;
    }
    return pWorld;
}

// Inverted anew on each call. A zero scale anywhere up the chain leaves a matrix without an
// inverse.
Mat4 Transform::worldToLocal() const {
    return glm::inverse(localToWorld());
}

// The parent's matrix is enough, since an object's own rotation and scale do not move its origin.
Vec3 Transform::position() const {
    if (Object* p = pOwner.parent()) {
        return p->transform().transformPoint(pLocalPosition);
    }
    return pLocalPosition;
}

Quat Transform::rotation() const {
    if (Object* p = pOwner.parent()) {
        return p->transform().rotation() * pLocalRotation;
    }
    return pLocalRotation;
}

// Multiplies axis by axis and ignores rotation, so it is only approximate for a rotated child
// under an unevenly scaled parent.
Vec3 Transform::lossyScale() const {
    if (Object* p = pOwner.parent()) {
        return p->transform().lossyScale() * pLocalScale;
    }
    return pLocalScale;
}

void Transform::setPosition(Vec3 p) {
    if (Object* parent = pOwner.parent()) {
        pLocalPosition = parent->transform().inverseTransformPoint(p);
    } else {
        pLocalPosition = p;
    }
    pChanged();
}

void Transform::setRotation(const Quat& q) {
    if (Object* parent = pOwner.parent()) {
        // Solves parent * local = q for local, so that rotation() gives q back.
        pLocalRotation = glm::normalize(inverse(parent->transform().rotation()) * q);
    } else {
        pLocalRotation = glm::normalize(q);
    }
    pChanged();
}

// Writes both parts before a single pChanged, so components are told once and see the finished
// pose.
void Transform::setPositionAndRotation(Vec3 p, const Quat& q) {
    if (Object* parent = pOwner.parent()) {
        pLocalPosition = parent->transform().inverseTransformPoint(p);
        pLocalRotation = glm::normalize(inverse(parent->transform().rotation()) * q);
    } else {
        pLocalPosition = p;
        pLocalRotation = glm::normalize(q);
    }
    pChanged();
}

// Same arithmetic as setPositionAndRotation, but it ends in pMarkWorldDirty: pWriteCount stays as
// it is and onTransformWritten is not called.
void Transform::setWorldPoseFromPhysics(Vec3 p, const Quat& q) {
    if (Object* parent = pOwner.parent()) {
        pLocalPosition = parent->transform().inverseTransformPoint(p);
        pLocalRotation = glm::normalize(inverse(parent->transform().rotation()) * q);
    } else {
        pLocalPosition = p;
        pLocalRotation = glm::normalize(q);
    }
    pMarkWorldDirty();
}

Vec3 Transform::transformPoint(Vec3 p) const {
    return Vec3(localToWorld() * Vec4(p, 1.0f));
}

Vec3 Transform::inverseTransformPoint(Vec3 p) const {
    return Vec3(worldToLocal() * Vec4(p, 1.0f));
}

Vec3 Transform::transformVector(Vec3 v) const {
    // w = 0 drops the translation; rotation and scale still apply.
    return Vec3(localToWorld() * Vec4(v, 0.0f));
}

void Transform::rotateLocal(Vec3 axis, float degrees) {
    // Multiplying on the right turns about the object's own axis; rotateWorld multiplies on the
    // left for a world axis.
    setLocalRotation(pLocalRotation * angleAxis(degrees, axis));
}

void Transform::rotateWorld(Vec3 axis, float degrees) {
    setRotation(angleAxis(degrees, axis) * rotation());
}

void Transform::lookAt(Vec3 target, Vec3 worldUp) {
    Vec3 d = target - position();
    if (sqrLength(d) == 0) {
        return;
    }
    setRotation(lookRotation(d, worldUp));
}

// ---- Object

Object::Object(Runtime& runtime, const std::string& name)
    : pRuntime(&runtime), pName(name), pTransform(*this) {
    handles::acquire(this, true, pHandleIndex, pHandleGeneration);
}

Object::~Object() {
    // Children first, then our own components.
    pChildren.clear();
    pComponents.clear();
    handles::release(pHandleIndex);
}

Object* Object::create(const std::string& name) {
    return Runtime::current().createObject(name);
}

Object* Object::find(const std::string& name) {
    return Runtime::current().find(name);
}

void Object::setLayer(int layer) {
    if (layer < 0 || layer >= Runtime::kLayerCount) {
        log::warning("Layer " + std::to_string(layer) + " is out of range for " + pName);
        return;
    }
    pLayer = layer;
}

void Object::setActive(bool active) {
    if (pActiveSelf == active) {
        return;
    }
    pActiveSelf = active;
    if (pIsTemplate) {
        return;
    }
    bool parentActive = pParent ? pParent->pActiveInHierarchy : true;
    pRefreshActive(parentActive);
}

// A child keeps its own pActiveSelf while a parent is off, and so comes back with the parent if it
// was on before.
void Object::pRefreshActive(bool parentActive) {
    bool now = parentActive && pActiveSelf && !pIsTemplate;
    bool changed = now != pActiveInHierarchy;
    pActiveInHierarchy = now;
    if (changed) {
        if (!now) {
            pRuntime->pEndSequencesOf(this);
        }
        // An index stays valid if a callback appends a component, where an iterator would not.
        for (size_t i = 0; i < pComponents.size(); ++i) {
            pComponents[i]->pUpdateLive();
        }
    }
    // Children are visited even without a change here, since each compares with its own cached
    // state.
    for (size_t i = 0; i < pChildren.size(); ++i) {
        pChildren[i]->pRefreshActive(now);
    }
}

// Unlike pMarkWorldDirty it does not stop at a dirty transform, because components further down
// must hear of this write too.
void Object::pMarkWorldChanged() {
    pTransform.pWorldDirty = true;
    for (auto& c : pComponents) {
        c->onTransformWritten();
    }
    for (auto& ch : pChildren) {
        ch->pMarkWorldChanged();
    }
}

// Hands ownership to the caller, so dropping the result destroys the object. Returns null, with
// nothing changed, if the list does not hold it.
std::unique_ptr<Object> Object::pDetachFromParent() {
    std::vector<std::unique_ptr<Object>>& list = pParent ? pParent->pChildren : pRuntime->pRoots;
    auto it =
        std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
    if (it == list.end()) {
        return nullptr;
    }
    // Moved out first, because erasing a filled entry would destroy this object.
    std::unique_ptr<Object> self = std::move(*it);
    list.erase(it);
    pParent = nullptr;
    pTransform.pMarkWorldDirty();
    return self;
}

void Object::setParent(Object* parent, bool keepWorldPose) {
    // A loop would cut the subtree off from the roots and make walks up pParent endless.
    if (parent == this || (parent && parent->isChildOf(this))) {
        log::error("Cannot parent " + pName + " under itself or its own descendant");
        return;
    }
    if (parent == pParent && parent) {
        // Already there: moves to the end of the children, as a new child would.
    }
    // Read before detaching, while the old parent still counts.
    Vec3 worldPos = pTransform.position();
    Quat worldRot = pTransform.rotation();
    Vec3 worldScale = pTransform.lossyScale();
    std::unique_ptr<Object> self = pDetachFromParent();
    if (!self) {
        return;
    }
    if (parent) {
        pParent = parent;
        parent->pChildren.push_back(std::move(self));
    } else {
        pRuntime->pRoots.push_back(std::move(self));
    }
    if (keepWorldPose) {
        Vec3 parentScale = parent ? parent->transform().lossyScale() : Vec3(1);
        // pParent is already the new parent, so the setter converts into its space.
        pTransform.setPositionAndRotation(worldPos, worldRot);
        Vec3 s = worldScale;
        for (int i = 0; i < 3; ++i) {
            // World scale 6 under a parent scale of 2 becomes local 3. A zero parent axis cannot
            // be divided by and takes the world value.
            s[i] = parentScale[i] != 0 ? worldScale[i] / parentScale[i] : worldScale[i];
        }
        pTransform.setLocalScale(s);
    } else {
        // Writing the same value back keeps the local pose but runs pChanged, because the world
        // pose may have moved.
        pTransform.setLocalPosition(pTransform.localPosition());
    }
    if (!pIsTemplate) {
        pRefreshActive(pParent ? pParent->pActiveInHierarchy : true);
    }
}

void Object::detachChildren() {
    // Each setParent takes the front child out of the list, so the loop ends and the children keep
    // their order.
    while (!pChildren.empty()) {
        pChildren.front()->setParent(nullptr, true);
    }
}

Object* Object::findChild(const std::string& name) const {
    for (const auto& c : pChildren) {
        if (c->pName == name) {
            return c.get();
        }
    }
    return nullptr;
}

// Empty parts are skipped, so Arm//Hand equals Arm/Hand and an empty path gives this object. A
// missing part makes cur null and ends the walk.
Object* Object::findPath(const std::string& path) const {
    const Object* cur = this;
    size_t start = 0;
    while (cur && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) {
            cur = cur->findChild(part);
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return const_cast<Object*>(cur);
}

Object* Object::findInDescendants(const std::string& name, bool includeInactive) {
    Object* found = nullptr;
    visit(
        [&](Object& o) {
            if (!found && o.pName == name) {
                found = &o;
            }
            return !found;
        },
        includeInactive);
    return found;
}

// An object is not a child of itself, and a null ancestor gives false.
bool Object::isChildOf(const Object* ancestor) const {
    for (const Object* p = pParent; p; p = p->pParent) {
        if (p == ancestor) {
            return true;
        }
    }
    return false;
}

Object* Object::root() {
    Object* o = this;
    while (o->pParent) {
        o = o->pParent;
    }
    return o;
}

// Takes ownership even when it refuses: a second component of a unique type is destroyed and the
// caller gets null.
Component* Object::addComponent(std::unique_ptr<Component> component) {
    if (!component) {
        return nullptr;
    }
    if (component->isUnique()) {
        const std::string type = component->typeName();
        for (const auto& c : pComponents) {
            // A component already due for destruction does not block a new one of its type.
            if (!c->destroyRequested() && type == c->typeName()) {
                return nullptr;
            }
        }
    }
    Component* raw = component.get();
    raw->pObject = this;
    pComponents.push_back(std::move(component));
    // pObject is set and the component stored by now, so registration and onAttached find it in
    // place. Going live comes last, and not for templates.
    pRuntime->pRegisterComponent(raw);
    raw->onAttached();
    if (!pIsTemplate) {
        pRuntime->pComponentBecameLive(raw);
    }
    return raw;
}

void Object::remove(Component* component, float delay) {
    pRuntime->destroy(component, delay);
}

void Object::broadcast(const std::string& operation, const std::any& argument) {
    visit(
        [&](Object& o) {
            // size() is read on each pass, so components appended by an operation are reached too.
            for (size_t i = 0; i < o.pComponents.size(); ++i) {
                if (auto* b = dynamic_cast<Behaviour*>(o.pComponents[i].get())) {
                    if (!b->destroyRequested()) {
                        b->invoke(operation, argument);
                    }
                }
            }
            return true;
        },
        false);
}

} // namespace engine

namespace engine {

// For an object that no other list owns; setParent moves one that is already in the tree. The
// local pose is kept, so the world pose follows the new parent, and onTransformWritten is not
// called.
Object* Object::adoptChild(std::unique_ptr<Object> child) {
    if (!child) {
        return nullptr;
    }
    Object* raw = child.get();
    raw->pParent = this;
    raw->pTransform.pMarkWorldDirty();
    // Set before the refresh, which reads it.
    raw->pIsTemplate = pIsTemplate;
    pChildren.push_back(std::move(child));
    if (!pIsTemplate) {
        raw->pRefreshActive(pActiveInHierarchy);
    }
    return raw;
}

} // namespace engine
