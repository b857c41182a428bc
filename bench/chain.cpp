// A chain reaction through a grid of parked traffic, 40 and 400 vehicles, as
// whole headless game frames (physics steps, every behaviour, the blasts, the
// wrecks' flying parts and fires) at the game's 90 frames per second. One blast
// at a corner sets it off. For each size: CPU ms per frame over the busiest
// second and the vehicles wrecked. The runs replay the same frames, so each
// frame counts with its least CPU time over 5 runs (what the machine did besides
// is left out). Then the busiest second of each size against the bare solver: at
// its first frame every body is copied (solids, pose, velocities, mass, asleep or
// not) with the static ground into a bare world, which is then stepped as many
// steps as the game ran in that second (least time of 5).
// Last lines: "ratio_vs_bare R" (game ÷ bare) and "ratio_scaling R" (400 ÷ 40).
#include "bench/support/ReferenceWorld.h"
#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneData.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/core/StartUpCode.h"
#include "game/progression/ScoreManager.h"
#include "game/world/ExplosionManager.h"
#include "game/world/TrafficScript.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kFrame = 1.0 / 90.0; // s, the game's frame rate headless
constexpr int kFramesPerSecond = 90;
constexpr int kSettleFrames = 30;
constexpr int kChainFrames = 900; // 10 s after the first blast
constexpr int kRuns = 5;
constexpr float kAlong = 8.0f;  // m between cars of a row (they face along x)
constexpr float kAcross = 5.0f; // m between rows

// Counts the physics steps the frame loop runs.
class StepCounter : public engine::Behaviour {
    ENGINE_COMPONENT(StepCounter)
public:
    int steps = 0;
    void fixedUpdate() override { ++steps; }
};

std::string ReadFile(const std::string& aPath) {
    std::ifstream in(aPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// What one run did, frame by frame after the first blast.
struct Trace {
    std::vector<double> cpu; // s
    std::vector<int> steps;
    std::vector<int> awake; // bodies awake after the frame
    int wrecked = 0;
    int blasts = 0;
    size_t bodies = 0;
};

struct Busiest {
    double ms = 0; // CPU ms per frame over the busiest second
    int start = 0; // its first frame after the blast
    int steps = 0;
    double awake = 0; // bodies awake, on average over that second
};

// A collider's solid in the axes of the body at aPose (or in world axes).
bool ShapeOf(const engine::Collider& c, const engine::Transform* aPose,
             engine::ReferenceShape& out) {
    const engine::Transform& t = c.transform();
    const engine::Vec3 scale = glm::abs(t.lossyScale());
    engine::Vec3 center(0);
    if (const auto* box = dynamic_cast<const engine::BoxCollider*>(&c)) {
        out.kind = engine::ReferenceShape::Kind::Box;
        out.halfExtents = 0.5f * box->size * scale;
        center = box->center;
    } else if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(&c)) {
        out.kind = engine::ReferenceShape::Kind::Sphere;
        out.radius = sphere->radius * std::max({scale.x, scale.y, scale.z});
        center = sphere->center;
    } else if (const auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(&c)) {
        out.kind = engine::ReferenceShape::Kind::Capsule;
        out.axis = capsule->direction;
        out.radius = capsule->radius * std::max(scale[(capsule->direction + 1) % 3],
                                                scale[(capsule->direction + 2) % 3]);
        out.height = std::max(0.0f, capsule->height * scale[capsule->direction] - 2 * out.radius);
        center = capsule->center;
    } else {
        // Anything else stands in as the box around it.
        const engine::Bounds b = c.bounds();
        out.kind = engine::ReferenceShape::Kind::Box;
        out.halfExtents = 0.5f * b.size();
        out.position = b.center;
        out.rotation = engine::Quat(1, 0, 0, 0);
        if (aPose != nullptr) {
            out.position = aPose->inverseTransformPoint(b.center);
            out.rotation = glm::inverse(aPose->rotation());
        }
        return true;
    }
    out.position = t.transformPoint(center);
    out.rotation = t.rotation();
    if (aPose != nullptr) {
        out.position = aPose->inverseTransformPoint(out.position);
        out.rotation = glm::inverse(aPose->rotation()) * out.rotation;
    }
    return true;
}

// Every body as it stands (solids, pose, velocities, mass, sleeping) and every
// static solid, into the bare solver.
void CopyBodies(engine::Runtime& rt, engine::ReferenceWorld& aBare) {
    for (engine::Object* o : rt.allObjects()) {
        for (engine::Collider* c : o->getAll<engine::Collider>()) {
            if (c->isTrigger || c->attachedBody() != nullptr) {
                continue;
            }
            engine::ReferenceBody ground;
            ground.mass = 0;
            ground.shapes.emplace_back();
            ShapeOf(*c, nullptr, ground.shapes.back());
            aBare.addBody(ground);
        }
        auto* body = o->get<engine::RigidBody>();
        if (body == nullptr) {
            continue;
        }
        engine::ReferenceBody copy;
        copy.position = body->position();
        copy.rotation = body->rotation();
        copy.velocity = body->velocity();
        copy.angularVelocity = body->angularVelocity();
        copy.mass = body->isKinematic ? 0 : body->mass;
        copy.asleep = body->isSleeping();
        for (engine::Collider* c : o->getInSelfAndDescendants<engine::Collider>(true)) {
            if (!c->isTrigger && c->attachedBody() == body) {
                copy.shapes.emplace_back();
                ShapeOf(*c, &body->transform(), copy.shapes.back());
            }
        }
        aBare.addBody(copy);
    }
}

// One run; with aCopyAt >= 0 it stops at that frame and copies its bodies into aBare.
Trace Run(int aVehicles, int aCopyAt, std::unique_ptr<engine::ReferenceWorld>* aBare) {
    engine::Random::global().setSeed(2024);
    engine::Runtime rt;
    engine::registerPhysicsTypes();
    engine::registerPresentationTypes();
    engine::registerPresentationLoaders(rt);
    engine::registerPhysicsMaterialLoader(rt.resources());
    rt.resources().addRoot(PILEUP_BUILD_DIR "/assets");
    engine::registerCoreLoaders(rt);
    engine::PhysicsWorld& physics = engine::PhysicsWorld::of(rt);
    TrafficScript::ResetShared();
    Data::ResetToStartValues();
    Data::Init(ReadFile(PILEUP_SOURCE_DIR "/content/data/Globals.txt"),
               ReadFile(PILEUP_SOURCE_DIR "/content/data/Shared.txt"));
    Scripts::scoreManager = std::make_unique<ScoreManager>();
    StartUpCode::_trafficPath = "Prefabs/Traffic/";

    engine::Object* street = rt.createObject("Street");
    street->transform().setPosition(engine::Vec3(0, -0.5f, 0));
    street->add<engine::BoxCollider>()->size = engine::Vec3(2000, 1, 2000);

    std::vector<engine::Handle<engine::Object>> traffic;
    std::vector<engine::Handle<engine::Object>> props;
    ExplosionManager blasts(rt, traffic, props);
    const char* types[] = {"Sedan", "Taxi", "Van"};
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(aVehicles))));
    for (int i = 0; i < aVehicles; ++i) {
        const std::string type = types[i % 3];
        auto tpl = rt.resources().load<engine::Template>("Prefabs/Traffic/Traffic_" + type);
        if (!tpl || !tpl->root) {
            std::fprintf(stderr,
                         "chain: no traffic templates under %s/assets (build the content)\n",
                         PILEUP_BUILD_DIR);
            std::exit(1);
        }
        const engine::Vec3 at((i % columns) * kAlong, 1, (i / columns) * kAcross);
        engine::Object* car = rt.instantiate(*tpl->root, at, engine::euler(0, 90, 0));
        car->add<TrafficScript>();
        traffic.emplace_back(car);
    }
    StepCounter* counter = rt.createObject("StepCounter")->add<StepCounter>();
    rt.runFrames(kSettleFrames, kFrame);

    Trace trace;
    traffic.front()->get<TrafficScript>()->Explode(true);
    for (int f = 0; f < kChainFrames; ++f) {
        if (f == aCopyAt && aBare != nullptr) {
            *aBare = std::make_unique<engine::ReferenceWorld>();
            CopyBodies(rt, **aBare);
            break;
        }
        const double before = CpuSeconds();
        const int steps0 = counter->steps;
        rt.frame(kFrame);
        trace.cpu.push_back(CpuSeconds() - before);
        trace.steps.push_back(counter->steps - steps0);
        int awake = 0;
        for (engine::Object* o : rt.allObjects()) {
            if (auto* body = o->get<engine::RigidBody>(); body != nullptr && !body->isSleeping()) {
                ++awake;
            }
        }
        trace.awake.push_back(awake);
    }
    for (const auto& h : traffic) {
        if (h && h->get<TrafficScript>()->isDestroyed()) {
            ++trace.wrecked;
        }
    }
    trace.blasts = blasts.blastCount();
    trace.bodies = physics.bodyCount();
    Scripts::scoreManager.reset();
    TrafficScript::ResetShared();
    return trace;
}

// The runs replay the same frames; each frame's least CPU time over the runs
// leaves out what the machine did besides. The busiest second is found in that.
Busiest BusiestSecond(const std::vector<Trace>& someRuns) {
    const size_t frames = someRuns.front().cpu.size();
    std::vector<double> cpu(frames, 1e9);
    for (const Trace& t : someRuns) {
        for (size_t f = 0; f < frames && f < t.cpu.size(); ++f) {
            cpu[f] = std::min(cpu[f], t.cpu[f]);
        }
    }
    const Trace& first = someRuns.front();
    Busiest out;
    double best = -1;
    for (size_t start = 0; start + kFramesPerSecond <= frames; ++start) {
        double sum = 0;
        for (size_t f = start; f < start + kFramesPerSecond; ++f) {
            sum += cpu[f];
        }
        if (sum > best) {
            best = sum;
            out.start = static_cast<int>(start);
        }
    }
    out.ms = 1000.0 * std::max(best, 0.0) / kFramesPerSecond;
    for (int f = out.start; f < out.start + kFramesPerSecond; ++f) {
        out.steps += first.steps[static_cast<size_t>(f)];
        out.awake += first.awake[static_cast<size_t>(f)] / static_cast<double>(kFramesPerSecond);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    engine::log::setQuiet(true);
    engine::Prefs::instance().openInMemory();
    if (argc > 1) {
        // One run of the given size, for a profiler.
        const Busiest b = BusiestSecond({Run(std::atoi(argv[1]), -1, nullptr)});
        std::printf("busiest second %.3f ms per frame from frame %d\n", b.ms, b.start);
        return 0;
    }
    struct Size {
        int vehicles;
        Trace trace;
        Busiest busiest;
        double bareMs = 1e9;
        size_t bareBodies = 0;
    };
    Size sizes[2] = {{40, {}, {}}, {400, {}, {}}};
    for (Size& size : sizes) {
        std::vector<Trace> runs;
        for (int i = 0; i < kRuns; ++i) {
            runs.push_back(Run(size.vehicles, -1, nullptr));
        }
        size.trace = runs.front();
        size.busiest = BusiestSecond(runs);
        // The same second in the bare solver: a run replays its seed, so each
        // copy stops at the first frame of that second and copies its bodies.
        for (int i = 0; i < kRuns; ++i) {
            std::unique_ptr<engine::ReferenceWorld> bare;
            Run(size.vehicles, size.busiest.start, &bare);
            const auto t0 = std::chrono::steady_clock::now();
            for (int s = 0; s < size.busiest.steps; ++s) {
                bare->step(0.02f);
            }
            const double ms =
                1000 * std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            size.bareMs = std::min(size.bareMs, ms);
            size.bareBodies = bare->bodyCount();
        }
    }
    for (const Size& s : sizes) {
        std::printf("vehicles %d: wrecked %d, blasts %d, bodies at the end %zu, busiest second "
                    "%.3f ms per frame (from frame %d, %d physics steps, %.0f bodies awake)\n",
                    s.vehicles, s.trace.wrecked, s.trace.blasts, s.trace.bodies, s.busiest.ms,
                    s.busiest.start, s.busiest.steps, s.busiest.awake);
        std::printf("bare solver, %d vehicles: %zu bodies, %d steps, %.3f ms; game: %.3f ms\n",
                    s.vehicles, s.bareBodies, s.busiest.steps, s.bareMs,
                    s.busiest.ms * kFramesPerSecond);
    }
    const Size& small = sizes[0];
    const Size& large = sizes[1];
    const double bare40 = small.bareMs;
    const double bare400 = large.bareMs;
    const double gameSeconds = large.busiest.ms * kFramesPerSecond / 1000.0;
    const double bareSeconds = bare400 / 1000.0;
    // How the bare solver alone scales over the same two seconds.
    std::printf("bare_scaling %.3f\n", bare400 / std::max(bare40, 1e-6));
    std::printf("ratio_vs_bare %.3f\n", gameSeconds / std::max(bareSeconds, 1e-9));
    std::printf("ratio_scaling %.3f\n", large.busiest.ms / small.busiest.ms);
    return 0;
}
