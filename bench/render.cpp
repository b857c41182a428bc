// Frames per second and draw calls of 2,000 textured boxes drawn offscreen at
// 1280 x 720 (a real GLES 3 context without a display), at the low and high
// quality levels. Then a real frame of Track 1 in the middle of its chain
// reaction: the autopilot drives (without drawing) until a second after the
// crash, on the first seed from 1 whose crash lands in the traffic, and that frame is drawn again
// and again, with one face of the car's reflection cube as the game draws each frame, with batching
// on and off. Prints them last, and "ratio R": CPU ms per frame batched ÷ unbatched.
//
// What a frame costs the CPU is measured with Mesa's no-op driver (GALLIUM_NOOP, in a second run
// of this program): the game's own work and the GL driver's work per call stay, but no pixels
// and no vertices are worked out. The software rasteriser runs the vertex shaders and bins the
// triangles on the calling thread, so its CPU time holds the GPU's work, the same batched or not,
// which a phone's GPU does instead. Its figures are printed too ("llvmpipe").
#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneData.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "game/GameBehaviours.h"
#include "game/GameScenes.h"
#include "game/core/Scripts.h"
#include "game/core/StartUpCode.h"
#include "game/race/Autopilot.h"
#include "game/race/TrackManager.h"
#include "game/race/TrackScript.h"
#include "support/TestApp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using namespace engine;

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kBoxes = 2000;
constexpr int kColumns = 50; // 50 x 40 boxes on the ground
constexpr int kMaterials = 8;

// A checker picture in one of a few colours.
std::shared_ptr<Texture> checker(int seed) {
    const int n = 64;
    std::vector<uint8_t> px(n * n * 4);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            bool on = ((x / 8) + (y / 8)) % 2 == 0;
            uint8_t* p = &px[(y * n + x) * 4];
            p[0] = static_cast<uint8_t>(on ? 60 + 25 * seed : 230);
            p[1] = static_cast<uint8_t>(on ? 200 - 20 * seed : 230);
            p[2] = static_cast<uint8_t>(on ? 90 + 15 * seed : 230);
            p[3] = 255;
        }
    }
    return Texture::fromPixels(n, n, std::move(px), "Checker" + std::to_string(seed));
}

struct Scene {
    Runtime rt;
    std::unique_ptr<App> app;
    RenderSystem* render = nullptr;

    Scene() {
        app = testsupport::StartOffscreen(rt, kWidth, kHeight);
        render = rt.subsystem<RenderSystem>();

        Object* cam = rt.createObject("Main Camera");
        cam->transform().setPosition({0, 45, -50});
        cam->transform().setRotation(lookRotation(Vec3(0, 0, 22) - Vec3(0, 45, -50)));
        cam->add<Camera>()->farClip = 400;
        Object* sun = rt.createObject("Sun");
        sun->transform().setRotation(euler(50, 30, 0));
        sun->add<Light>();
        RenderSettings& s = render->settings();
        s.fog = true;
        s.fogStart = 40;
        s.fogEnd = 300;

        std::vector<std::shared_ptr<Material>> materials;
        for (int i = 0; i < kMaterials; ++i) {
            auto m = std::make_shared<Material>("Box" + std::to_string(i));
            m->setTexture("_BaseMap", checker(i));
            materials.push_back(m);
        }
        std::shared_ptr<Mesh> mesh = Mesh::box(Vec3(1));
        for (int i = 0; i < kBoxes; ++i) {
            Object* b = rt.createObject("Box");
            int x = i % kColumns, z = i / kColumns;
            b->transform().setPosition({(x - kColumns / 2) * 1.6f, 0.5f, z * 1.6f});
            b->transform().setRotation(euler(0, static_cast<float>(i * 37 % 360), 0));
            b->add<MeshHolder>()->mesh = mesh;
            b->add<MeshRenderer>()->materials = {materials[i % kMaterials]};
        }
    }
    ~Scene() { app->stop(rt); }

    void frame() {
        rt.frame(1.0 / 90.0);
        // Count the GPU's work in the frame it belongs to.
        render->finish();
    }
};

Scene* gScene = nullptr;
RenderStats gStats[3];

void BM_Frame2000Boxes(benchmark::State& state) {
    Scene& s = *gScene;
    int quality = static_cast<int>(state.range(0));
    s.render->setQualityLevel(quality);
    s.frame(); // uploads and warms up
    for (auto _ : state) {
        s.frame();
    }
    gStats[quality] = s.render->stats();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawCalls"] = gStats[quality].drawCalls;
    state.counters["triangles"] = gStats[quality].triangles;
    state.counters["culled"] = gStats[quality].culledRenderers;
}
BENCHMARK(BM_Frame2000Boxes)
    ->Arg(0)
    ->Arg(2)
    ->ArgName("quality")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + 1e-6 * static_cast<double>(t.tv_nsec);
}

struct TrackFrame {
    RenderStats batched, unbatched;
    double msBatched = 0, msUnbatched = 0;
};

// Track 1 a second after the crash, drawn as the game draws it. When the view
// then shows fewer than aMinVisible renderers (the driver crashed away from the
// traffic), nothing is measured and `quiet` says so.
TrackFrame MeasureTrackFrame(uint64_t aSeed, int aMinVisible, bool& quiet, bool aPicture) {
    engine::Prefs::instance().openInMemory();
    Random::global().setSeed(aSeed);
    AppOptions o;
    o.mode = AppOptions::Mode::Offscreen;
    o.width = kWidth;
    o.height = kHeight;
    o.audio = "none";
    o.seed = aSeed;
    App app(o);
    Runtime rt;
    app.start(rt);
    rt.resources().addRoot(PILEUP_BUILD_DIR "/assets");
    registerCoreLoaders(rt);
    RegisterGameBehaviours();
    RegisterGameScenes(rt);
    rt.loadSceneNow("Boot");
    if (!StartUpCode::startUpError.empty()) {
        throw std::runtime_error("start-up failed: " + StartUpCode::startUpError);
    }
    Autopilot::Options pilot;
    pilot.seed = aSeed;
    pilot.quitWhenDone = false;
    Autopilot::Create(rt, pilot)->BeginRun();
    auto* render = rt.subsystem<RenderSystem>();
    render->setSuspended(true);
    int afterCrash = -1;
    for (int f = 0; f < 90 * 120 && afterCrash < 90; ++f) {
        rt.frame(1.0 / 90.0);
        TrackScript* flow = Scripts::trackScript;
        if (afterCrash >= 0) {
            ++afterCrash;
        } else if (flow && flow->trackManager &&
                   flow->trackManager->state() >= TrackManager::State::CRASHTIME) {
            afterCrash = 0;
        }
    }
    if (afterCrash < 90) {
        throw std::runtime_error("the autopilot never crashed on Track 1");
    }
    render->setSuspended(false);
    render->render();
    quiet = render->stats().visibleRenderers < aMinVisible;
    if (quiet) {
        app.stop(rt);
        return {};
    }
    Object* cubeCam = rt.find("CubemapCamera");
    auto cube = Texture::cubeTarget(256, "BenchCube");
    TrackFrame out;
    int face = 0;
    auto frame = [&](bool batching) {
        render->setBatching(batching);
        double t0 = ThreadCpuMs();
        if (cubeCam) {
            cubeCam->get<Camera>()->renderToCube(cube, 1 << (face++ % 6));
        }
        render->render();
        render->endFrame();
        double t1 = ThreadCpuMs();
        render->finish();
        (batching ? out.batched : out.unbatched) = render->stats();
        return t1 - t0;
    };
    for (int i = 0; i < 5; ++i) { // uploads
        frame(true);
        frame(false);
    }
    // Turn about, so both see the same machine; each counts with its quietest
    // quarter (what the machine did besides is left out).
    std::vector<double> on, off;
    for (int i = 0; i < 60; ++i) {
        on.push_back(frame(true));
        off.push_back(frame(false));
    }
    std::sort(on.begin(), on.end());
    std::sort(off.begin(), off.end());
    out.msBatched = on[on.size() / 4];
    out.msUnbatched = off[off.size() / 4];
    render->setBatching(true);
    frame(true);
    if (aPicture) {
        writePng(PILEUP_BUILD_DIR "/bench/render_track_frame.png", render->targetWidth(),
                 render->targetHeight(), render->readPixels());
    }
    app.stop(rt);
    return out;
}

// The Track 1 frame's CPU ms under the no-op driver, from a second run of this program.
bool NoopTrackFrame(uint64_t aSeed, TrackFrame& out) {
    const std::string cmd = "GALLIUM_NOOP=1 /proc/" + std::to_string(getpid()) +
                            "/exe --track-cpu " + std::to_string(aSeed);
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) {
        return false;
    }
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof line, pipe)) {
        if (std::sscanf(line, "track_cpu %d %lf %d %lf", &out.batched.drawCalls, &out.msBatched,
                        &out.unbatched.drawCalls, &out.msUnbatched) == 4) {
            found = true;
        }
    }
    return pclose(pipe) == 0 && found;
}

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (argc == 3 && std::string(argv[1]) == "--track-cpu") {
        // The second run: one seed, no boxes, the figures on one line.
        try {
            engine::log::setQuiet(true);
            bool quiet = false;
            TrackFrame t = MeasureTrackFrame(std::strtoull(argv[2], nullptr, 10), 0, quiet, false);
            std::printf("track_cpu %d %.4f %d %.4f\n", t.batched.drawCalls, t.msBatched,
                        t.unbatched.drawCalls, t.msUnbatched);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "render: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    try {
        Scene scene;
        gScene = &scene;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        for (int q : {0, 2}) {
            const RenderStats& st = gStats[q];
            std::printf("quality %s: %d draw calls, %d triangles, %d visible, %d culled a frame\n",
                        RenderSystem::qualityLevels()[q].name.c_str(), st.drawCalls, st.triangles,
                        st.visibleRenderers, st.culledRenderers);
        }
        engine::log::setQuiet(true);
        // The first seed from 1 whose crash lands in the traffic (at most 6 tries).
        TrackFrame t;
        uint64_t seed = 1;
        for (bool quiet = true; quiet && seed <= 6; ++seed) {
            t = MeasureTrackFrame(seed, seed < 6 ? 400 : 0, quiet, true);
        }
        --seed;
        std::printf("Track 1, seed %llu\n", static_cast<unsigned long long>(seed));
        std::printf(
            "Track 1 mid chain reaction, batched: %d draw calls, %d triangles, %d visible\n",
            t.batched.drawCalls, t.batched.triangles, t.batched.visibleRenderers);
        std::printf("llvmpipe: %.2f CPU ms a frame batched, %.2f unbatched (%d draw calls), "
                    "ratio %.3f\n",
                    t.msBatched, t.msUnbatched, t.unbatched.drawCalls, t.msBatched / t.msUnbatched);
        TrackFrame cpu;
        if (!NoopTrackFrame(seed, cpu)) {
            throw std::runtime_error("the run under the no-op driver failed");
        }
        std::printf("no-op driver: %.3f CPU ms a frame batched (%d draw calls), %.3f unbatched "
                    "(%d draw calls)\n",
                    cpu.msBatched, cpu.batched.drawCalls, cpu.msUnbatched, cpu.unbatched.drawCalls);
        std::printf("draw_calls %d\n", t.batched.drawCalls);
        std::printf("ratio %.3f\n", cpu.msBatched / cpu.msUnbatched);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "render: %s\n", e.what());
        return 1;
    }
    return 0;
}
