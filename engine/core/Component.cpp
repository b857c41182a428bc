/*
 * Turns changes of a component's enabled flag, its object's activity and pending destruction into
 * lifecycle callbacks. pUpdateLive() compares the state it works out with the cached pLive and
 * calls the hooks only when the two differ. Each component also holds a handle slot from
 * construction to destruction.
 */
#include "engine/core/Component.h"

#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"

namespace engine {

Component::Component() {
    handles::acquire(this, false, pHandleIndex, pHandleGeneration);
}

// Only the enabled flag is carried over. The copy claims a handle of its own and starts unattached
// and not awoken, whatever state the source is in.
Component::Component(const Component& other) : pEnabled(other.pEnabled) {
    handles::acquire(this, false, pHandleIndex, pHandleGeneration);
}

Component::~Component() {
    if (pHandleIndex == 0) {
        return;
    }
    handles::release(pHandleIndex);
}

Transform& Component::transform() const {
    return pObject->transform();
}

Runtime& Component::runtime() const {
    return pObject->runtime();
}

void Component::setEnabled(bool enabled) {
    if (pEnabled == enabled) {
        return;
    }
    pEnabled = enabled;
    if (pObject && !pObject->isTemplate()) {
        pUpdateLive();
    }
}

bool Component::isActiveAndEnabled() const {
    return pLive;
}

void Component::pUpdateLive() {
    if (!pObject || pObject->isTemplate()) {
        return;
    }
    Runtime& rt = pObject->runtime();
    if (rt.pBuildDepth > 0 && !pAwoken) {
        // Built with its scene or template: woken when the whole tree exists.
        rt.pDeferredAwake.push_back(this);
        return;
    }
    auto* behaviour = dynamic_cast<Behaviour*>(this);
    if (!pAwoken && pObject->activeInHierarchy() && !pDestroyRequested) {
        // Set before the callback, so a nested pUpdateLive() from inside awake() cannot wake it
        // twice. A disabled component is woken too, since pEnabled is not tested here.
        pAwoken = true;
        if (behaviour) {
            rt.guarded("awake", [&] { behaviour->awake(); });
        }
    }
    // Worked out after awake(), which may itself have disabled the component or asked for
    // destruction.
    bool live = pAwoken && pEnabled && pObject->activeInHierarchy() && !pDestroyRequested &&
                !pObject->destroyRequested();
    if (live == pLive) {
        return;
    }
    // Stored before the hooks run, so they already see the new state through isActiveAndEnabled().
    pLive = live;
    onLiveChanged(live);
    if (behaviour) {
        if (live) {
            rt.guarded("onEnable", [&] { behaviour->onEnable(); });
        } else {
            rt.guarded("onDisable", [&] { behaviour->onDisable(); });
        }
    }
}

void Behaviour::startSequence(Sequence sequence) {
    runtime().startSequence(this, std::move(sequence));
}

void Behaviour::callAfter(float seconds, std::function<void()> fn) {
    runtime().callAfter(this, seconds, std::move(fn));
}

bool Behaviour::invoke(const std::string& operation, const std::any& argument) {
    bool found = false;
    runtime().guarded(operation.c_str(),
                      [&] { found = Registry::instance().invoke(*this, operation, argument); });
    return found;
}

bool Behaviour::started() const {
    return Component::pStarted;
}

} // namespace engine
