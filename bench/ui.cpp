// The in-race display's cost: the autopilot's run on Track 1 (seed 1, whose
// chain reaction wrecks about fifty cars) played headless with the display
// up and every notice showing (pick-up, bonus, multiplier, mission banners
// and the chain counter, kept on through the chain), its triangles built every
// frame as the renderer would take them; and again with the interface switched
// off once the race starts. Time is this thread's CPU time (a busy machine's
// other work is left out); the runs replay the same frames (the same chain,
// frame for frame: checked) and alternate, the pair's order swapping each time
// so a busy spell of the machine falls on both kinds alike, and each frame
// counts with its least time over 6 runs of each kind. Over the frames of the chain:
// CPU ms per frame with and without the display, the display's draw calls per
// frame (most in any frame), and last "ratio R" (with ÷ without).
#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneData.h"
#include "engine/ui/UiSystem.h"
#include "game/GameBehaviours.h"
#include "game/GameScenes.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/core/StartUpCode.h"
#include "game/race/Autopilot.h"
#include "game/race/TrackScript.h"
#include "game/ui/InterfacePanel.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr double kFrame = 1.0 / 90.0;
constexpr int kRuns = 6;

double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Run {
    std::vector<double> ms;  // CPU per frame
    std::vector<bool> chain; // a chain reaction counted in that frame
    int maxDrawCalls = 0;
};

void showNotices(InterfacePanel& d) {
    for (const ui::Element& e : {d.pickUps, d.bonus, d.multiplier, d.MissionClearedPanel}) {
        ui::Show(e, true);
    }
}

Run play(bool aDisplay) {
    Data::ResetToStartValues();
    engine::Prefs::instance().openInMemory();
    StartUpCode::pRanOnce = false;
    engine::AppOptions options;
    options.mode = engine::AppOptions::Mode::Headless;
    options.audio = "none";
    engine::App app(options);
    auto rt = std::make_unique<engine::Runtime>();
    app.start(*rt);
    rt->resources().addRoot(PILEUP_BUILD_DIR "/assets");
    engine::registerCoreLoaders(*rt);
    RegisterGameBehaviours();
    RegisterGameScenes(*rt);
    rt->loadSceneNow("Boot");
    Autopilot::Options pilotOptions;
    pilotOptions.seed = 1;
    pilotOptions.quitWhenDone = false;
    Autopilot* pilot = Autopilot::Create(*rt, pilotOptions);
    pilot->BeginRun();
    engine::UiSystem& ui = engine::UiSystem::of(*rt);

    Run run;
    bool noticesUp = false;
    bool off = false;
    while (!pilot->done() && run.ms.size() < 90 * 200) {
        const double t0 = threadMs();
        rt->frame(kFrame);
        InterfacePanel* d = InterfacePanel::Current();
        if (Data::raceInProgress && d != nullptr) {
            if (!aDisplay) {
                if (!off) {
                    if (engine::Object* iface = rt->find("Interface")) {
                        iface->setActive(false);
                    }
                    off = true;
                }
            } else {
                if (!noticesUp) {
                    d->PickUp("DetonatorUpgrade");
                    d->ObtainedExtra("BonusJumpDistance");
                    d->Multiplier("ScoreMultiplier4X");
                    d->MissionCleared("ScoreMission1", 3);
                    noticesUp = true;
                }
                showNotices(*d);
            }
        }
        if (aDisplay) {
            ui.buildMesh();
            run.maxDrawCalls = std::max(run.maxDrawCalls, ui.drawCalls());
        }
        run.ms.push_back(threadMs() - t0);
        run.chain.push_back(Data::currentChainReaction >= 2);
    }
    pilot->Finish();
    rt.reset();
    Scripts::trackScript = nullptr;
    Scripts::audioManager = nullptr;
    return run;
}

// Folds a run into the best so far: each frame's least time.
void fold(Run& out, const Run& r) {
    if (out.ms.empty()) {
        out = r;
        return;
    }
    const size_t n = std::min(out.ms.size(), r.ms.size());
    out.ms.resize(n);
    out.chain.resize(n);
    for (size_t k = 0; k < n; ++k) {
        out.ms[k] = std::min(out.ms[k], r.ms[k]);
    }
    out.maxDrawCalls = std::max(out.maxDrawCalls, r.maxDrawCalls);
}

} // namespace

int main() {
    engine::log::setQuiet(true);
    Run with, without;
    for (int i = 0; i < kRuns; ++i) {
        if (i % 2 == 0) {
            fold(with, play(true));
            fold(without, play(false));
        } else {
            fold(without, play(false));
            fold(with, play(true));
        }
    }
    const size_t n = std::min(with.ms.size(), without.ms.size());
    if (with.ms.size() != without.ms.size()) {
        std::printf("note: the runs differ in length (%zu and %zu frames)\n", with.ms.size(),
                    without.ms.size());
    }
    // Both kinds must have played the same race: the display may cost time, never change it.
    if (!std::equal(with.chain.begin(), with.chain.begin() + static_cast<std::ptrdiff_t>(n),
                    without.chain.begin())) {
        std::printf("the runs with and without the display played different chains\n");
        return 1;
    }
    double a = 0, b = 0;
    int frames = 0;
    for (size_t k = 0; k < n; ++k) {
        if (with.chain[k]) {
            a += with.ms[k];
            b += without.ms[k];
            ++frames;
        }
    }
    if (frames == 0) {
        std::printf("no chain reaction in the run\n");
        return 1;
    }
    std::printf("chain frames %d\n", frames);
    std::printf("cpu_ms_per_frame_with_display %.3f\n", a / frames);
    std::printf("cpu_ms_per_frame_without_display %.3f\n", b / frames);
    std::printf("display_draw_calls_per_frame %d\n", with.maxDrawCalls);
    std::printf("ratio %.3f\n", a / std::max(b, 1e-9));
    return 0;
}
