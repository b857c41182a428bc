// pileup: the game. Windowed when there is a display; headless with
// --headless (fixed frame time, deterministic for a seed); offscreen for
// --screenshot.
#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneData.h"
#include "game/GameBehaviours.h"
#include "game/GameScenes.h"
#include "game/PreviewScene.h"
#include "game/core/CarData.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/core/GameSettings.h"
#include "game/core/StartUpCode.h"
#include "game/core/UserData.h"
#include "game/race/Autopilot.h"
#include "game/race/RunRecorder.h"
#include "game/race/TrackScript.h"
#include "game/ui/InterfaceStage.h"
#include "game/vehicles/InputMnager.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// Stays -1 when the option is not given. pDisplayOptions only notes the choice here; main writes
// it to the preference store after the boot scene, because start-up may clear that store.
int qualityOption = -1; // --quality

// Game options the engine passes through untouched: flags, and options with a value.
const std::set<std::string> kGameFlags = {"--autopilot", "--unlock-triggers", "--list-resources",
                                          "--touch", "--no-vsync"};
// The check in main takes the word after one of these as its value, so an option listed here must
// not stand alone on the command line. A name missing from both sets is refused as unknown.
const std::set<std::string> kGameOptions = {
    "--track",      "--vehicle", "--runs",      "--report",   "--preview",
    "--view",       "--stage",   "--record",    "--replay",   "--window-mode",
    "--resolution", "--quality", "--frame-cap", "--campaign", "--render-scale"};

const char* const kGameUsage =
    "game options:\n"
    "  --autopilot            play whole runs with the built-in driver and print a report\n"
    "  --track N              the track to play, or the one the autopilot drives\n"
    "                         (default: the player's)\n"
    "  --vehicle NAME         the vehicle it drives (default: the player's)\n"
    "  --runs K               runs in a row; run i uses seed + i\n"
    "  --campaign K           (an autopilot) K runs on one save as a player plays them: the\n"
    "                         results, level and unlock screens, the shop before each run;\n"
    "                         a campaign started again goes on from its save\n"
    "  --report FILE          write the JSON report to FILE (- for standard output);\n"
    "                         without it each run prints a short summary\n"
    "  --unlock-triggers      (with --dev) every building's trigger works in these runs\n"
    "  --list-resources       print every resource name the asset index knows, sorted\n"
    "  --touch                play as on a phone: on-screen driving controls, driven by the mouse\n"
    "  --preview TEMPLATE     show one template (a track with what its markers name)\n"
    "  --view DUMMY           ... from the camera dummy of that name (with --screenshot)\n"
    "  --stage NAME           (with --autopilot) set a screen up: pause, options, banners,\n"
    "                         results, or replay / replay-side / replay-above (the crash again);\n"
    "                         (with --campaign) stop on one: results, results-count, levelup,\n"
    "                         unlocked, missions, shop-Vehicles, shop-Pimps, shop-Gadgets or\n"
    "                         shop-Upgrades\n"
    "  --record FILE          record the session (seed, set-up, every frame's input) to FILE\n"
    "  --replay FILE          play a recorded session again (its own options and saved game;\n"
    "                         the player's save is not touched); --report as with --autopilot\n"
    "display (kept as the player's settings, as the options panel keeps them):\n"
    "  --window-mode MODE     windowed, borderless or fullscreen\n"
    "  --resolution WxH       the window's size, or the display mode in fullscreen\n"
    "  --no-vsync             no vertical sync (--vsync turns it on)\n"
    "  --frame-cap N          pictures a second at most: 30, 60, 90, 120, 144 or 0 (no cap)\n"
    "  --quality LEVEL        low, medium or high\n"
    "  --render-scale S       the 3D drawn at S of the screen's size: 25..100 (%) or 0.25..1\n";

// The whole text must be one decimal int: "12" gives 12, while "", "12x", "+5" and a number too
// large for int give nullopt. A minus sign is accepted, so "-3" comes back as -3 and callers check
// the range themselves.
std::optional<int> parseCount(const std::string& aText) {
    int value = 0;
    const char* end = aText.data() + aText.size();
    auto [ptr, ec] = std::from_chars(aText.data(), end, value);
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::string exeDirectory() {
    char buf[4096];
    // readlink does not end its text with a zero byte, so one byte of the buffer is kept free for
    // it. If the link cannot be read, the current folder stands in.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
        return ".";
    }
    buf[n] = 0;
    return std::filesystem::path(buf).parent_path().string();
}

// Makes the folder if needed; true when it is a folder that takes new files.
bool pUsableFolder(const std::string& aPath) {
    std::error_code ec;
    // The error is ignored on purpose of the next line: only whether the path is now a writable
    // folder counts, so one that already existed passes too. New files in a folder need both the
    // write and the search permission.
    std::filesystem::create_directories(aPath, ec);
    return std::filesystem::is_directory(aPath, ec) && ::access(aPath.c_str(), W_OK | X_OK) == 0;
}

// Prints the JSON of a headless run that had no autopilot; runs with one print the driver's own
// report instead. It reads the state as it stands after the last frame and after the final save.
void printReport(engine::Runtime& rt, const std::string& dataDir) {
    std::cout << "{\n  \"scene\": \"" << rt.sceneName() << "\",\n"
              << "  \"frames\": " << rt.time().frameCount << ",\n"
              << "  \"gameTime\": " << rt.time().time << ",\n"
              << "  \"seed\": " << engine::Random::global().seed() << ",\n"
              << "  \"playerCar\": \"" << Data::playerCar << "\",\n"
              << "  \"coins\": " << Data::coins << ",\n"
              << "  \"vehicleRecords\": " << Data::vehicles.size() << ",\n"
              << "  \"warnings\": " << engine::log::warningCount() << ",\n"
              << "  \"errors\": " << engine::log::errorCount() << ",\n"
              << "  \"saveDirectory\": \"" << dataDir << "\"\n}\n";
}

// The display options of the command line, kept as the player's settings;
// false with the message when one is wrong. --width / --height only size this
// run's window or picture.
bool pDisplayOptions(const engine::App& aParsed, std::string& aWhyNot) {
    // A reference to the live settings, so each accepted option takes effect at once, even when a
    // later one is wrong. That leaves the settings file alone, because main exits on false before
    // it calls Commit.
    GameSettings::Values& v = GameSettings::values();
    if (auto mode = aParsed.extraValue("--window-mode")) {
        // Parsed here only to check the word. The setting keeps the text itself, which main parses
        // again when it opens the window.
        if (!engine::App::parseWindowMode(*mode)) {
            aWhyNot = "--window-mode takes windowed, borderless or fullscreen, not " + *mode;
            return false;
        }
        v.windowMode = *mode;
    } else if (aParsed.options().fullscreen) {
        v.windowMode = "borderless";
    }
    if (auto res = aParsed.extraValue("--resolution")) {
        // "1920x1080" splits at index 4 into 1920 and 1080. Without an x both halves are empty,
        // and in "800x600x2" the second half "600x2" fails as a number, so both texts are refused.
        const size_t x = res->find('x');
        auto w = x == std::string::npos ? std::nullopt : parseCount(res->substr(0, x));
        auto h = x == std::string::npos ? std::nullopt : parseCount(res->substr(x + 1));
        if (!w || !h || *w < 320 || *h < 200 || *w > 16384 || *h > 16384) {
            aWhyNot = "--resolution needs WIDTHxHEIGHT (such as 1920x1080), not " + *res;
            return false;
        }
        v.width = *w;
        v.height = *h;
    }
    // With neither flag the saved setting stays as it is, which is why the plain option is tested
    // for true and not copied over.
    if (aParsed.options().vsync) {
        v.vsync = true;
    }
    if (aParsed.hasExtra("--no-vsync")) {
        if (aParsed.options().vsync) {
            aWhyNot = "--vsync and --no-vsync cannot go together";
            return false;
        }
        v.vsync = false;
    }
    if (auto cap = aParsed.extraValue("--frame-cap")) {
        auto n = parseCount(*cap);
        if (!n ||
            std::find(std::begin(GameSettings::kFrameCaps), std::end(GameSettings::kFrameCaps),
                      *n) == std::end(GameSettings::kFrameCaps)) {
            aWhyNot = "--frame-cap takes 30, 60, 90, 120, 144 or 0 (no cap), not " + *cap;
            return false;
        }
        v.frameCap = *n;
    }
    if (auto scale = aParsed.extraValue("--render-scale")) {
        // A whole number is taken as a percentage, except 1, which means the full size. "75" gives
        // 75 at once; "0.75" is no whole number, so it is read as a share and becomes 75. "1.0"
        // takes that second way too and gives 100.
        auto percent = parseCount(*scale);
        if (percent == 1) {
            percent = 100; // the whole screen, as a share
        } else if (!percent) {
            // A share such as 0.75.
            double share = 0;
            const char* end = scale->data() + scale->size();
            auto [ptr, ec] = std::from_chars(scale->data(), end, share);
            // The share must use up the whole text and lie above 0 and at most 1. Otherwise
            // percent stays empty and the range check below refuses it, as it does a share that is
            // too small, such as 0.1, which gives 10.
            if (ec == std::errc() && ptr == end && share > 0 && share <= 1) {
                percent = static_cast<int>(std::lround(share * 100));
            }
        }
        if (!percent || *percent < GameSettings::kMinRenderScale || *percent > 100) {
            aWhyNot = "--render-scale takes a share of the screen, 25 to 100 (%) or 0.25 to 1, "
                      "not " +
                      *scale;
            return false;
        }
        v.renderScale = *percent;
    }
    if (auto quality = aParsed.extraValue("--quality")) {
        const std::vector<std::string> names = {"low", "medium", "high"};
        auto it = std::find(names.begin(), names.end(), *quality);
        if (it == names.end()) {
            aWhyNot = "--quality takes low, medium or high, not " + *quality;
            return false;
        }
        // The position in the list is the stored level: low is 0, medium 1 and high 2.
        qualityOption = static_cast<int>(it - names.begin());
    }
    return true;
}

// The player's progress at quit, once the game has started up.
void saveProgressAtQuit() {
    // A session that ended before start-up finished, or whose start-up failed, has no progress of
    // its own, and saving then could replace a good save with unread data.
    if (StartUpCode::pRanOnce && StartUpCode::startUpError.empty()) {
        UserData::SaveProgress("at quit");
    }
}

// A track that could not be set up is a failed start: its message, and a
// non-zero exit instead of frames on a half-built track.
int trackSetUpFailure(int aRc) {
    // Call this after the loop has ended, since the message is read from TrackScript's shared
    // state. An exit code that already tells of a failure is kept; only 0 becomes 1.
    if (TrackScript::setUpError.empty()) {
        return aRc;
    }
    std::cerr << "pileup: the track could not be set up: " << TrackScript::setUpError << "\n";
    return aRc == 0 ? 1 : aRc;
}

} // namespace

// The order matters: options are checked first, then the folder, store and settings are opened,
// then the engine starts, then the boot scene runs, and only then is the first real scene chosen.
// Refused options and an unusable folder end with 2, a failure while carrying out a valid request
// mostly with 1.
int main(int argc, char** argv) {
    engine::App parsed(argc, argv);
    if (!parsed.ok()) {
        std::cerr << "pileup: " << parsed.error() << "\n" << engine::App::usage();
        return 2;
    }
    engine::AppOptions options = parsed.options();
    if (options.help) {
        std::cout << "pileup " << engine::App::version()
                  << ": a crash-and-destruction driving game\n"
                  << engine::App::usage() << kGameUsage;
        return 0;
    }
    if (options.version) {
        std::cout << "pileup " << engine::App::version() << "\n";
        return 0;
    }
    // The game's own options: flags stand alone, the others take the next word.
    const std::vector<std::string>& extras = options.extra;
    // This pass only checks the words; the values are read later by name. For "--track 3 --touch"
    // it accepts --track, skips the 3 and accepts --touch.
    for (size_t i = 0; i < extras.size(); ++i) {
        if (kGameFlags.count(extras[i])) {
            continue;
        }
        // A following word that starts with two dashes counts as the next option, so "--track
        // --touch" reports a missing value. A single dash is fine: "--report -" passes, and
        // "--track -1" passes here but is refused by the range check below.
        if (kGameOptions.count(extras[i]) && i + 1 < extras.size() &&
            !std::string_view(extras[i + 1]).starts_with("--")) {
            ++i;
            continue;
        }
        std::cerr << "pileup: "
                  << (kGameOptions.count(extras[i]) ? "missing value for " : "unknown option ")
                  << extras[i] << "\n"
                  << engine::App::usage() << kGameUsage;
        return 2;
    }
    // A replay brings its own seed, set-up and options: the session runs as it was recorded.
    const std::string recordPath = parsed.extraValue("--record").value_or("");
    const std::string replayPath = parsed.extraValue("--replay").value_or("");
    std::optional<engine::ReplayFile> replay;
    if (!replayPath.empty()) {
        // Each of these would change what the recorded input acts on, or record over a playback.
        // Since --record is among them, recording and playing back never happen in one session,
        // which the set-up of the recorder relies on.
        for (const char* clash :
             {"--autopilot", "--campaign", "--track", "--vehicle", "--runs", "--stage",
              "--unlock-triggers", "--touch", "--preview", "--record"}) {
            if (parsed.hasExtra(clash)) {
                std::cerr << "pileup: --replay plays the recorded session's own options: it "
                             "cannot take "
                          << clash << "\n";
                return 2;
            }
        }
        if (options.seed || options.dev) {
            std::cerr << "pileup: --replay plays the recorded session's own seed and options: "
                         "it cannot take --seed or --dev\n";
            return 2;
        }
        std::string why;
        // Loaded before the App with the final options is made, because the recording supplies the
        // seed, the screen size and the number of frames.
        replay = RunRecorder::Load(replayPath, &why);
        if (!replay) {
            std::cerr << "pileup: cannot play the replay " << replayPath << ": " << why << "\n";
            return 1;
        }
    }
    // Tested before the session is played; otherwise a bad path would show only when the recording
    // is finished and the session would be lost.
    if (!recordPath.empty() && !engine::App::canWriteFile(recordPath)) {
        std::cerr << "pileup: cannot write the recording to " << recordPath << "\n";
        return 2;
    }
    if (!recordPath.empty() && parsed.extraValue("--preview")) {
        std::cerr << "pileup: --record records a run, not a --preview\n";
        return 2;
    }
    // Without a replay this is an empty session, and the code below reads its fields only when
    // there is one.
    const RunRecorder::Session replayed =
        replay ? RunRecorder::SessionOf(*replay) : RunRecorder::Session();
    const bool campaign = !replay && parsed.extraValue("--campaign").has_value();
    // A campaign is an autopilot session even without --autopilot. In a replay the recorded flag
    // alone decides.
    const bool autopilot = replay ? replayed.autopilot : parsed.hasExtra("--autopilot") || campaign;
    Autopilot::Options pilot;
    if (auto track = parsed.extraValue("--track")) {
        auto n = parseCount(*track);
        if (!n || *n < 0) {
            std::cerr << "pileup: --track needs a track number, not " << *track << "\n";
            return 2;
        }
        pilot.track = *n;
    }
    if (auto runs = parsed.extraValue("--runs")) {
        auto n = parseCount(*runs);
        if (!n || *n < 1) {
            std::cerr << "pileup: --runs needs a count of 1 or more, not " << *runs << "\n";
            return 2;
        }
        pilot.runs = *n;
    }
    // The campaign's count goes into the same field as --runs, so the two cannot be given
    // together.
    if (auto runs = parsed.extraValue("--campaign")) {
        auto n = parseCount(*runs);
        if (!n || *n < 1) {
            std::cerr << "pileup: --campaign needs a count of 1 or more, not " << *runs << "\n";
            return 2;
        }
        if (parsed.extraValue("--runs") || parsed.extraValue("--vehicle")) {
            std::cerr << "pileup: --campaign plays its own runs in the player's vehicle: no "
                         "--runs or --vehicle with it\n";
            return 2;
        }
        pilot.runs = *n;
        pilot.campaign = true;
    }
    pilot.vehicle = parsed.extraValue("--vehicle").value_or("");
    // Must come before the App is built from these options. Setting the seed here also keeps the
    // clock from seeding the generator further down.
    if (replay) {
        pilot.track = replayed.track;
        pilot.vehicle = replayed.vehicle;
        pilot.runs = replayed.runs;
        options.dev = replayed.dev;
        options.seed = replay->seed;
        // The same screen as the recording's, unless a window sets its own.
        options.width = static_cast<int>(replay->screenWidth);
        options.height = static_cast<int>(replay->screenHeight);
        // The frame count of the recording is 64 bits wide and the option is an int, so a longer
        // one is cut to 2147483647 instead of wrapping to a negative number, which would read as
        // no limit.
        options.frames = static_cast<int>(std::min<uint64_t>(replay->frameCount, INT32_MAX));
    }
    const std::string reportPath = parsed.extraValue("--report").value_or("");
    // A lone dash means standard output and is not tested as a path.
    if (!reportPath.empty() && reportPath != "-" && !engine::App::canWriteFile(reportPath)) {
        std::cerr << "pileup: cannot write the report to " << reportPath << "\n";
        return 2;
    }
    if (replay && !autopilot && !reportPath.empty()) {
        std::cerr << "pileup: " << replayPath
                  << " records a session without the autopilot: it has no report to write\n";
        return 2;
    }
    pilot.unlockTriggers = replay ? replayed.unlockTriggers : parsed.hasExtra("--unlock-triggers");
    // These options have an effect only through the driver, so they are refused without it instead
    // of being ignored. A campaign passes, because it has already turned autopilot on.
    if (!autopilot && !replay &&
        (pilot.runs != 1 || !pilot.vehicle.empty() || !reportPath.empty() ||
         pilot.unlockTriggers)) {
        std::cerr << "pileup: --vehicle, --runs, --report and --unlock-triggers go with "
                     "--autopilot\n";
        return 2;
    }
    if (parsed.extraValue("--view") && !parsed.extraValue("--preview")) {
        std::cerr << "pileup: --view goes with --preview\n";
        return 2;
    }
    // In a replay both values come from the recording by now, so the rule holds for recorded
    // sessions as well.
    if (pilot.unlockTriggers && !options.dev) {
        std::cerr << "pileup: --unlock-triggers is a development option: it needs --dev\n";
        return 2;
    }
    // A negative count means that none was given; an explicit one is kept. The 270 frames over
    // three seconds make 90 frames a second. A replay is left out because it has its own length.
    if (!autopilot && !replay && options.mode == engine::AppOptions::Mode::Headless &&
        options.frames < 0) {
        // Without the driver nothing ends a run: a headless run is three seconds long.
        options.frames = 270;
    }
    // On a phone or tablet the on-screen controls drive; --touch makes a desktop one.
    InputMnager::touchScreen = replay ? replayed.touch : parsed.hasExtra("--touch");
    // This second App runs with the adjusted options, while parsed keeps the command line as typed
    // and goes on answering questions about the game's own options.
    engine::App app(options);
    const engine::AppOptions& opt = app.options();
    bool headless = opt.mode == engine::AppOptions::Mode::Headless;
    engine::log::setQuiet(!opt.dev);

    std::string dataDir = engine::Prefs::defaultDirectory(opt.dataDir);
    // Needed in a replay too: its save stays in memory, but the settings are still read from this
    // folder and the log goes there by default.
    if (!pUsableFolder(dataDir)) {
        std::cerr << "pileup: cannot keep the saved game in " << dataDir
                  << ": it is not a folder the game can write to\n";
        return 2;
    }
    const std::string logFile = opt.logFile.empty() ? dataDir + "/pileup.log" : opt.logFile;
    engine::log::setFile(logFile);
    if (replay) {
        // The save as it stood when the session was recorded, in memory only.
        engine::Prefs::instance().openInMemory();
        std::string why;
        if (!engine::Prefs::instance().readText(*replay->find("save"), &why)) {
            std::cerr << "pileup: cannot play the replay " << replayPath
                      << ": its saved game cannot be read: " << why << "\n";
            return 1;
        }
    } else {
        engine::Prefs::instance().open(dataDir + "/prefs.json");
    }
    // Outside the preference store, so a new version's clean start keeps them. A
    // replay plays with them as they are and changes nothing in them.
    GameSettings::Open(dataDir + "/settings.json");
    {
        std::string whyNot;
        // Runs after Open, so that the command line overrides what was read from the file. The
        // other way round the saved values would win.
        if (!pDisplayOptions(parsed, whyNot)) {
            std::cerr << "pileup: " << whyNot << "\n";
            return 2;
        }
        if (!replay) {
            GameSettings::Commit();
        }
        // The window opens as the player left it (offscreen pictures keep their size).
        const GameSettings::Values& v = GameSettings::values();
        // Only a window takes the saved size and mode; headless and offscreen sessions keep the
        // size from their options. A mode text in the settings that cannot be parsed falls back to
        // a plain window.
        if (opt.mode == engine::AppOptions::Mode::Windowed) {
            app.setResolution(v.width, v.height);
            app.setWindowMode(
                engine::App::parseWindowMode(v.windowMode).value_or(engine::WindowMode::Windowed));
        }
        app.setVsync(v.vsync);
    }
    // Without a given seed the clock supplies one, so runs differ. It has to be set before the
    // recorder and the driver ask the generator for its seed, or they would note another one than
    // the session uses.
    if (!opt.seed) {
        engine::Random::global().setSeed(
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    }

    engine::Runtime runtime;
    try {
        // Once this has succeeded, an early return before the main loop must call
        // app.stop(runtime) first, as those below do.
        app.start(runtime);
    } catch (const std::exception& e) {
        std::cerr << "pileup: " << e.what() << "\n";
        return 1;
    }
    runtime.resources().addRoot(exeDirectory() + "/assets");
    if (!opt.assets.empty()) {
        runtime.resources().addRoot(opt.assets);
    }
    // Loaders, behaviours and scenes are registered before the first scene is loaded, because
    // scenes are then asked for by name.
    engine::registerCoreLoaders(runtime);
    RegisterGameBehaviours();
    RegisterGameScenes(runtime);
    // Leaves before the boot scene, so listing the names does not read or change the saved game.
    if (parsed.hasExtra("--list-resources")) {
        for (const std::string& name : runtime.resources().listNames()) {
            std::cout << name << "\n";
        }
        app.stop(runtime);
        return 0;
    }

    // The controls before anything is recorded: the recording keeps them, and a
    // replay drives with its own.
    GameSettings::LoadBindings();
    if (replay) {
        // Comes before the recorded controls are applied, so that they replace the player's
        // bindings for this session only and not in the settings file.
        GameSettings::KeepInMemory();
        std::string why;
        if (!RunRecorder::ApplyControls(runtime, *replay, &why)) {
            std::cerr << "pileup: cannot play the replay " << replayPath << ": " << why << "\n";
            app.stop(runtime);
            return 1;
        }
    }
    RunRecorder recorder;
    if (!recordPath.empty()) {
        // These fields are what the replay branches of main read back. An option that changes how
        // a session plays has to be stored here and restored there, or the recorded input will
        // meet a different game.
        RunRecorder::Session session;
        session.autopilot = autopilot;
        session.track = pilot.track;
        session.vehicle = pilot.vehicle;
        session.runs = pilot.runs;
        session.unlockTriggers = pilot.unlockTriggers;
        session.touch = InputMnager::touchScreen;
        session.dev = opt.dev;
        session.stage = parsed.extraValue("--stage").value_or("");
        // Takes the seed and the store's text before the boot scene, which may clear or rewrite
        // the store. A replay reads that text back and then boots from the same state.
        recorder.StartRecording(runtime, session, engine::Random::global().seed(),
                                engine::Prefs::instance().text());
    } else if (replay) {
        recorder.StartPlayback(runtime, *replay);
    }
    // Loaded at once and not at the next frame, so that the error text can be tested on the
    // following line.
    runtime.loadSceneNow("Boot");
    if (!StartUpCode::startUpError.empty()) {
        std::cerr << "pileup: start-up failed: " << StartUpCode::startUpError << "\n";
        app.stop(runtime);
        return 1;
    }
    // Start-up may have started the store anew (a new version): the options come back.
    GameSettings::RestoreStoreOptions();
    // Comes after the stored options are restored, so the command line wins over the player's
    // saved quality.
    if (qualityOption >= 0) {
        engine::Prefs::instance().setInt("QualitySettings", qualityOption);
    }
    // Points at a local variable, so it is set back to null after the loop, together with the
    // resize callback, before main returns.
    GameSettings::app = &app;
    // A window resized by its edge keeps that size next time.
    app.onWindowResized = [](int aWidth, int aHeight) {
        GameSettings::values().width = aWidth;
        GameSettings::values().height = aHeight;
        GameSettings::Commit();
    };
    // Looks for the exact word in the raw arguments, because only its presence matters here and
    // not its value. It is set before ApplyAll, which puts the settings into effect.
    GameSettings::commandLineCap = std::any_of(
        argv + 1, argv + argc, [](const char* a) { return std::string_view(a) == "--fps"; });
    GameSettings::ApplyAll();
    Autopilot* driver = nullptr;
    if (autopilot) {
        // Read back from the generator, so the driver also learns a seed that came from the clock.
        pilot.seed = engine::Random::global().seed();
        pilot.logFile = logFile;
        try {
            // A set-up the driver refuses arrives as a GameError and ends with 2, like other
            // refused options.
            driver = Autopilot::Create(runtime, pilot);
        } catch (const GameError& e) {
            std::cerr << "pileup: " << e.what() << "\n";
            app.stop(runtime);
            return 2;
        }
        driver->BeginRun();
        const std::string stage =
            replay ? replayed.stage : parsed.extraValue("--stage").value_or("");
        // A campaign handles the stage itself and stops when it gets to that screen. Other
        // autopilot runs get a component on the driver's object that sets the screen up.
        if (pilot.campaign && !stage.empty()) {
            driver->holdAt = stage; // the campaign stops on that screen
        } else if (!stage.empty()) {
            driver->object().add<InterfaceStage>()->stage = stage;
        }
        // The rfind call tests for a prefix, so "replay", "replay-side" and "replay-above" all
        // match. "results" has to match in full: "results-count" does not keep the run going.
        if (stage == "results" || stage.rfind("replay", 0) == 0) {
            driver->KeepRunningWhenDone(); // the replay plays on the results screen
        }
    } else if (auto preview = parsed.extraValue("--preview")) {
        if (!RegisterPreviewScene(runtime, *preview, parsed.extraValue("--view").value_or(""))) {
            std::cerr << "pileup: no template named " << *preview << "\n";
            app.stop(runtime);
            return 2;
        }
        runtime.loadScene("Preview");
    } else if (pilot.track >= 0 && runtime.hasScene("Track")) {
        // Straight onto the track the player asked for, as if chosen on the menu.
        try {
            // Checked before Data::track is changed. A replay without the autopilot also comes
            // this way when its recording names a track.
            Autopilot::CheckTrack(runtime, pilot.track);
        } catch (const GameError& e) {
            std::cerr << "pileup: " << e.what() << "\n";
            app.stop(runtime);
            return 2;
        }
        Data::track = pilot.track;
        runtime.loadScene("Track");
    } else if (runtime.hasScene("Menu")) {
        // The usual start. The track scene is loaded directly only when there is no menu.
        runtime.loadScene("Menu");
    } else if (runtime.hasScene("Track")) {
        runtime.loadScene("Track");
    }
    // Returns when the session is over. The track's error is looked at only now because the scene
    // is set up inside the loop.
    int rc = trackSetUpFailure(app.run(runtime));
    if (!recordPath.empty()) {
        std::string why;
        // Done before the progress is saved. A recording that cannot be written turns a good exit
        // code into 1 but does not stop the saves below.
        if (!recorder.FinishRecording(runtime, recordPath, &why)) {
            std::cerr << "pileup: cannot write the recording to " << recordPath << ": " << why
                      << "\n";
            rc = rc == 0 ? 1 : rc;
        }
    }
    // First puts the progress into the store; the next call then writes the store, which also
    // holds values set outside the save text, such as the quality.
    saveProgressAtQuit();
    engine::Prefs::instance().save();
    GameSettings::Save();
    app.onWindowResized = nullptr;
    GameSettings::app = nullptr;
    // The driver exists only in autopilot sessions. It has to finish before its report is read,
    // and the report goes to one place: a summary without a path, JSON on standard output for a
    // dash, otherwise the file.
    if (driver != nullptr) {
        driver->Finish();
        if (reportPath.empty()) {
            std::cout << driver->report().Summary();
        } else if (reportPath == "-") {
            std::cout << driver->report().ToJson();
        } else if (!driver->report().Write(reportPath)) {
            std::cerr << "pileup: cannot write the report to " << reportPath << "\n";
            rc = rc == 0 ? 1 : rc;
        }
    } else if (headless) {
        printReport(runtime, dataDir);
    }
    return rc;
}
