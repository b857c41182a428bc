/*
 * Keeps a world of object trees and drives it through frames, in which subsystems and behaviour
 * callbacks take turns in a fixed order. Behaviours are held as handles in creation order, and the
 * passes walk them by index up to a count taken beforehand, because a callback may add more.
 * Removal has two steps: destroy marks and queues, and processDestroyed frees at set points
 * between the passes. A BuildScope holds back awakes until a scene or a copied tree is complete,
 * and start follows in the next start pass. Callback errors are caught, logged and counted, so one
 * failing behaviour does not stop the frame.
 */
#include "engine/core/Runtime.h"

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Registry.h"
#include "engine/core/Resources.h"

#include <algorithm>
#include <stdexcept>

namespace engine {
namespace {
// Set by the constructor and cleared by the destructor only while it still points at that runtime.
// After the newer of two is destroyed it is null; it does not go back to the older one.
Runtime* gCurrent = nullptr;
} // namespace

// Throws when no runtime exists, so code that may run before start-up or after shutdown has to ask
// exists() first.
Runtime& Runtime::current() {
    if (!gCurrent) {
        throw std::runtime_error("no engine runtime exists");
    }
    return *gCurrent;
}

bool Runtime::exists() {
    return gCurrent != nullptr;
}

Runtime::Runtime() : pResources(std::make_unique<Resources>()) {
    gCurrent = this;
    const char* names[] = {"Default", "Effects", "NoRaycast"};
    for (int i = 0; i < 3; ++i) {
        pLayerNames[i] = names[i];
    }
    const char* game[] = {"Car",          "CarPart", "Traffic",  "DamagedTraffic",
                          "Destructible", "Debris",  "Interface"};
    // The game's layers start at 8: "Car" is 8 and "Interface" is 14. Layers 3 to 7 and 15 to 31
    // keep empty names.
    for (int i = 0; i < 7; ++i) {
        pLayerNames[8 + i] = game[i];
    }
}

Runtime::~Runtime() {
    // Behaviours see their scene go away; then everything is freed.
    pSequences.clear();
    pDelayedCalls.clear();
    for (auto& r : pRoots) {
        r->visit([&](Object& o) {
            for (size_t i = 0; i < o.componentCount(); ++i) {
                // Only a behaviour that got its awake is told of its end; one still waiting in a
                // build scope is freed without onDestroy.
                if (auto* b = dynamic_cast<Behaviour*>(o.component(i)); b && b->pAwoken) {
                    guarded("onDestroy", [&] { b->onDestroy(); });
                }
            }
            return true;
        });
    }
    // Objects are freed before the subsystems, so a component's destructor runs while the
    // subsystems still exist.
    pRoots.clear();
    pSubsystems.clear();
    // A runtime created later may have taken the place; it must stay current.
    if (gCurrent == this) {
        gCurrent = nullptr;
    }
}

// Turns whatever fn throws into a log line and one more in pCallbackErrors. pStartPass compares
// that counter before and after a start to learn whether it failed, so every catch branch has to
// raise it.
void Runtime::guarded(const char* what, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        ++pCallbackErrors;
        log::error(std::string(e.what()) + " (in " + what + ")");
    } catch (...) {
        ++pCallbackErrors;
        log::error(std::string("unknown error (in ") + what + ")");
    }
}

// ---- objects

Object* Runtime::createObject(const std::string& name) {
    auto obj = std::unique_ptr<Object>(new Object(*this, name));
    // Objects and components draw from the same counter, which makes their creation orders
    // comparable with one another.
    obj->pCreationOrder = pNextCreationOrder++;
    Object* raw = obj.get();
    pRoots.push_back(std::move(obj));
    raw->pRefreshActive(true);
    return raw;
}

// The caller owns the result. It is not put in pRoots, so find, allObjects and scene unloading do
// not meet it, and destroy refuses it.
std::unique_ptr<Object> Runtime::createTemplateObject(const std::string& name) {
    auto obj = std::unique_ptr<Object>(new Object(*this, name));
    obj->pIsTemplate = true;
    obj->pCreationOrder = pNextCreationOrder++;
    return obj;
}

Object* Runtime::find(const std::string& name) const {
    for (const auto& r : pRoots) {
        Object* found = nullptr;
        r->visit(
            [&](Object& o) {
                // An object marked for destruction stays in its tree until the next removal point,
                // so it has to be skipped here. The !found test keeps the first match even if the
                // visit calls again.
                if (!found && !o.pDestroyRequested && o.name() == name) {
                    found = &o;
                }
                return !found;
            },
            false);
        if (found) {
            return found;
        }
    }
    return nullptr;
}

// The pointers are plain ones: they hold only until the objects are freed, so do not keep the list
// across a removal point.
std::vector<Object*> Runtime::allObjects() const {
    std::vector<Object*> out;
    for (const auto& r : pRoots) {
        r->visit(
            [&](Object& o) {
                if (!o.pDestroyRequested) {
                    out.push_back(&o);
                }
                return true;
            },
            false);
    }
    return out;
}

void Runtime::keepAcrossScenes(Object* obj) {
    if (obj) {
        // The flag goes on whatever is the root now, because loadSceneNow looks at roots only.
        // Moving obj under another root later does not carry it along.
        obj->root()->pKeepAcrossScenes = true;
    }
}

// ---- components

void Runtime::pRegisterComponent(Component* c) {
    c->pCreationOrder = pNextCreationOrder++;
    // Only behaviours enter pBehaviours, which is what lets the passes use static_cast on its
    // entries.
    if (dynamic_cast<Behaviour*>(c)) {
        pBehaviours.push_back(Handle<Component>(c));
    }
}

void Runtime::pComponentBecameLive(Component* c) {
    c->pUpdateLive();
}

Runtime::BuildScope::BuildScope(Runtime& rt) : pRuntime(rt) {
    ++pRuntime.pBuildDepth;
}

// Only the outermost scope wakes anything. An instantiate inside a scene builder takes the depth
// from 1 to 2 and back to 1, so its components wait for the scene's own scope to reach 0.
Runtime::BuildScope::~BuildScope() {
    if (--pRuntime.pBuildDepth > 0) {
        return;
    }
    // Wake what was built, in creation order (pre-order for a built tree).
    std::vector<Handle<Component>> list;
    // The pointers become handles before the first one is woken, so a component freed by an
    // earlier one's wake-up reads as null and is skipped.
    list.reserve(pRuntime.pDeferredAwake.size());
    for (Component* c : pRuntime.pDeferredAwake) {
        list.emplace_back(c);
    }
    // Emptied before waking, so that components deferred by a scope opened during the wake-ups
    // collect in a fresh list.
    pRuntime.pDeferredAwake.clear();
    std::stable_sort(list.begin(), list.end(),
                     [](const Handle<Component>& a, const Handle<Component>& b) {
                         const Component* ca = a.get();
                         const Component* cb = b.get();
                         // Dead handles sort behind all live ones and equal to each other, which
                         // keeps the ordering consistent as the sort requires.
                         if (!ca || !cb) {
                             return ca != nullptr && cb == nullptr;
                         }
                         return ca->pCreationOrder < cb->pCreationOrder;
                     });
    for (auto& h : list) {
        if (Component* c = h.get()) {
            c->pUpdateLive();
        }
    }
}

// ---- destruction

void Runtime::destroy(Object* obj, float delay) {
    // A repeated request is ignored, also for a child of an object already being destroyed, since
    // the whole tree carries the mark.
    if (!obj || obj->pDestroyRequested) {
        return;
    }
    if (obj->pIsTemplate) {
        log::error("Templates cannot be destroyed: " + obj->name());
        return;
    }
    if (delay > 0) {
        // Held by handle, so an object freed earlier by other means is simply passed over. At time
        // 10 with a delay of 2.5 it falls due in the first frame whose time reaches 12.5.
        pDelayedDestroys.push_back({Handle<Object>(obj), {}, pTime.time + delay});
        return;
    }
    // The whole tree is marked before any component is updated in the second visit, so whatever
    // that update reaches sees every object of the tree as doomed.
    obj->visit([&](Object& o) {
        o.pDestroyRequested = true;
        return true;
    });
    // Sequences of the tree end at the request, not at the later removal.
    pEndSequencesOf(obj);
    obj->visit([&](Object& o) {
        for (size_t i = 0; i < o.pComponents.size(); ++i) {
            o.pComponents[i]->pUpdateLive();
        }
        return true;
    });
    // Only the top of the tree is queued; its children are freed along with it.
    pPendingObjects.emplace_back(obj);
}

void Runtime::destroy(Component* c, float delay) {
    if (!c || c->pDestroyRequested) {
        return;
    }
    if (delay > 0) {
        pDelayedDestroys.push_back({{}, Handle<Component>(c), pTime.time + delay});
        return;
    }
    c->pDestroyRequested = true;
    c->pUpdateLive();
    pPendingComponents.emplace_back(c);
}

// Calls onDestroy throughout the tree while it is still whole, so a callback can reach its
// parents, children and sibling components. Only then is the tree detached and freed.
void Runtime::pDeleteObject(Object* obj) {
    obj->visit([&](Object& o) {
        for (size_t i = 0; i < o.pComponents.size(); ++i) {
            if (auto* b = dynamic_cast<Behaviour*>(o.pComponents[i].get()); b && b->pAwoken) {
                guarded("onDestroy", [&] { b->onDestroy(); });
            }
        }
        return true;
    });
    std::unique_ptr<Object> owned = obj->pDetachFromParent();
    owned.reset();
}

void Runtime::processDestroyed() {
    // Removal can request more removals (onDestroy); repeat until quiet.
    for (int round = 0; round < 8 && (!pPendingObjects.empty() || !pPendingComponents.empty());
         ++round) {
        // The queue is moved out first, so requests made by onDestroy land in a new queue for the
        // next round. After eight rounds the rest waits for the next call, which bounds callbacks
        // that keep destroying new things.
        auto components = std::move(pPendingComponents);
        pPendingComponents.clear();
        for (auto& h : components) {
            Component* c = h.get();
            if (!c) {
                continue;
            }
            if (auto* b = dynamic_cast<Behaviour*>(c); b && b->pAwoken) {
                guarded("onDestroy", [&] { b->onDestroy(); });
            }
            Object& o = c->object();
            // Searched for after onDestroy has run, because the callback may have changed the
            // object's component list.
            auto it = std::find_if(o.pComponents.begin(), o.pComponents.end(),
                                   [c](const auto& p) { return p.get() == c; });
            if (it != o.pComponents.end()) {
                o.pComponents.erase(it);
            }
        }
        auto objects = std::move(pPendingObjects);
        pPendingObjects.clear();
        for (auto& h : objects) {
            if (Object* o = h.get()) {
                pDeleteObject(o);
            }
        }
    }
    // Dead handles are harmless to the passes, so they are swept only once the list has grown past
    // 256. The sweep shifts entries, so this function must not run inside a pass that is walking
    // pBehaviours by index.
    if (pBehaviours.size() > 256) {
        std::erase_if(pBehaviours, [](const Handle<Component>& h) { return !h; });
    }
}

// ---- templates

namespace {
void copyTree(Runtime& rt, const Object& src, Object& dst, ReferenceMap& map,
              std::vector<std::pair<const Component*, Component*>>& comps);
} // namespace

Object* Runtime::instantiate(const Object& original) {
    Vec3 p = original.transform().localPosition();
    Quat r = original.transform().localRotation();
    return instantiate(original, p, r);
}

// Copies in two phases: first the whole tree, noting which copy belongs to which original, then
// the references. The BuildScope keeps the copies from waking until it closes on return, when the
// references already point into the copy.
Object* Runtime::instantiate(const Object& original, Vec3 position, const Quat& rotation) {
    BuildScope scope(*this);
    ReferenceMap map;
    std::vector<std::pair<const Component*, Component*>> comps;
    auto rootOwned = std::unique_ptr<Object>(new Object(*this, original.name() + "(Clone)"));
    Object* root = rootOwned.get();
    root->pCreationOrder = pNextCreationOrder++;
    root->pActiveSelf = original.pActiveSelf;
    root->pLayer = original.pLayer;
    root->pTransform.pLocalScale = original.transform().localScale();
    root->pTransform.pLocalPosition = position;
    root->pTransform.pLocalRotation = rotation;
    // The local values were written straight to the fields, so the cached world transform has to
    // be marked stale by hand.
    root->pTransform.pMarkWorldDirty();
    pRoots.push_back(std::move(rootOwned));
    map.objects[&original] = root;
    copyTree(*this, original, *root, map, comps);
    // Runs only after the full copy, because a component may refer to an object or component that
    // comes later in the tree.
    for (auto& [from, to] : comps) {
        to->remapReferences(map);
        Registry::instance().remap(*to, map);
    }
    root->pRefreshActive(true);
    return root;
}

// The copy is first made as a scene root and then moved. Unless an outer BuildScope is open, its
// awakes have already run by the time it gets its parent.
Object* Runtime::instantiate(const Object& original, Object* parent) {
    Object* o = instantiate(original);
    if (parent) {
        // The local pose is saved and set again after setParent, so the original's local position
        // and rotation count relative to the new parent.
        Vec3 lp = o->transform().localPosition();
        Quat lr = o->transform().localRotation();
        o->setParent(parent, false);
        o->transform().setLocalPosition(lp);
        o->transform().setLocalRotation(lr);
    }
    return o;
}

namespace {
// Copies an object's components first, then each child with its subtree. Creation numbers are
// handed out along the way, so the later wake-up runs parents before children.
void copyTree(Runtime& rt, const Object& src, Object& dst, ReferenceMap& map,
              std::vector<std::pair<const Component*, Component*>>& comps) {
    for (size_t i = 0; i < src.componentCount(); ++i) {
        const Component* c = src.component(i);
        // A component about to be removed is not copied and gets no entry in the map.
        if (c->destroyRequested()) {
            continue;
        }
        std::unique_ptr<Component> copy = c->clone();
        Component* raw = copy.get();
        map.components[c] = raw;
        comps.emplace_back(c, raw);
        dst.addComponent(std::move(copy));
    }
    for (size_t i = 0; i < src.childCount(); ++i) {
        const Object* sc = src.child(i);
        // Made with createTemplateObject because createObject would add the child to pRoots as a
        // root of its own.
        auto childOwned = rt.createTemplateObject(sc->name());
        Object* child = dst.adoptChild(std::move(childOwned));
        child->setName(sc->name());
        child->setLayer(sc->layer());
        child->setActive(sc->activeSelf());
        child->transform().setLocalPosition(sc->transform().localPosition());
        child->transform().setLocalRotation(sc->transform().localRotation());
        child->transform().setLocalScale(sc->transform().localScale());
        map.objects[sc] = child;
        copyTree(rt, *sc, *child, map, comps);
    }
}
} // namespace

// ---- sequences and delayed calls

void Runtime::startSequence(Behaviour* owner, Sequence sequence) {
    // The sequence runs up to its first wait inside this call. One that finishes there never
    // enters pSequences; its exception, if it has one, is logged under the owner's type name.
    if (!owner || sequence.done()) {
        return;
    }
    if (!owner->isActiveAndEnabled()) {
        log::warning(std::string("A sequence cannot start on the inactive ") + owner->typeName());
        return;
    }
    RunningSequence rs;
    rs.owner = Handle<Component>(owner);
    // State and sequence live on the heap, so the promise's pointer to the state stays valid when
    // pSequences grows and moves its entries.
    rs.state = std::make_unique<SequenceState>();
    rs.sequence = std::make_unique<Sequence>(std::move(sequence));
    rs.sequence->handle().promise().state = rs.state.get();
    rs.state->current = rs.sequence->handle();
    rs.state->wait.frame = pTime.frameCount;
    // Runs at once up to its first wait.
    rs.state->current.resume();
    if (rs.sequence->done()) {
        if (auto ex = rs.sequence->handle().promise().exception) {
            guarded(owner->typeName(), [&] { std::rethrow_exception(ex); });
        }
        return;
    }
    pSequences.push_back(std::move(rs));
}

// Only lets go of the owners. The entries stay until pRunSequences erases them after its loop,
// because this can be called from a sequence that is running right now.
void Runtime::pEndSequencesOf(Object* obj) {
    for (auto& s : pSequences) {
        Component* c = s.owner.get();
        if (c && (&c->object() == obj || c->object().isChildOf(obj))) {
            s.owner.reset();
        }
    }
}

void Runtime::pRunSequences() {
    // Sequences started during the loop lie beyond count; they already ran to their first wait and
    // are next looked at in the following frame.
    size_t count = pSequences.size();
    for (size_t i = 0; i < count; ++i) {
        RunningSequence& s = pSequences[i];
        Component* owner = s.owner.get();
        // An owner that is inactive or disabled at this point ends its sequence for good; enabling
        // it again does not resume it.
        if (!owner || !owner->isActiveAndEnabled() || !s.sequence || s.sequence->done()) {
            s.owner.reset();
            continue;
        }
        SequenceWait& w = s.state->wait;
        bool ready = false;
        switch (w.kind) {
        case SequenceWait::Kind::None:
        case SequenceWait::Kind::NextFrame:
            // A wait stamped in frame 10 is ready from frame 11 on.
            ready = pTime.frameCount > w.frame;
            break;
        case SequenceWait::Kind::Game:
            // Game waits also hold while the frame's time scale is 0, even if their time has been
            // reached; real-time waits go on during such a pause.
            ready = pTime.frameTimeScale > 0 && pTime.time >= w.until;
            break;
        case SequenceWait::Kind::Real:
            ready = pTime.realTime >= w.until;
            break;
        case SequenceWait::Kind::Until:
            // A missing predicate counts as ready. One that throws leaves ready false, so it is
            // asked, and logged, again in the next frame.
            guarded(owner->typeName(), [&] { ready = !w.predicate || w.predicate(); });
            break;
        }
        if (!ready) {
            continue;
        }
        // Cleared before the resume, since the coroutine writes its next wait into the same state.
        w = SequenceWait{};
        w.frame = pTime.frameCount;
        std::coroutine_handle<> h = s.state->current;
        h.resume();
        // pSequences may have grown during the resume; re-take the reference.
        RunningSequence& after = pSequences[i];
        if (after.sequence->done()) {
            if (auto ex = after.sequence->handle().promise().exception) {
                guarded(owner->typeName(), [&] { std::rethrow_exception(ex); });
            }
            after.owner.reset();
        }
    }
    std::erase_if(pSequences, [](const RunningSequence& s) { return !s.owner; });
}

// Counts in game time. Unlike a sequence, the call still runs when the owner is disabled; only an
// owner that no longer exists cancels it.
void Runtime::callAfter(Behaviour* owner, float seconds, std::function<void()> fn) {
    if (!owner) {
        return;
    }
    pDelayedCalls.push_back({Handle<Component>(owner), pTime.time + seconds, std::move(fn)});
}

void Runtime::pRunDelayed() {
    size_t count = pDelayedCalls.size();
    for (size_t i = 0; i < count; ++i) {
        if (!pDelayedCalls[i].owner || pDelayedCalls[i].at > pTime.time) {
            continue;
        }
        // Moved out before it runs, because the function may call callAfter and so make
        // pDelayedCalls reallocate.
        auto fn = std::move(pDelayedCalls[i].fn);
        const char* what = pDelayedCalls[i].owner->typeName();
        // An empty owner marks the entry as used, so the erase below drops it together with those
        // whose owner has died.
        pDelayedCalls[i].owner.reset();
        guarded(what, fn);
    }
    std::erase_if(pDelayedCalls, [](const DelayedCall& d) { return !d.owner; });

    // Due entries are copied out and erased before destroy is called, so a delayed destroy
    // requested meanwhile cannot disturb the loop.
    std::vector<Delayed> due;
    for (auto& d : pDelayedDestroys) {
        if (d.at <= pTime.time) {
            due.push_back(d);
        }
    }
    std::erase_if(pDelayedDestroys, [&](const Delayed& d) { return d.at <= pTime.time; });
    for (auto& d : due) {
        if (Object* o = d.object.get()) {
            destroy(o);
        }
        if (Component* c = d.component.get()) {
            destroy(c);
        }
    }
}

// ---- passes

template <class F> void Runtime::pForEachBehaviour(F&& fn) {
    // A behaviour added during the pass is left for a later one, and one without its start yet is
    // skipped.
    size_t count = pBehaviours.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = pBehaviours[i].get();
        if (!c || !c->pLive || !c->pStarted) {
            continue;
        }
        fn(static_cast<Behaviour*>(c));
    }
}

void Runtime::pStartPass() {
    size_t count = pBehaviours.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = pBehaviours[i].get();
        if (!c || !c->pLive || c->pStarted) {
            continue;
        }
        // Set before the call, so a start that throws is not tried again in the next pass.
        c->pStarted = true;
        auto* b = static_cast<Behaviour*>(c);
        const int failedBefore = pCallbackErrors;
        guarded(b->typeName(), [&] { b->start(); });
        // Any guarded error during start counts, not just one thrown by start itself: a sequence
        // it starts that fails before its first wait also switches the behaviour off.
        if (pCallbackErrors != failedBefore) {
            // Half set up: its updates would run on what start never made.
            log::error(std::string(b->typeName()) + " on " + b->object().name() +
                       " failed to start and is switched off");
            b->setEnabled(false);
        }
    }
}

// Here and in the passes below each behaviour has its own guard, so an error in one does not keep
// the rest from their turn.
void Runtime::pFixedUpdatePass() {
    pForEachBehaviour([&](Behaviour* b) { guarded(b->typeName(), [&] { b->fixedUpdate(); }); });
}

void Runtime::pUpdatePass() {
    pForEachBehaviour([&](Behaviour* b) { guarded(b->typeName(), [&] { b->update(); }); });
}

void Runtime::pLateUpdatePass() {
    pForEachBehaviour([&](Behaviour* b) { guarded(b->typeName(), [&] { b->lateUpdate(); }); });
}

void Runtime::pGuiPass() {
    pForEachBehaviour([&](Behaviour* b) { guarded(b->typeName(), [&] { b->gui(); }); });
}

// ---- scenes

void Runtime::registerScene(const std::string& name, SceneBuilder builder) {
    pScenes[name] = std::move(builder);
}

bool Runtime::hasScene(const std::string& name) const {
    return pScenes.count(name) != 0;
}

// Only the last name asked for before the switch is loaded. An empty string means that nothing is
// pending.
void Runtime::loadScene(const std::string& name) {
    pPendingScene = name;
}

// Despite the name, the scene is built in one go inside a later frame: progress jumps from 0 to 1
// and done is set together with it. If several loads are waiting, they all complete at that
// switch.
std::shared_ptr<SceneLoad> Runtime::loadSceneAsync(const std::string& name) {
    auto load = std::make_shared<SceneLoad>();
    pPendingScene = name;
    pPendingLoads.push_back(load);
    return load;
}

void Runtime::pSwitchScene() {
    if (pPendingScene.empty()) {
        return;
    }
    std::string name = std::move(pPendingScene);
    // Cleared before the build, so a builder may itself call loadScene for the next frame.
    pPendingScene.clear();
    loadSceneNow(name);
    for (auto& l : pPendingLoads) {
        l->progress = 1;
        l->done = true;
    }
    pPendingLoads.clear();
}

// An unknown name is logged and leaves the present scene untouched. Otherwise the order is unload,
// subsystems, hooks, build, awakes, start.
void Runtime::loadSceneNow(const std::string& name) {
    auto builder = pScenes.find(name);
    if (builder == pScenes.end()) {
        log::error("Scene " + name + " does not exist");
        return;
    }
    // Unload: everything not kept goes, with its sequences and delayed calls.
    std::vector<Object*> doomed;
    // Collected before anything is destroyed, so that callbacks which add or remove roots do not
    // upset the walk.
    for (auto& r : pRoots) {
        if (!r->pKeepAcrossScenes) {
            doomed.push_back(r.get());
        }
    }
    for (Object* o : doomed) {
        destroy(o);
    }
    processDestroyed();
    // Objects created while unloading are thrown away with the scene.
    for (int round = 0; round < 4; ++round) {
        doomed.clear();
        for (auto& r : pRoots) {
            if (!r->pKeepAcrossScenes) {
                doomed.push_back(r.get());
            }
        }
        if (doomed.empty()) {
            break;
        }
        for (Object* o : doomed) {
            destroy(o);
        }
        processDestroyed();
    }
    pDelayedDestroys.clear();
    std::vector<Subsystem*> subs;
    for (auto& s : pSubsystems) {
        subs.push_back(s.get());
    }
    for (Subsystem* s : subs) {
        s->sceneChanging();
    }
    // Set before the hooks and the builder, so both read the new name from sceneName().
    pSceneName = name;
    for (auto& hook : pSceneHooks) {
        guarded("scene hook", [&] { hook(name); });
    }
    {
        // The inner block closes this scope before pStartPass, so every awake comes after the
        // whole scene is built and before the first start.
        BuildScope scope(*this);
        guarded(("scene " + name).c_str(), [&] { builder->second(*this); });
    }
    // Tells the caller's clock to restart, so the time spent building is not taken as the length
    // of the next frame.
    pClockRestart = true;
    pStartPass();
}

bool Runtime::consumeClockRestart() {
    bool r = pClockRestart;
    pClockRestart = false;
    return r;
}

// ---- layers

const std::string& Runtime::layerName(int layer) const {
    // Gives an invalid index something lasting to refer to, since the function returns a
    // reference.
    static const std::string none;
    if (layer < 0 || layer >= kLayerCount) {
        return none;
    }
    return pLayerNames[layer];
}

void Runtime::setLayerName(int layer, const std::string& name) {
    if (layer >= 0 && layer < kLayerCount) {
        pLayerNames[layer] = name;
    }
}

int Runtime::layerOf(const std::string& name) const {
    for (int i = 0; i < kLayerCount; ++i) {
        // Without the empty test, "" would match the first unnamed layer instead of giving -1. If
        // two layers share a name, the lower one wins.
        if (!name.empty() && pLayerNames[i] == name) {
            return i;
        }
    }
    return -1;
}

// Names that no layer has are left out silently. With the default names, "Car" and "Traffic" are
// bits 8 and 10, which gives 256 + 1024 = 1280.
uint32_t Runtime::maskOf(std::initializer_list<const char*> names) const {
    uint32_t mask = 0;
    for (const char* n : names) {
        int l = layerOf(n);
        if (l >= 0) {
            mask |= 1u << l;
        }
    }
    return mask;
}

// ---- subsystems

void Runtime::pAddSubsystem(std::unique_ptr<Subsystem> s) {
    pSubsystems.push_back(std::move(s));
    // Being stable, the sort keeps subsystems of equal order in the sequence they were added.
    std::stable_sort(pSubsystems.begin(), pSubsystems.end(),
                     [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

// ---- the frame

void Runtime::frame(double realDelta, bool draw) {
    // The subsystem list is taken once, so one added during the frame joins in the next.
    std::vector<Subsystem*> subs;
    subs.reserve(pSubsystems.size());
    for (auto& s : pSubsystems) {
        subs.push_back(s.get());
    }
    // 1. input
    for (Subsystem* s : subs) {
        s->beginFrame();
    }
    // 2. clock: the frame time and step count are fixed now for the whole frame
    double real = std::clamp(realDelta, 0.0, static_cast<double>(Time::kMaxFrameTime));
    // Copied once, so a setTimeScale during the frame only takes effect in the next. A real time
    // of 0.02 s at scale 0.5 gives a delta of 0.01 s.
    pTime.frameTimeScale = pTime.timeScale;
    double delta = real * pTime.frameTimeScale;
    pTime.realDeltaTime = static_cast<float>(real);
    pTime.deltaTime = static_cast<float>(delta);
    pTime.frameDeltaTime = pTime.deltaTime;
    pTime.realTime += real;
    pTime.frameCount += 1;
    // Worked out beforehand, because the physics steps below overwrite pTime.time with their own
    // times.
    double frameEndTime = pTime.time + delta;
    // 3. a pending scene load
    pSwitchScene();
    // 4. start
    pStartPass();
    // 5. physics steps
    // The steps this frame are known before the first: physics needs the count.
    pTime.fixedAccumulator += delta;
    int steps = 0;
    // The small tolerance lets a sum that rounding left just short of a full step still count as
    // one. An accumulator worth 2.4 steps gives 2 steps and keeps 0.4 for the next frame.
    for (double left = pTime.fixedAccumulator; left >= Time::kFixedStep - 1e-9;
         left -= Time::kFixedStep) {
        ++steps;
    }
    for (Subsystem* s : subs) {
        s->beforePhysicsSteps(steps);
    }
    double stepStart = pTime.time;
    for (int step = 0; step < steps; ++step) {
        pTime.inFixedStep = true;
        pTime.deltaTime = Time::kFixedStep;
        stepStart += Time::kFixedStep;
        pTime.time = stepStart;
        pFixedUpdatePass();
        for (Subsystem* s : subs) {
            s->physicsStep(Time::kFixedStep);
        }
        // Removal and start run within each step, so the next one neither simulates what was
        // destroyed nor misses the fixedUpdate of what was created.
        processDestroyed();
        pTime.fixedAccumulator -= Time::kFixedStep;
        pStartPass();
    }
    // The tolerance above can leave a tiny negative remainder, which would give afterPhysicsSteps
    // a fraction below 0.
    if (pTime.fixedAccumulator < 0) {
        pTime.fixedAccumulator = 0;
    }
    pTime.inFixedStep = false;
    pTime.deltaTime = pTime.frameDeltaTime;
    pTime.time = frameEndTime;
    for (Subsystem* s : subs) {
        // Passes the remainder as a fraction of a step, 0.4 in the example above.
        s->afterPhysicsSteps(static_cast<float>(pTime.fixedAccumulator / Time::kFixedStep));
    }
    // 6. UI input
    for (Subsystem* s : subs) {
        s->dispatchUi();
    }
    // 7. updates, sequences, delayed calls
    pStartPass();
    pUpdatePass();
    pRunSequences();
    pRunDelayed();
    processDestroyed();
    // 8. animation
    for (Subsystem* s : subs) {
        s->animate(pTime.deltaTime);
    }
    // 9. after-frame
    pStartPass();
    // Runs after the animation, so lateUpdate sees the poses of this frame.
    pLateUpdatePass();
    processDestroyed();
    // 10. render, the immediate-mode pass, audio
    if (draw) {
        for (Subsystem* s : subs) {
            s->render();
        }
    }
    // Runs even when draw is false; only render and overlay are left out then.
    pGuiPass();
    if (draw) {
        for (Subsystem* s : subs) {
            s->overlay();
        }
    }
    for (Subsystem* s : subs) {
        s->endFrame();
    }
    // The preference store is written at the end of any frame in which it changed.
    Prefs& prefs = Prefs::instance();
    // Without a path there is nowhere to write, so changes stay in memory.
    if (prefs.dirty() && !prefs.path().empty()) {
        prefs.save();
    }
}

// Runs neither the gui pass nor any clock, so it can be called several times between two frames.
void Runtime::draw() {
    std::vector<Subsystem*> subs;
    subs.reserve(pSubsystems.size());
    for (auto& s : pSubsystems) {
        subs.push_back(s.get());
    }
    for (Subsystem* s : subs) {
        s->render();
    }
    for (Subsystem* s : subs) {
        s->overlay();
    }
}

void Runtime::runFrames(int count, double realDelta) {
    // The quit flag is looked at between frames, so the frame in which it was requested still runs
    // to its end.
    for (int i = 0; i < count && !pQuit; ++i) {
        frame(realDelta);
    }
}

} // namespace engine
