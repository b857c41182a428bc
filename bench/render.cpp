// Frames per second and draw calls of 2,000 textured boxes drawn offscreen at
// 1280 x 720 (a real GLES 3 context without a display), at the low and high
// quality levels. Then a real frame of Track 1 in the middle of its chain
// reaction: the autopilot drives seed 1 (without drawing) until a second after
// the crash, and that frame is drawn again and again, with one face of the
// car's reflection cube as the game draws each frame, with batching on and
// off. Software rendering says little about a phone's speed; the draw calls
// and the CPU time the renderer spends on the main thread are what carry
// over. Prints them last, and "ratio R": CPU ms per frame batched ÷ unbatched.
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

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <stdexcept>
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
        AppOptions o;
        o.mode = AppOptions::Mode::Offscreen;
        o.width = kWidth;
        o.height = kHeight;
        o.audio = "none";
        app = std::make_unique<App>(o);
        app->start(rt);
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

// Track 1, seed 1, a second after the crash, drawn as the game draws it.
TrackFrame MeasureTrackFrame() {
    engine::Prefs::instance().openInMemory();
    Random::global().setSeed(1);
    AppOptions o;
    o.mode = AppOptions::Mode::Offscreen;
    o.width = kWidth;
    o.height = kHeight;
    o.audio = "none";
    o.seed = 1;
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
    pilot.seed = 1;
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
    writePng(PILEUP_BUILD_DIR "/bench/render_track_frame.png", render->targetWidth(),
             render->targetHeight(), render->readPixels());
    app.stop(rt);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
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
        TrackFrame t = MeasureTrackFrame();
        std::printf("Track 1 mid chain reaction, batched: %d draw calls, %d triangles, %d visible, "
                    "%.2f CPU ms a frame\n",
                    t.batched.drawCalls, t.batched.triangles, t.batched.visibleRenderers,
                    t.msBatched);
        std::printf("Track 1 mid chain reaction, unbatched: %d draw calls, %.2f CPU ms a frame\n",
                    t.unbatched.drawCalls, t.msUnbatched);
        std::printf("draw_calls %d\n", t.batched.drawCalls);
        std::printf("ratio %.3f\n", t.msBatched / t.msUnbatched);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "render: %s\n", e.what());
        return 1;
    }
    return 0;
}
