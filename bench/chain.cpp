// A chain reaction through a grid of parked traffic, 40 and 400 vehicles, as
// whole headless game frames (physics steps, every behaviour, the blasts, the
// wrecks' flying parts and fires) at the game's 90 frames per second. One blast
// at a corner sets it off. For each size: CPU ms per frame over the busiest
// second (median of 3 runs) and the vehicles wrecked. Then the busiest second
// of the 400 run against the bare solver: every body with a collider copied as a
// box of its collider's bounds, stepped as many steps as the game ran in that
// second (the bare boxes never sleep and start at rest: a yardstick, not a twin).
// Last lines: "ratio_vs_bare R" (game ÷ bare) and "ratio_scaling R" (400 ÷ 40).
#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneData.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/PhysicsWorld.h"
#include "bench/support/ReferenceWorld.h"
#include "engine/physics/RigidBody.h"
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
constexpr int kRuns = 3;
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

struct Bare {
    std::unique_ptr<engine::ReferenceWorld> world;
    std::shared_ptr<engine::Mesh> ground;
    int steps = 0;
};

struct Result {
    double busiestMs = 0; // CPU ms per frame over the busiest second
    int busiestStart = 0; // first frame of that second (after the blast)
    int stepsInBusiest = 0;
    int wrecked = 0;
    int blasts = 0;
    size_t bodies = 0;
};

std::shared_ptr<engine::Mesh> GroundMesh() {
    auto m = std::make_shared<engine::Mesh>();
    const float h = 1000;
    m->positions = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    m->triangles = {0, 2, 1, 0, 3, 2};
    m->recalculateBounds();
    return m;
}

// One run; with aCopyAt >= 0 the bodies are copied into aBare at that frame.
Result Run(int aVehicles, int aCopyAt, Bare* aBare) {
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

    Result result;
    std::vector<double> frameCpu;
    std::vector<int> frameSteps;
    traffic.front()->get<TrafficScript>()->Explode(true);
    for (int f = 0; f < kChainFrames; ++f) {
        if (f == aCopyAt && aBare != nullptr) {
            aBare->world = std::make_unique<engine::ReferenceWorld>();
            aBare->ground = GroundMesh();
            aBare->world->addGround(*aBare->ground);
            for (engine::Object* o : rt.allObjects()) {
                auto* body = o->get<engine::RigidBody>();
                auto* box = o->get<engine::BoxCollider>();
                if (body != nullptr && box != nullptr) {
                    const engine::Bounds b = box->bounds();
                    aBare->world->addBox(b.center, b.size());
                }
            }
        }
        const double before = CpuSeconds();
        const int steps0 = counter->steps;
        rt.frame(kFrame);
        frameCpu.push_back(CpuSeconds() - before);
        frameSteps.push_back(counter->steps - steps0);
    }
    double best = -1;
    for (int start = 0; start + kFramesPerSecond <= kChainFrames; ++start) {
        double sum = 0;
        int steps = 0;
        for (int f = start; f < start + kFramesPerSecond; ++f) {
            sum += frameCpu[static_cast<size_t>(f)];
            steps += frameSteps[static_cast<size_t>(f)];
        }
        if (sum > best) {
            best = sum;
            result.busiestStart = start;
            result.stepsInBusiest = steps;
        }
    }
    result.busiestMs = 1000.0 * best / kFramesPerSecond;
    for (const auto& h : traffic) {
        if (h && h->get<TrafficScript>()->isDestroyed()) {
            ++result.wrecked;
        }
    }
    result.blasts = blasts.blastCount();
    result.bodies = physics.bodyCount();
    Scripts::scoreManager.reset();
    TrafficScript::ResetShared();
    return result;
}

Result Median(int aVehicles) {
    std::vector<Result> runs;
    for (int i = 0; i < kRuns; ++i) {
        runs.push_back(Run(aVehicles, -1, nullptr));
    }
    std::sort(runs.begin(), runs.end(),
              [](const Result& a, const Result& b) { return a.busiestMs < b.busiestMs; });
    return runs[kRuns / 2];
}

} // namespace

int main(int argc, char** argv) {
    engine::log::setQuiet(true);
    engine::Prefs::instance().openInMemory();
    if (argc > 1) {
        // One run of the given size, for a profiler.
        const Result r = Run(std::atoi(argv[1]), -1, nullptr);
        std::printf("busiest second %.3f ms per frame\n", r.busiestMs);
        return 0;
    }
    const Result small = Median(40);
    const Result large = Median(400);
    for (const auto& [n, r] : {std::pair{40, small}, std::pair{400, large}}) {
        std::printf("vehicles %d: wrecked %d, blasts %d, bodies at the end %zu, busiest second "
                    "%.3f ms per frame (from frame %d, %d physics steps)\n",
                    n, r.wrecked, r.blasts, r.bodies, r.busiestMs, r.busiestStart,
                    r.stepsInBusiest);
    }

    // The same busiest seconds again, their bodies copied into the bare solver.
    auto bareMs = [](int aVehicles, const Result& aBusiest, Result& anAgain) {
        Bare bare;
        anAgain = Run(aVehicles, aBusiest.busiestStart, &bare);
        const auto t0 = std::chrono::steady_clock::now();
        for (int s = 0; s < anAgain.stepsInBusiest; ++s) {
            bare.world->step(0.02f);
        }
        const double ms =
            1000 * std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("bare solver, %d vehicles: %zu boxes, %d steps, %.3f ms; game: %.3f ms\n",
                    aVehicles, bare.world->boxCount(), anAgain.stepsInBusiest, ms,
                    anAgain.busiestMs * kFramesPerSecond);
        return ms;
    };
    Result again40;
    Result again400;
    const double bare40 = bareMs(40, small, again40);
    const double bare400 = bareMs(400, large, again400);
    const double gameSeconds = again400.busiestMs * kFramesPerSecond / 1000.0;
    const double bareSeconds = bare400 / 1000.0;
    // How the bare solver alone scales over the same two seconds.
    std::printf("bare_scaling %.3f\n", bare400 / std::max(bare40, 1e-6));
    std::printf("ratio_vs_bare %.3f\n", gameSeconds / std::max(bareSeconds, 1e-9));
    std::printf("ratio_scaling %.3f\n", large.busiestMs / small.busiestMs);
    return 0;
}
