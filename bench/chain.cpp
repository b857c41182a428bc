// A chain reaction through a grid of parked traffic, 40 and 400 vehicles, as
// whole headless game frames (physics steps, every behaviour, the blasts, the
// wrecks' flying parts and fires) at the game's 90 frames per second. One blast
// at a corner sets it off. For each size: the vehicles wrecked and CPU ms per
// frame at the peak of the wrecks, the second with the most bodies awake (the
// same frames in every run). The runs replay the same frames, so each frame
// counts with its least CPU time over 5 runs (what the machine did besides is
// left out; game and bare runs alternate, so both meet the same load). The
// yardstick is the bare solver following the same runs: before each step it
// takes over the game's solver objects as our layer built them (shapes,
// margins, centres of mass, sleep thresholds, swept motion, materials; bodies
// without solids stay out, as in the game) with their poses, velocities and
// sleep states, and its steps are timed with the same clock and the same
// least-of-5 per frame, over the same second as the game's.
// A control: the 40-vehicle world at the start of its peak second, once and ten
// times side by side 200 m apart, stepped as many steps (least of 5).
// With a size as argument: one run of it, for a profiler; with a frame after it,
// a perf control pipe in PERF_CTL_FIFO is told to record only the second from
// that frame on (perf record --control fifo:PIPE -D -1 ...).
// Last lines: bare_scaling B (bare 400 / 40), ratio_scaling R (game 400 / 40),
// scaling_vs_bare S (R / B), ratio_vs_bare_40 X and ratio_vs_bare_400 Y (game / bare).
#include "bench/support/MirrorWorld.h"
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
#include "support/TestFiles.h"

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
constexpr float kAlong = 8.0f;         // m between cars of a row (they face along x)
constexpr float kAcross = 5.0f;        // m between rows
constexpr float kCopySpacing = 200.0f; // m between copies of the control

// Counts the physics steps the frame loop runs.
class StepCounter : public engine::Behaviour {
    ENGINE_COMPONENT(StepCounter)
public:
    int steps = 0;
    void fixedUpdate() override { ++steps; }
};

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// What one run did, frame by frame after the first blast.
struct Trace {
    std::vector<double> cpu; // s
    std::vector<int> steps;
    std::vector<int> awake;   // bodies awake after the frame
    std::vector<double> bare; // s, the bare solver's steps of the frame
    int wrecked = 0;
    int blasts = 0;
    size_t bodies = 0;
};

struct Busiest {
    double ms = 0; // CPU ms per frame over the second
    int start = 0; // its first frame after the blast
    int steps = 0;
    double awake = 0; // bodies awake, on average over that second
};

// Each frame's least time over the runs, in one of a trace's series.
std::vector<double> Least(const std::vector<Trace>& someRuns, std::vector<double> Trace::*aSeries) {
    const size_t frames = (someRuns.front().*aSeries).size();
    std::vector<double> out(frames, 1e9);
    for (const Trace& t : someRuns) {
        for (size_t f = 0; f < frames && f < (t.*aSeries).size(); ++f) {
            out[f] = std::min(out[f], (t.*aSeries)[f]);
        }
    }
    return out;
}

// A fixed copy of the world, stepped aSteps steps (least CPU s of kRuns).
double StepCopies(const engine::PhysicsWorld& aGame, int aCopies, int aSteps) {
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        engine::MirrorWorld copy;
        copy.copyOf(aGame, aCopies, kCopySpacing);
        const double before = CpuSeconds();
        for (int s = 0; s < aSteps; ++s) {
            copy.step(0.02f);
        }
        best = std::min(best, CpuSeconds() - before);
    }
    return best;
}

struct Control {
    double once = 0, tenTimes = 0; // CPU s
};

// The profiler's window: frames [from, from + 1 s) after the blast.
struct ProfileWindow {
    int from = -1;
    std::ofstream pipe;
    void at(int aFrame) {
        if (from < 0 || !pipe) {
            return;
        }
        if (aFrame == from) {
            pipe << "enable" << std::endl;
        } else if (aFrame == from + kFramesPerSecond) {
            pipe << "disable" << std::endl;
        }
    }
};
ProfileWindow gProfile;

// One run. With aMirror the bare solver follows it and its steps are timed; with
// aControl, at frame aControlAt the world is stepped once and ten times over.
Trace Run(int aVehicles, bool aMirror, int aControlAt = -1, int aControlSteps = 0,
          Control* aControl = nullptr) {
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
    Data::Init(testsupport::ShippedGlobals(), testsupport::ShippedShared());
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
    std::unique_ptr<engine::MirrorWorld> bare;
    if (aMirror) {
        bare = std::make_unique<engine::MirrorWorld>();
    }
    traffic.front()->get<TrafficScript>()->Explode(true);
    for (int f = 0; f < kChainFrames; ++f) {
        if (f == aControlAt && aControl != nullptr) {
            aControl->once = StepCopies(physics, 1, aControlSteps);
            aControl->tenTimes = StepCopies(physics, 10, aControlSteps);
            break;
        }
        gProfile.at(f);
        const double before = CpuSeconds();
        const int steps0 = counter->steps;
        rt.frame(kFrame);
        trace.cpu.push_back(CpuSeconds() - before);
        trace.steps.push_back(counter->steps - steps0);
        double bareSeconds = 0;
        if (bare) {
            // The bare solver takes over where the game's frame left off and
            // runs as many steps (its time alone is counted).
            for (int s = 0; s < trace.steps.back(); ++s) {
                bare->follow(physics);
                const double t0 = CpuSeconds();
                bare->step(0.02f);
                bareSeconds += CpuSeconds() - t0;
            }
        }
        trace.bare.push_back(bareSeconds);
        // Counted only in the runs whose game frames are not timed: the walk
        // over every object would leave the next frame a cold cache.
        int awake = 0;
        for (engine::Object* o : bare ? rt.allObjects() : std::vector<engine::Object*>{}) {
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
// leaves out what the machine did besides. For a profiler's single run: the
// second that cost most.
Busiest BusiestSecond(const std::vector<Trace>& someRuns) {
    const std::vector<double> cpu = Least(someRuns, &Trace::cpu);
    const size_t frames = cpu.size();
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
    }
    return out;
}

// The peak of the wrecks: the second with the most bodies awake (the same frames
// in every run of a size, so both sides are measured over the same work).
Busiest PeakSecond(const std::vector<Trace>& someTimed, const Trace& aCounted) {
    const std::vector<double> cpu = Least(someTimed, &Trace::cpu);
    const size_t frames = std::min(cpu.size(), aCounted.awake.size());
    Busiest out;
    long most = -1;
    for (size_t start = 0; start + kFramesPerSecond <= frames; ++start) {
        long sum = 0;
        for (size_t f = start; f < start + kFramesPerSecond; ++f) {
            sum += aCounted.awake[f];
        }
        if (sum > most) {
            most = sum;
            out.start = static_cast<int>(start);
        }
    }
    double seconds = 0;
    for (int f = out.start; f < out.start + kFramesPerSecond; ++f) {
        seconds += cpu[static_cast<size_t>(f)];
        out.steps += aCounted.steps[static_cast<size_t>(f)];
    }
    out.ms = 1000.0 * seconds / kFramesPerSecond;
    out.awake = static_cast<double>(most) / kFramesPerSecond;
    return out;
}

} // namespace

int main(int argc, char** argv) {
    engine::log::setQuiet(true);
    engine::Prefs::instance().openInMemory();
    if (argc > 1) {
        // One run of the given size, for a profiler.
        if (argc > 2) {
            gProfile.from = std::atoi(argv[2]);
            if (const char* fifo = std::getenv("PERF_CTL_FIFO")) {
                gProfile.pipe.open(fifo);
            }
        }
        const Busiest b = BusiestSecond({Run(std::atoi(argv[1]), false)});
        std::printf("busiest second %.3f ms per frame from frame %d\n", b.ms, b.start);
        return 0;
    }
    struct Size {
        int vehicles;
        Trace trace;
        Busiest busiest;
        double gameSeconds = 0; // CPU s of the peak second
        double bareSeconds = 0; // the bare solver's over the same frames
        double bareAwake = 0;
    };
    Size sizes[2] = {{40, {}, {}}, {400, {}, {}}};
    for (Size& size : sizes) {
        // Game and bare runs take turns, so both sides meet the same load from
        // whatever else the machine runs.
        std::vector<Trace> runs, mirrored;
        for (int i = 0; i < kRuns; ++i) {
            runs.push_back(Run(size.vehicles, false));
            mirrored.push_back(Run(size.vehicles, true));
        }
        size.trace = runs.front();
        size.busiest = PeakSecond(runs, mirrored.front());
        size.gameSeconds = size.busiest.ms * kFramesPerSecond / 1000.0;
        const std::vector<double> bare = Least(mirrored, &Trace::bare);
        for (int f = size.busiest.start; f < size.busiest.start + kFramesPerSecond; ++f) {
            size.bareSeconds += bare[static_cast<size_t>(f)];
        }
    }
    Control control;
    Run(40, false, sizes[0].busiest.start, sizes[0].busiest.steps, &control);
    for (const Size& s : sizes) {
        std::printf(
            "vehicles %d: wrecked %d, blasts %d, bodies at the end %zu, "
            "%.3f ms per frame at the peak (from frame %d, %d physics steps, %.0f bodies awake)\n",
            s.vehicles, s.trace.wrecked, s.trace.blasts, s.trace.bodies, s.busiest.ms,
            s.busiest.start, s.busiest.steps, s.busiest.awake);
        std::printf("vehicles %d, that second: game %.3f ms, bare solver %.3f ms\n", s.vehicles,
                    1000 * s.gameSeconds, 1000 * s.bareSeconds);
    }
    std::printf("control: the 40-vehicle world from frame %d, %d steps: once %.3f ms, ten "
                "copies %.3f ms, bare_copies_scaling %.3f\n",
                sizes[0].busiest.start, sizes[0].busiest.steps, 1000 * control.once,
                1000 * control.tenTimes, control.tenTimes / std::max(control.once, 1e-9));
    const Size& small = sizes[0];
    const Size& large = sizes[1];
    const double bareScaling = large.bareSeconds / std::max(small.bareSeconds, 1e-9);
    const double ratioScaling = large.gameSeconds / std::max(small.gameSeconds, 1e-9);
    std::printf("bare_scaling %.3f\n", bareScaling);
    std::printf("ratio_scaling %.3f\n", ratioScaling);
    std::printf("scaling_vs_bare %.3f\n", ratioScaling / std::max(bareScaling, 1e-9));
    std::printf("ratio_vs_bare_40 %.3f\n", small.gameSeconds / std::max(small.bareSeconds, 1e-9));
    std::printf("ratio_vs_bare_400 %.3f\n", large.gameSeconds / std::max(large.bareSeconds, 1e-9));
    return 0;
}
