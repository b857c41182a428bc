// The one runtime that owns the world: scene roots, the frame loop, clocks,
// destruction, sequences, scenes, layers, resources and the subsystems.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/core/Sequence.h"
#include "engine/core/Subsystem.h"
#include "engine/core/Time.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Resources;
class Behaviour;
class SceneDescription;

// Progress of a scene load started with loadSceneAsync.
struct SceneLoad {
    float progress = 0; // 0..1
    bool done = false;
};

class Runtime {
public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime of this process (the latest created and not yet destroyed).
    static Runtime& current();
    static bool exists();

    // ---- objects
    Object* createObject(const std::string& name);
    Object* find(const std::string& name) const;
    // Every active object at every depth, pre-order over the roots in creation order.
    std::vector<Object*> allObjects() const;
    size_t rootCount() const { return pRoots.size(); }
    Object* root(size_t i) const { return pRoots[i].get(); }
    // Survives scene loads (applies to the root of obj).
    void keepAcrossScenes(Object* obj);

    // Destroy at the next removal point, or after `delay` seconds of game time.
    void destroy(Object* obj, float delay = 0);
    void destroy(Component* component, float delay = 0);
    // Removes everything requested now (the removal points of the frame).
    void processDestroyed();

    // ---- templates
    // An object tree outside the scene: never gets callbacks, copied by instantiate().
    std::unique_ptr<Object> createTemplateObject(const std::string& name);
    // Deep copy; the copy's root is named name + "(Clone)" and becomes a scene root.
    Object* instantiate(const Object& original);
    Object* instantiate(const Object& original, Vec3 position, const Quat& rotation);
    Object* instantiate(const Object& original, Object* parent);

    // ---- time
    Time& time() { return pTime; }
    const Time& time() const { return pTime; }
    float deltaTime() const { return pTime.deltaTime; }
    float timeScale() const { return pTime.timeScale; }
    void setTimeScale(float scale) { pTime.timeScale = scale; }

    // ---- the frame loop
    // One frame with the given real frame time (seconds). With draw false the
    // picture is left to a later draw(): a frame-rate cap below the logic rate.
    void frame(double realDelta, bool draw = true);
    // Draws the world as it stands, advancing nothing (pictures between logic frames).
    void draw();
    // Frames with a fixed real frame time (headless runs).
    void runFrames(int count, double realDelta = 1.0 / 90.0);
    bool quitRequested() const { return pQuit; }
    // True once after a scene was built: the caller restarts its frame clock.
    bool consumeClockRestart();
    void requestQuit() { pQuit = true; }

    // ---- sequences and delayed calls
    void startSequence(Behaviour* owner, Sequence sequence);
    void callAfter(Behaviour* owner, float seconds, std::function<void()> fn);

    // ---- scenes
    using SceneBuilder = std::function<void(Runtime&)>;
    void registerScene(const std::string& name, SceneBuilder builder);
    bool hasScene(const std::string& name) const;
    // Takes effect at the scene-switch point of the next frame.
    void loadScene(const std::string& name);
    std::shared_ptr<SceneLoad> loadSceneAsync(const std::string& name);
    // Builds the scene now (start-up and tests).
    void loadSceneNow(const std::string& name);
    const std::string& sceneName() const { return pSceneName; }
    // Called with the scene's name after the old scene is gone and before the new
    // one is built (a replay reseeds its generator here).
    void onSceneBuilding(std::function<void(const std::string&)> hook) {
        pSceneHooks.push_back(std::move(hook));
    }
    // Every object created inside the scope gets its awake at the scope's end, in creation order.
    class BuildScope {
    public:
        explicit BuildScope(Runtime& rt);
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        Runtime& pRuntime;
    };

    // ---- layers
    static constexpr int kLayerCount = 32;
    const std::string& layerName(int layer) const;
    void setLayerName(int layer, const std::string& name);
    // -1 when no layer has that name.
    int layerOf(const std::string& name) const;
    uint32_t maskOf(std::initializer_list<const char*> names) const;

    // ---- modules
    template <class T> T* subsystem() const {
        for (const auto& s : pSubsystems) {
            if (auto* t = dynamic_cast<T*>(s.get())) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T, class... Args> T* addSubsystem(Args&&... args) {
        auto p = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = p.get();
        pAddSubsystem(std::move(p));
        return raw;
    }
    Resources& resources() { return *pResources; }

    // Callbacks that raised an error (logged) since start.
    int callbackErrors() const { return pCallbackErrors; }
    // Runs fn inside the guard: an error is logged and the frame goes on.
    void guarded(const char* what, const std::function<void()>& fn);

    // Command-line options the engine knows (--dev and friends).
    bool devMode = false;
    bool headless = true;

private:
    friend class Object;
    friend class Component;
    friend class Behaviour;

    struct Delayed {
        Handle<Object> object;
        Handle<Component> component;
        double at;
    };
    struct RunningSequence {
        Handle<Component> owner;
        std::unique_ptr<Sequence> sequence;
        std::unique_ptr<SequenceState> state;
    };
    struct DelayedCall {
        Handle<Component> owner;
        double at;
        std::function<void()> fn;
    };

    void pAddSubsystem(std::unique_ptr<Subsystem> s);
    void pRegisterComponent(Component* c);
    void pComponentBecameLive(Component* c);
    void pAwake(Component* c);
    void pStartPass();
    void pFixedUpdatePass();
    void pUpdatePass();
    void pLateUpdatePass();
    void pGuiPass();
    void pRunSequences();
    void pRunDelayed();
    void pSwitchScene();
    void pBuildScene(const std::string& name);
    void pDeleteObject(Object* obj);
    void pCollectPending(Object* obj, std::vector<Object*>& out);
    void pEndSequencesOf(Object* obj);
    template <class F> void pForEachBehaviour(F&& fn);

    std::vector<std::unique_ptr<Object>> pRoots;
    std::vector<std::unique_ptr<Subsystem>> pSubsystems;
    std::unique_ptr<Resources> pResources;
    std::vector<Handle<Component>> pBehaviours; // creation order
    std::vector<Handle<Object>> pPendingObjects;
    std::vector<Handle<Component>> pPendingComponents;
    std::vector<Delayed> pDelayedDestroys;
    std::vector<RunningSequence> pSequences;
    std::vector<DelayedCall> pDelayedCalls;
    std::vector<Component*> pDeferredAwake;
    int pBuildDepth = 0;
    std::map<std::string, SceneBuilder> pScenes;
    std::vector<std::function<void(const std::string&)>> pSceneHooks;
    std::string pSceneName;
    std::string pPendingScene;
    std::vector<std::shared_ptr<SceneLoad>> pPendingLoads;
    std::array<std::string, kLayerCount> pLayerNames;
    Time pTime;
    uint64_t pNextCreationOrder = 1;
    int pCallbackErrors = 0;
    bool pQuit = false;
    bool pClockRestart = false;
};

} // namespace engine
