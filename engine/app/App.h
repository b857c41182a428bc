// The application: parses the engine's command-line options and runs the
// frame loop in one of three modes from one binary: windowed (SDL2 window,
// OpenGL ES 3), offscreen (a real GL context with no display, for
// screenshots) and headless (no GL at all, fixed frame time, for tests and
// the autopilot). Not a game: scenes and behaviours come from the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Runtime;

// Windowed; borderless: a window covering the desktop at its own resolution;
// fullscreen: the display switched to the chosen resolution.
enum class WindowMode { Windowed, Borderless, Fullscreen };

struct AppOptions {
    enum class Mode { Windowed, Offscreen, Headless };
    Mode mode = Mode::Windowed;
    int width = 1280; // pixels (window or offscreen surface)
    int height = 720;
    bool fullscreen = false; // --fullscreen: borderless, as F11 toggles it
    WindowMode windowMode = WindowMode::Windowed;
    bool vsync = false;
    bool dev = false;
    int frames = -1; // stop after this many frames; -1 runs until quit
    // Pictures drawn a second at most (0: unlimited). The game's logic keeps its
    // 90 frames a second whatever this is; pictures between them are blended.
    int targetFps = 90;
    std::string screenshot; // PNG of the last frame (offscreen)
    std::optional<uint64_t> seed;
    std::string dataDir;
    std::string assets;         // extra asset root
    std::string audio = "auto"; // auto, system, none, loopback
    std::string audioOut;       // loopback: every frame's sound goes to this WAV file
    std::string logFile;
    bool help = false;    // --help / -h: print the usage and stop
    bool version = false; // --version: print the version and stop
    // Options the engine does not know, in order, for the game to read.
    std::vector<std::string> extra;
};

class App {
public:
    // Parses argv; check ok() before going on.
    App(int argc, char** argv);
    explicit App(AppOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    bool ok() const { return pError.empty(); }
    const std::string& error() const { return pError; }
    static std::string usage();
    static std::string version();
    // A file that can be written: its folder exists and takes files, and the path is
    // not a folder or a read-only file. Paths are checked before a run, not after it.
    static bool canWriteFile(const std::string& path);
    const AppOptions& options() const { return pOptions; }
    // True when the game's own flag ("--autopilot") was given.
    bool hasExtra(const std::string& flag) const;
    // The argument after a game option ("--report FILE"), if any.
    std::optional<std::string> extraValue(const std::string& option) const;

    // Opens the window and GL context (by mode), adds the input, audio, render,
    // animation and immediate-mode modules to the runtime, registers the engine's component
    // types and asset loaders, and applies --dev, --seed and --audio-out. Throws
    // std::runtime_error when offscreen rendering cannot start or the sound file
    // cannot be made.
    void start(Runtime& runtime);
    // The frame loop until quit or --frames; writes --screenshot and completes
    // --audio-out. Returns the exit code.
    int run(Runtime& runtime);
    // Closes the window and context (run() does it at its end).
    void stop(Runtime& runtime);

    // The frame-rate cap: pictures a second at most, 0 for unlimited (negative counts
    // as 0, above 1000 as 1000). Takes effect from the next picture; the game's logic
    // runs 90 frames a second whatever the cap, so its feel does not change.
    void setFrameRateCap(int fps);
    int frameRateCap() const { return pOptions.targetFps; }
    // Logic frames a second of game logic (fixed).
    static constexpr int kLogicRate = 90;
    // Logic frames run at most before each picture when the game falls behind.
    static constexpr int kMaxCatchUp = 8;
    bool fullscreen() const;
    void setFullscreen(bool on);

    // ---- the display, changed at once (windowed mode only; offscreen and
    // headless runs keep their surface and only remember the choice)
    WindowMode windowMode() const;
    void setWindowMode(WindowMode mode);
    // The window's size when windowed, the display mode when fullscreen.
    void setResolution(int width, int height);
    std::pair<int, int> resolution() const;
    // The sizes the display offers (largest first), or common sizes without a display.
    std::vector<std::pair<int, int>> resolutions() const;
    // Told the new size when the player (or the window manager) resizes the window
    // itself; the resolution follows it already.
    std::function<void(int width, int height)> onWindowResized;
    bool vsync() const { return pOptions.vsync; }
    void setVsync(bool on);
    static const char* windowModeName(WindowMode mode);
    static std::optional<WindowMode> parseWindowMode(const std::string& name);
    // Writes the current frame as PNG; false when there is no picture (headless).
    bool saveScreenshot(Runtime& runtime, const std::string& path);

    struct Platform;

private:
    AppOptions pOptions;
    std::string pError;
    std::unique_ptr<Platform> pPlatform;
};

// Registers the presentation modules' component types with the registry
// (AudioSource, Camera, Light, MeshRenderer, ParticleSystem, Animation, ...).
void registerPresentationTypes();
// Registers the loaders for clips, textures, materials, animation clips and templates.
void registerPresentationLoaders(Runtime& runtime);

} // namespace engine
