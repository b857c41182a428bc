/*
 * Drives a Runtime by hand, frame by frame, and checks which callbacks components get and in what
 * order, when handles turn to none, and how templates, sequences and scenes behave. Probe appends
 * "tag.callback" to the shared gCalls list, so a test clears the list, takes a step and then
 * compares or counts the entries. Stepper does the same for coroutines through a list the test
 * owns. Errors thrown by components must end up in the log, where a Capture finds them, while the
 * frame goes on.
 */
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"
#include "engine/core/Sequence.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;

namespace {
// Shared by the tests and not reset between them, so a test that judges its content clears it
// first.
std::vector<std::string> gCalls;

class Probe : public Behaviour {
    ENGINE_COMPONENT(Probe)
public:
    // Read at the moment of each callback. A tag set after add() comes too late for awake and
    // enable on an active object, which are then recorded as "p.awake" and "p.enable".
    std::string tag = "p";
    bool throwInUpdate = false;
    bool throwInStart = false;
    // Registered by name below; the template test relies on a copy having this handle pointed at
    // the copied object.
    Handle<Object> target;
    int received = 0;
    void awake() override { gCalls.push_back(tag + ".awake"); }
    void start() override {
        // Recorded before the throw, so a start that fails still leaves its entry.
        gCalls.push_back(tag + ".start");
        if (throwInStart) {
            throw std::runtime_error("no wheels on " + tag);
        }
    }
    void onEnable() override { gCalls.push_back(tag + ".enable"); }
    void onDisable() override { gCalls.push_back(tag + ".disable"); }
    void onDestroy() override { gCalls.push_back(tag + ".destroy"); }
    void fixedUpdate() override { gCalls.push_back(tag + ".fixed"); }
    void update() override {
        gCalls.push_back(tag + ".update");
        if (throwInUpdate) {
            throw std::runtime_error("boom from " + tag);
        }
    }
    void lateUpdate() override { gCalls.push_back(tag + ".late"); }
    // Adds up its arguments, so a test can tell from the sum how many broadcasts arrived.
    void Hit(int n) { received += n; }
};

// The constructor of the global gRegistered does the work, so no test has to register Probe
// itself. The strings given here are the names by which broadcast() and copying find the members.
struct Registered {
    Registered() {
        Registry::instance()
            .add<Probe>("Probe")
            .field("tag", &Probe::tag)
            .field("target", &Probe::target)
            .operation("Hit", &Probe::Hit);
    }
} gRegistered;

// Lookups by type: final types are told by their name, the rest by a cast.
class Sparrow final : public Component {
    ENGINE_COMPONENT(Sparrow)
};
class Swallow final : public Component { // same first letter as Sparrow
    ENGINE_COMPONENT(Swallow)
};
class Bird : public Component {
    ENGINE_COMPONENT(Bird)
};
// Has no ENGINE_COMPONENT of its own and so carries the name of Bird. A lookup that trusted the
// name alone could not tell the two apart.
class Heron final : public Bird {}; // final, but named after its parent

// Compares whole entries, tag included, so "a.update" and "b.update" are counted apart.
size_t countOf(const std::string& s) {
    return std::count(gCalls.begin(), gCalls.end(), s);
}
} // namespace

TEST(Lifecycle, AwakeAtAddStartBeforeFirstUpdateFrameOrder) {
    Runtime rt;
    gCalls.clear();
    Object* o = rt.createObject("O");
    auto* p = o->add<Probe>();
    // The object is active, so add() itself runs awake and enable; start waits for the first
    // frame.
    ASSERT_EQ(gCalls, (std::vector<std::string>{"p.awake", "p.enable"}));
    gCalls.clear();
    rt.frame(0.02);
    // One physics step (0.02 s), then update, then late update.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"p.start", "p.fixed", "p.update", "p.late"}));
    gCalls.clear();
    p->setEnabled(false);
    rt.frame(0.02);
    // One entry after a further full frame: a behaviour that is switched off gets no fixed step,
    // update or late update.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"p.disable"}));
}

TEST(Lifecycle, InactiveObjectsAreNotAwokenUntilActivated) {
    Runtime rt;
    gCalls.clear();
    Object* o = rt.createObject("O");
    // Must come before add(), which would otherwise call awake at once.
    o->setActive(false);
    o->add<Probe>();
    rt.frame(0.01);
    EXPECT_TRUE(gCalls.empty());
    o->setActive(true);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"p.awake", "p.enable"}));
}

TEST(Lifecycle, ErrorInCallbackIsLoggedAndFrameGoesOn) {
    Runtime rt;
    log::Capture cap;
    gCalls.clear();
    auto* a = rt.createObject("A")->add<Probe>();
    a->tag = "a";
    a->throwInUpdate = true;
    rt.createObject("B")->add<Probe>()->tag = "b";
    rt.frame(0.01);
    EXPECT_EQ(countOf("b.update"), 1u);
    EXPECT_TRUE(cap.contains(log::Level::Error, "boom from a"));
    // One frame ran and a threw once in it, so the count is exactly 1.
    EXPECT_EQ(rt.callbackErrors(), 1);
}

TEST(Lifecycle, ABehaviourWhoseStartFailedGetsNoUpdates) {
    Runtime rt;
    log::Capture cap;
    gCalls.clear();
    auto* a = rt.createObject("A")->add<Probe>();
    a->tag = "a";
    a->throwInStart = true;
    rt.createObject("B")->add<Probe>()->tag = "b";
    rt.runFrames(3);
    EXPECT_FALSE(a->enabled());
    // Start runs ahead of the first fixed step, so a failure there must also hold back the rest of
    // that same frame, not just later ones.
    EXPECT_EQ(countOf("a.fixed") + countOf("a.update") + countOf("a.late"), 0u);
    EXPECT_EQ(countOf("b.update"), 3u);
    EXPECT_TRUE(cap.contains(log::Level::Error, "Probe on A failed to start and is switched off"));
}

TEST(Lifecycle, TimeScaleAndFixedSteps) {
    Runtime rt;
    gCalls.clear();
    rt.createObject("O")->add<Probe>();
    rt.frame(0.1); // five steps
    EXPECT_EQ(countOf("p.fixed"), 5u);
    // At scale 0 game time stands still: no fixed step falls due, yet update still runs once per
    // frame, with a delta of 0.
    rt.setTimeScale(0);
    gCalls.clear();
    rt.frame(0.1);
    EXPECT_EQ(countOf("p.fixed"), 0u);
    EXPECT_EQ(countOf("p.update"), 1u);
    EXPECT_FLOAT_EQ(rt.deltaTime(), 0);
    rt.setTimeScale(0.5f);
    rt.frame(1.0); // capped at 0.333 s real
    EXPECT_NEAR(rt.time().realDeltaTime, 0.333f, 1e-6);
    // The cap applies before the scale: 0.333 s real times 0.5 gives 0.1665 s of game time.
    EXPECT_NEAR(rt.deltaTime(), 0.1665f, 1e-5);
}

TEST(Destruction, HandlesReadNoneAfterRemovalPoint) {
    Runtime rt;
    gCalls.clear();
    Object* o = rt.createObject("O");
    Object* child = rt.createObject("Child");
    child->setParent(o);
    auto* p = child->add<Probe>();
    // Only the parent is destroyed below; the child and its Probe must go with it, so all three
    // handles are watched.
    Handle<Object> ho(o), hc(child);
    Handle<Probe> hp(p);
    rt.destroy(o);
    EXPECT_TRUE(ho); // valid until the removal point
    // destroy() only marks the object: lookup by name skips it already, while handles stay valid
    // until processDestroyed().
    EXPECT_EQ(rt.find("O"), nullptr);
    rt.processDestroyed();
    EXPECT_FALSE(ho);
    EXPECT_TRUE(hc == nullptr);
    EXPECT_FALSE(hp);
    EXPECT_EQ(countOf("p.destroy"), 1u);
    // The slot is reused by a new object; the old handle stays none.
    rt.createObject("New");
    EXPECT_FALSE(ho);
}

TEST(Destruction, DelayedDestroyCountsGameTime) {
    Runtime rt;
    Handle<Object> h(rt.createObject("O"));
    rt.destroy(h.get(), 0.5f);
    rt.setTimeScale(0);
    // 100 frames of 0.02 s are 2 s of real time, four times the delay, but none of it counts at
    // scale 0.
    rt.runFrames(100, 0.02);
    EXPECT_TRUE(h);
    rt.setTimeScale(1);
    // 30 frames of 0.02 s give 0.6 s of game time, just past the delay of 0.5 s.
    rt.runFrames(30, 0.02);
    EXPECT_FALSE(h);
}

TEST(Templates, DeepCopyRemapsInnerReferences) {
    Runtime rt;
    gCalls.clear();
    auto tpl = rt.createTemplateObject("Car");
    // The new wheel is handed straight to its parent; the plain pointer that comes back is used
    // below to place it and refer to it.
    Object* wheel = tpl->adoptChild(rt.createTemplateObject("Wheel"));
    wheel->transform().setLocalPosition({1, 0, 2});
    auto* p = tpl->add<Probe>();
    p->tag = "t";
    // A reference to an object inside the template. The copy must refer to its own wheel, not to
    // this one.
    p->target = Handle<Object>(wheel);
    rt.frame(0.01);
    EXPECT_TRUE(gCalls.empty()); // templates never get callbacks
    Object* copy = rt.instantiate(*tpl, {5, 0, 0}, identityQuat());
    EXPECT_EQ(copy->name(), "Car(Clone)");
    Object* copyWheel = copy->findChild("Wheel");
    ASSERT_NE(copyWheel, nullptr);
    EXPECT_EQ(copy->get<Probe>()->target.get(), copyWheel);
    EXPECT_EQ(copy->get<Probe>()->tag, "t");
    // The copy stands at x = 5 without rotation and the wheel sits at local x = 1, so its world x
    // is 6.
    EXPECT_NEAR(copyWheel->transform().position().x, 6, 1e-5);
    // The entry carries the copied tag, which shows that fields are copied before awake runs;
    // otherwise it would read "p.awake".
    EXPECT_EQ(countOf("t.awake"), 1u);
}

TEST(Broadcast, CallsNamedOperationOnActiveDescendants) {
    Runtime rt;
    Object* root = rt.createObject("R");
    auto* a = root->add<Probe>();
    Object* c = rt.createObject("C");
    c->setParent(root);
    auto* b = c->add<Probe>();
    Object* off = rt.createObject("Off");
    off->setParent(root);
    auto* d = off->add<Probe>();
    off->setActive(false);
    root->broadcast("Hit", 2);
    root->broadcast("NoSuchOperation", 1); // no receiver is fine
    // Hit(2) reaches the root's own Probe and the active child's, 2 + 2 = 4; the inactive child
    // stays at 0.
    EXPECT_EQ(a->received + b->received, 4);
    EXPECT_EQ(d->received, 0);
}

namespace {
class Stepper : public Behaviour {
    ENGINE_COMPONENT(Stepper)
public:
    // Not owned. It must be set before startSequence(), because Run writes to it at once, and must
    // outlive the sequence.
    std::vector<std::string>* out = nullptr;
    Sequence Inner() {
        out->push_back("inner");
        co_await WaitGame(0.1);
        out->push_back("inner done");
    }
    Sequence Run() {
        out->push_back("begin");
        co_await NextFrame();
        out->push_back("next frame");
        // Run goes on only once Inner has finished, including its wait of 0.1 s game time.
        co_await Inner();
        co_await WaitReal(0.05);
        out->push_back("real");
        // Leaves the coroutine with an exception, which must reach the log as an error and not the
        // caller of frame().
        throw std::runtime_error("sequence failed");
    }
};
} // namespace

TEST(Sequences, StepsWaitsNestingAndErrors) {
    Runtime rt;
    log::Capture cap;
    std::vector<std::string> out;
    auto* s = rt.createObject("S")->add<Stepper>();
    s->out = &out;
    s->startSequence(s->Run());
    EXPECT_EQ(out, (std::vector<std::string>{"begin"})); // runs at once to its first wait
    rt.frame(0.01);
    // One frame ends NextFrame and carries on through "next frame" into Inner up to its wait, so
    // "inner" is the last entry.
    EXPECT_EQ(out.back(), "inner");
    rt.setTimeScale(0);
    // 20 frames of 0.01 s last twice as long as the wait, so only the pause can be holding Inner
    // back.
    rt.runFrames(20, 0.01);
    EXPECT_EQ(out.back(), "inner"); // game-time waits do not run while paused
    rt.setTimeScale(1);
    // 11 frames give 0.11 s, one frame more than the wait of 0.1 s, which leaves room for
    // rounding.
    rt.runFrames(11, 0.01);
    EXPECT_EQ(out.back(), "inner done");
    // 0.06 s is enough for the real-time wait of 0.05 s; the throw follows right after "real".
    rt.runFrames(6, 0.01);
    EXPECT_EQ(out.back(), "real");
    EXPECT_TRUE(cap.contains(log::Level::Error, "sequence failed"));
}

TEST(Sequences, EndWhenTheObjectIsDeactivated) {
    Runtime rt;
    std::vector<std::string> out;
    Object* o = rt.createObject("S");
    auto* s = o->add<Stepper>();
    s->out = &out;
    s->startSequence(s->Run());
    // Ends the sequence for good and does not merely pause it: after reactivation, five more
    // frames add no "next frame" entry.
    o->setActive(false);
    rt.runFrames(5, 0.01);
    o->setActive(true);
    rt.runFrames(5, 0.01);
    EXPECT_EQ(out, (std::vector<std::string>{"begin"}));
}

TEST(Scenes, LoadReplacesObjectsButKeepsSurvivors) {
    Runtime rt;
    gCalls.clear();
    int builds = 0;
    // The builder runs on each load of the scene, and builds counts those runs.
    rt.registerScene("Track", [&](Runtime& r) {
        ++builds;
        r.createObject("TrackThing")->add<Probe>()->tag = "track";
    });
    Object* keep = rt.createObject("GameAudio");
    rt.keepAcrossScenes(keep);
    rt.loadSceneNow("Track");
    EXPECT_NE(rt.find("TrackThing"), nullptr);
    // Only asks for the load: builds stays at 1 until the next frame carries it out, unlike
    // loadSceneNow().
    rt.loadScene("Track"); // next frame
    EXPECT_EQ(builds, 1);
    rt.frame(0.01);
    EXPECT_EQ(builds, 2);
    // The second load destroyed the first TrackThing once. The two roots left are the kept
    // GameAudio and the newly built TrackThing.
    EXPECT_EQ(countOf("track.destroy"), 1u);
    EXPECT_NE(rt.find("GameAudio"), nullptr);
    EXPECT_EQ(rt.rootCount(), 2u);
}

TEST(Lifecycle, LookupsByTypeFindExactlyThatType) {
    Runtime rt;
    Object* o = rt.createObject("O");
    auto* swallow = o->add<Swallow>();
    auto* bird = o->add<Bird>();
    auto* heron = o->add<Heron>();
    // Swallow has the same length and first letter as Sparrow, so a name check that stopped there
    // would give a false hit.
    EXPECT_EQ(o->get<Sparrow>(), nullptr);
    EXPECT_EQ(o->get<Swallow>(), swallow);
    EXPECT_EQ(o->get<Heron>(), heron); // not the plain bird before it
    // A lookup by a type that is not final also finds the classes derived from it, in the order
    // they were added.
    EXPECT_EQ(o->getAll<Bird>(), (std::vector<Bird*>{bird, heron}));
    auto* sparrow = o->add<Sparrow>();
    EXPECT_EQ(o->get<Sparrow>(), sparrow);
    EXPECT_EQ(o->getAll<Swallow>().size(), 1u);
}
