/*
 * Turns the command line into options, opens the window and GL context, and drives the runtime
 * until it quits. The constructor only parses and checks, leaving a problem in pError. start then
 * adds the subsystems that are absent and, unless headless, a Platform; a desktop without working
 * video falls back to headless. run keeps logic at a fixed rate and pictures at the cap, and ends
 * in stop, which detaches renderer and input before the Platform goes. They share pOptions: start
 * may change its mode, and the window setters keep its size and window mode current.
 */
#include "engine/app/App.h"

#include "engine/app/FrameBlend.h"
#include "engine/app/StartupBar.h"

#include "engine/anim/Animation.h"
#include "engine/assets/GltfLoader.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/input/SdlGamepads.h"
#include "engine/render/Camera.h"
#include "engine/render/ImmediateGui.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

// As near to the program's start as the engine gets: its static set-up.
const Clock::time_point kProgramStart = Clock::now();

// out is written only on success. stoll stops at the first character it cannot use, so the count
// is compared with the whole length: "12x" reads as 12 with 2 characters used and is refused. Text
// without a number, or one too large, throws and also gives false.
bool parseInt(const std::string& text, long long lo, long long hi, long long& out) {
    try {
        size_t used = 0;
        long long v = std::stoll(text, &used);
        if (used != text.size() || v < lo || v > hi) {
            return false;
        }
        out = v;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x && *x) || (w && *w);
}

// The display mode nearest to the size asked for (the desktop's when none is near).
void applyFullscreenMode(SDL_Window* window, int width, int height) {
    SDL_DisplayMode want{};
    want.w = width;
    want.h = height;
    SDL_DisplayMode got{};
    // SDL gives a negative index when it cannot tell the display; the first one is used then.
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    if (SDL_GetClosestDisplayMode(display, &want, &got) == nullptr) {
        SDL_GetDesktopDisplayMode(display, &got);
    }
    // Only exclusive fullscreen uses this mode. That is why callers set it before they switch the
    // window over, or while it is already in that state.
    SDL_SetWindowDisplayMode(window, &got);
}

// Works on the current GL context, so one must exist. An interval of -1 asks for adaptive sync;
// where the driver refuses it, the plain interval 1 is used. With vsync off the first call is
// skipped and the interval becomes 0.
void applySwapInterval(bool vsync) {
    // Adaptive sync first (a late frame tears instead of waiting a whole refresh).
    if (!vsync || SDL_GL_SetSwapInterval(-1) != 0) {
        SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    }
}

} // namespace

// SDL's window, GL context and game controllers, plus the event pump that
// turns SDL events into input events.
struct App::Platform : InputSource {
    // app and runtime are borrowed. start sets both before it hands this source to the input
    // system, and poll relies on app being set when it toggles fullscreen.
    App* app = nullptr;
    Runtime* runtime = nullptr;
    bool sdlStarted = false;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Follows the window events in poll. While it is set, run suspends the renderer and skips the
    // buffer swap.
    bool minimised = false;
    int windowedWidth = 0, windowedHeight = 0; // the size to go back to from fullscreen
    SdlGamepads pads;
    // Maps SDL's finger ids, which can be any 64-bit value, to small touch ids. These count up
    // from 0 and are not reused once a finger lifts.
    std::map<SDL_FingerID, int> fingers;
    int nextFinger = 0;

    ~Platform() override { close(); }

    bool rumble(float strength, float seconds) override { return pads.rumble(strength, seconds); }
    std::vector<std::string> gamepads() const override { return pads.names(); }

    // May run twice, from start on a failure and again from the destructor, so each handle is
    // cleared once it is released. The order matters: the context goes before its window, and
    // SDL_Quit comes last because the other calls need SDL running.
    void close() {
        pads.close();
        if (context) {
            SDL_GL_DeleteContext(context);
            context = nullptr;
        }
        if (window) {
            SDL_DestroyWindow(window);
            window = nullptr;
        }
        if (sdlStarted) {
            SDL_Quit();
            sdlStarted = false;
        }
    }

    void drawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window, &w, &h); }

    // The player dragged the window's edge (or the window manager maximised it):
    // that is its size from now on.
    void resized(int w, int h) {
        // The lower bounds are the ones setResolution clamps to. A size equal to the stored one is
        // dropped: setResolution stores its size before it resizes the window, so the event it
        // causes does not come back through onWindowResized as if the player had dragged the edge.
        if (app == nullptr || app->windowMode() != WindowMode::Windowed || w < 320 || h < 200 ||
            (w == app->pOptions.width && h == app->pOptions.height)) {
            return;
        }
        windowedWidth = w;
        windowedHeight = h;
        app->pOptions.width = w;
        app->pOptions.height = h;
        if (app->onWindowResized) {
            app->onWindowResized(w, h);
        }
    }

    // Window coordinates to drawable pixels (high-DPI).
    Vec2 toPixels(float x, float y) const {
        // Starting at 1 and dividing by at least 1 avoids a division by zero. A window 800 wide
        // with a drawable 1600 wide maps x = 100 to 200.
        int ww = 1, wh = 1, dw = 1, dh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        drawableSize(dw, dh);
        return Vec2(x * dw / std::max(1, ww), y * dh / std::max(1, wh));
    }

    static std::string keyName(SDL_Keycode sym) {
        return InputSystem::normalizeKeyName(SDL_GetKeyName(sym));
    }

    static void key(std::vector<InputEvent>& out, bool down, const std::string& name,
                    InputDevice device) {
        InputEvent e;
        e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
        e.device = device;
        e.key = name;
        out.push_back(e);
    }

    void poll(std::vector<InputEvent>& out) override {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            // The controllers see each event first and may add input of their own; one they claim
            // goes no further.
            if (pads.handle(ev, out)) {
                continue;
            }
            auto focus = [&out](bool gained) {
                InputEvent e;
                e.type = gained ? InputEvent::Type::FocusGained : InputEvent::Type::FocusLost;
                out.push_back(e);
            };
            switch (ev.type) {
            case SDL_QUIT:
                // Only a request: run tests it between logic frames and at the top of its loop, so
                // the current turn still finishes in order.
                if (runtime) {
                    runtime->requestQuit();
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                focus(false);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                focus(true);
                break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    minimised = true;
                    focus(false);
                } else if (ev.window.event == SDL_WINDOWEVENT_RESTORED ||
                           ev.window.event == SDL_WINDOWEVENT_SHOWN ||
                           ev.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
                    minimised = false;
                } else if (ev.window.event == SDL_WINDOWEVENT_RESIZED) {
                    resized(ev.window.data1, ev.window.data2);
                } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    focus(false);
                } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    focus(true);
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                bool down = ev.type == SDL_KEYDOWN;
                SDL_Keycode sym = ev.key.keysym.sym;
                // Held backspace and delete repeat in text, as typed letters do.
                if (down && (sym == SDLK_BACKSPACE || sym == SDLK_DELETE)) {
                    InputEvent t;
                    t.type = InputEvent::Type::Text;
                    t.device = InputDevice::Keyboard;
                    t.text = sym == SDLK_BACKSPACE ? "\b" : "\x7f";
                    out.push_back(t);
                }
                // Repeats stop here, after the text above and before the toggle below. A held key
                // thus gives one KeyDown, and holding F11 does not flip the window back and forth.
                if (ev.key.repeat) {
                    break;
                }
                if (down && (sym == SDLK_F11 || ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) &&
                                                 (ev.key.keysym.mod & KMOD_ALT)))) {
                    // Leaving here keeps the press from the game: Alt+Enter gives neither a
                    // KeyDown for Return nor the newline below.
                    app->setFullscreen(!app->fullscreen());
                    break;
                }
                key(out, down, keyName(sym), InputDevice::Keyboard);
                // SDL sends no text event for Return, so the newline is made here for text fields.
                // Repeats have already left, so holding Return adds just one.
                if (down && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)) {
                    InputEvent t;
                    t.type = InputEvent::Type::Text;
                    t.device = InputDevice::Keyboard;
                    t.text = "\n";
                    out.push_back(t);
                }
                break;
            }
            case SDL_TEXTINPUT: {
                InputEvent t;
                t.type = InputEvent::Type::Text;
                t.device = InputDevice::Keyboard;
                t.text = ev.text.text;
                out.push_back(t);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // SDL can copy a touch into mouse events. The finger cases below already report
                // touches, so a copy let through would make one tap count twice.
                if (ev.button.which == SDL_TOUCH_MOUSEID) {
                    break;
                }
                bool down = ev.type == SDL_MOUSEBUTTONDOWN;
                // Left is 0 and right is 1; the middle button and any side buttons share "mouse
                // 2".
                int index = ev.button.button == SDL_BUTTON_LEFT    ? 0
                            : ev.button.button == SDL_BUTTON_RIGHT ? 1
                                                                   : 2;
                key(out, down, "mouse " + std::to_string(index), InputDevice::Mouse);
                // The left button is also reported as a touch, after its key event, so code that
                // handles touches works with the mouse as well.
                if (index == 0) {
                    InputEvent t;
                    t.type = down ? InputEvent::Type::TouchDown : InputEvent::Type::TouchUp;
                    t.device = InputDevice::Mouse;
                    t.touchId = InputSystem::kMouseTouchId;
                    t.position =
                        toPixels(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
                    out.push_back(t);
                }
                break;
            }
            case SDL_MOUSEMOTION: {
                if (ev.motion.which == SDL_TOUCH_MOUSEID) {
                    break;
                }
                InputEvent t;
                // Sent for motion with or without a button held, so a move with the mouse's touch
                // id may come with no TouchDown before it.
                t.type = InputEvent::Type::TouchMove;
                t.device = InputDevice::Mouse;
                t.touchId = InputSystem::kMouseTouchId;
                t.position =
                    toPixels(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
                out.push_back(t);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                int w = 1, h = 1;
                drawableSize(w, h);
                InputEvent t;
                t.device = InputDevice::Mouse;
                if (ev.type == SDL_FINGERDOWN) {
                    // The id is assigned before the lookup below, so a press always finds its
                    // entry.
                    fingers[ev.tfinger.fingerId] = nextFinger++;
                    t.type = InputEvent::Type::TouchDown;
                } else {
                    t.type = ev.type == SDL_FINGERUP ? InputEvent::Type::TouchUp
                                                     : InputEvent::Type::TouchMove;
                }
                auto it = fingers.find(ev.tfinger.fingerId);
                // A move or release of a finger whose press was not seen has no id and is dropped.
                if (it == fingers.end()) {
                    break;
                }
                t.touchId = it->second;
                // SDL reports fingers as fractions of the window, so they are scaled by the
                // drawable size directly and not through toPixels: 0.5 on a drawable 1920 wide is
                // 960.
                t.position = Vec2(ev.tfinger.x * w, ev.tfinger.y * h);
                if (ev.type == SDL_FINGERUP) {
                    // The touch id has been copied to the event by now, so the iterator is no
                    // longer needed.
                    fingers.erase(it);
                }
                out.push_back(t);
                break;
            }
            default:
                break;
            }
        }
    }
};

App::App(AppOptions options) : pOptions(std::move(options)) {}

App::App(int argc, char** argv) {
    AppOptions& o = pOptions;
    bool headless = false, offscreen = false;
    // Stops at the first problem, so pError keeps that one. Options that take a value move i on
    // through next, which keeps the value from being read as an option.
    for (int i = 1; i < argc && pError.empty(); ++i) {
        std::string a = argv[i];
        auto next = [&](std::string& out) {
            // "--screenshot --frames 5" is a forgotten file name, not a file called "--frames".
            if (i + 1 >= argc || std::string_view(argv[i + 1]).starts_with("--")) {
                pError = "option " + a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        // On false, pError is already set, by next for a missing value or here for a bad one, so
        // callers just leave the option unchanged.
        auto number = [&](long long lo, long long hi, long long& out) {
            std::string v;
            if (!next(v)) {
                return false;
            }
            if (!parseInt(v, lo, hi, out)) {
                pError = "option " + a + " needs a whole number from " + std::to_string(lo) +
                         " to " + std::to_string(hi) + ", not \"" + v + "\"";
                return false;
            }
            return true;
        };
        long long n = 0;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            headless = true;
        } else if (a == "--offscreen") {
            offscreen = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
            // The command line reaches only borderless fullscreen; exclusive fullscreen is chosen
            // through AppOptions or setWindowMode.
            o.windowMode = WindowMode::Borderless;
        } else if (a == "--vsync") {
            o.vsync = true;
        } else if (a == "--dev") {
            o.dev = true;
        } else if (a == "--screenshot") {
            next(o.screenshot);
        } else if (a == "--frames") {
            if (number(1, 100000000, n)) {
                o.frames = static_cast<int>(n);
            }
        } else if (a == "--width") {
            if (number(16, 16384, n)) {
                o.width = static_cast<int>(n);
            }
        } else if (a == "--height") {
            if (number(16, 16384, n)) {
                o.height = static_cast<int>(n);
            }
        } else if (a == "--fps") {
            if (number(0, 1000, n)) {
                o.targetFps = static_cast<int>(n);
            }
        } else if (a == "--seed") {
            std::string v;
            if (next(v)) {
                // Digits only: stoull would turn "-5" into 2^64 - 5.
                uint64_t seed = 0;
                // from_chars reports overflow through ec and stops at the first character that is
                // not a digit, so end has to reach the end of the text: "12a" stops after 2
                // characters and is refused.
                auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
                if (v.empty() || ec != std::errc() || end != v.data() + v.size()) {
                    pError = "option --seed needs a whole number from 0 to " +
                             std::to_string(UINT64_MAX) + ", not \"" + v + "\"";
                } else {
                    o.seed = seed;
                }
            }
        } else if (a == "--data-dir") {
            next(o.dataDir);
        } else if (a == "--assets") {
            next(o.assets);
        } else if (a == "--log") {
            next(o.logFile);
        } else if (a == "--audio") {
            if (next(o.audio) && o.audio != "auto" && o.audio != "system" && o.audio != "none" &&
                o.audio != "loopback") {
                pError = "option --audio takes auto, system, none or loopback";
            }
        } else if (a == "--audio-out") {
            next(o.audioOut);
        } else {
            // An unknown word is no error here. It is kept in order, a value as its own entry
            // after its option, for hasExtra and extraValue to search.
            o.extra.push_back(a);
        }
    }
    if (pError.empty() && !o.audioOut.empty() && o.audio != "loopback") {
        // Only the loopback device hands its samples back to be written.
        pError = "--audio-out needs --audio loopback";
    }
    // Tests the local flags because o.mode is not settled until further down.
    if (pError.empty() && headless && (offscreen || !o.screenshot.empty())) {
        pError = "--headless draws nothing: it cannot take --offscreen or --screenshot";
    }
    // Paths are checked now, not after a whole run has been rendered or played.
    if (pError.empty() && !o.help && !o.version) {
        std::error_code ec;
        if (!o.screenshot.empty() && !App::canWriteFile(o.screenshot)) {
            pError = "cannot write the screenshot to " + o.screenshot;
        } else if (!o.audioOut.empty() && !App::canWriteFile(o.audioOut)) {
            pError = "cannot write the sound to " + o.audioOut;
        } else if (!o.logFile.empty() && !App::canWriteFile(o.logFile)) {
            pError = "cannot write the log to " + o.logFile;
        } else if (!o.assets.empty() && !std::filesystem::is_directory(o.assets, ec)) {
            pError = "--assets " + o.assets + " is not a folder";
        }
    }
    // An explicit flag decides first, and a screenshot alone implies offscreen. With neither, a
    // missing display makes the run headless; otherwise the mode keeps the default of AppOptions.
    if (headless) {
        o.mode = AppOptions::Mode::Headless;
    } else if (offscreen || !o.screenshot.empty()) {
        o.mode = AppOptions::Mode::Offscreen;
    } else if (!haveDisplay()) {
        o.mode = AppOptions::Mode::Headless;
    }
    // run takes the screenshot when the frame limit is reached, so without a limit it would not be
    // taken at all. One frame is enough for a picture.
    if (o.frames < 0 && !o.screenshot.empty()) {
        o.frames = 1;
    }
}

// Defined here because deleting the Platform needs its full definition, which only this source
// file has.
App::~App() = default;

std::string App::usage() {
    return "usage: pileup [--headless | --offscreen] [--screenshot FILE.png] [--frames N]\n"
           "              [--width W] [--height H] [--fullscreen] [--vsync] [--fps N]\n"
           "              [--seed N] [--data-dir DIR] [--assets DIR] [--log FILE]\n"
           "              [--audio auto|system|none|loopback] [--audio-out FILE.wav] [--dev]\n"
           "              [--help] [--version]\n";
}

// Tests without creating or emptying anything. The parent folder must be writable, and an existing
// target must be a writable non-folder; a bare "out.png" has an empty parent, which becomes ".".
// Things can change before the file is opened, so the later writes still report their own
// failures.
bool App::canWriteFile(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) {
        parent = ".";
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(parent, ec) || ::access(parent.c_str(), W_OK) != 0) {
        return false;
    }
    return !std::filesystem::exists(path, ec) ||
           (!std::filesystem::is_directory(path, ec) && ::access(path.c_str(), W_OK) == 0);
}

std::string App::version() {
    return PILEUP_VERSION;
}

bool App::hasExtra(const std::string& flag) const {
    return std::find(pOptions.extra.begin(), pOptions.extra.end(), flag) != pOptions.extra.end();
}

// Gives the entry after the first match, or nothing when the option is absent or comes last. With
// the extras "--level 3", asking for "--level" gives "3".
std::optional<std::string> App::extraValue(const std::string& option) const {
    auto it = std::find(pOptions.extra.begin(), pOptions.extra.end(), option);
    if (it == pOptions.extra.end() || it + 1 == pOptions.extra.end()) {
        return std::nullopt;
    }
    return *(it + 1);
}

void registerPresentationTypes() {
    AudioSource::registerType();
    AudioListener::registerType();
    MeshRenderer::registerType();
    ParticleSystem::registerType();
    Light::registerType();
    Camera::registerType();
    Animation::registerType();
}

void registerPresentationLoaders(Runtime& runtime) {
    AudioSystem::registerLoaders(runtime.resources());
    RenderSystem::registerLoaders(runtime.resources());
    registerGltfLoaders(runtime);
}

// Subsystems already in the runtime are kept, so a caller can put in its own beforehand. Throws
// when sound capture cannot begin, when offscreen video fails or when the renderer rejects the
// context; a windowed run without video carries on headless instead.
void App::start(Runtime& runtime) {
    registerPresentationTypes();
    registerPresentationLoaders(runtime);
    runtime.devMode = pOptions.dev;
    runtime.headless = pOptions.mode == AppOptions::Mode::Headless;
    if (pOptions.seed) {
        Random::global().setSeed(*pOptions.seed);
    }

    auto* input = runtime.subsystem<InputSystem>();
    if (!input) {
        input = runtime.addSubsystem<InputSystem>();
    }
    if (!runtime.subsystem<AudioSystem>()) {
        // "auto" opens the sound device only for a windowed run. The subsystem is added even with
        // no backend, so code that looks it up still finds one.
        AudioSystem::Backend backend = AudioSystem::Backend::None;
        if (pOptions.audio == "system" ||
            (pOptions.audio == "auto" && pOptions.mode == AppOptions::Mode::Windowed)) {
            backend = AudioSystem::Backend::System;
        } else if (pOptions.audio == "loopback") {
            backend = AudioSystem::Backend::Loopback;
        }
        if (backend == AudioSystem::Backend::None) {
            log::info("audio: sound is off in this mode");
        }
        runtime.addSubsystem<AudioSystem>(backend);
    }
    if (!pOptions.audioOut.empty()) {
        auto* audio = runtime.subsystem<AudioSystem>();
        // The constructor checked the options, but an AudioSystem added by the caller may use
        // another backend, so the real one is asked.
        if (audio->backend() != AudioSystem::Backend::Loopback) {
            throw std::runtime_error("--audio-out needs the loopback sound device");
        }
        if (!audio->startCapture(pOptions.audioOut)) {
            throw std::runtime_error("cannot write the sound to " + pOptions.audioOut);
        }
    }
    auto* render = runtime.subsystem<RenderSystem>();
    if (!render) {
        render = runtime.addSubsystem<RenderSystem>();
    }
    if (!runtime.subsystem<AnimationSystem>()) {
        runtime.addSubsystem<AnimationSystem>();
    }
    if (!runtime.subsystem<ImmediateGui>()) {
        runtime.addSubsystem<ImmediateGui>();
    }
    // Done before the headless return, so a run without a picture still has the requested target
    // size.
    render->setTargetSize(pOptions.width, pOptions.height);
    if (pOptions.mode == AppOptions::Mode::Headless) {
        return;
    }

    auto platform = std::make_unique<Platform>();
    platform->app = this;
    platform->runtime = &runtime;
    bool offscreen = pOptions.mode == AppOptions::Mode::Offscreen;
    if (offscreen) {
        // SDL picks its video driver in SDL_Init, so this hint has to come first.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    // Turns off SDL's own translation between touch and mouse, as poll reports each of them
    // itself.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Offscreen runs leave the controllers out, so a connected pad cannot affect a run that should
    // repeat for its seed.
    Uint32 subsystems = SDL_INIT_VIDEO | (offscreen ? 0 : SDL_INIT_GAMECONTROLLER);
    std::string failure;
    if (SDL_Init(subsystems) != 0) {
        failure = std::string("cannot start video: ") + SDL_GetError();
    } else {
        platform->sdlStarted = true;
        // These attributes count only for windows and contexts created after them, so they must
        // stay above SDL_CreateWindow.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        Uint32 flags = SDL_WINDOW_OPENGL;
        if (!offscreen) {
            SdlGamepads::addMappingsFromFile(Prefs::defaultDirectory(pOptions.dataDir) +
                                             "/gamecontrollerdb.txt");
            flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
            if (pOptions.windowMode == WindowMode::Borderless) {
                flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
            }
        }
        platform->window =
            SDL_CreateWindow("Pileup", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             pOptions.width, pOptions.height, flags);
        if (!platform->window) {
            failure = std::string("cannot open a window: ") + SDL_GetError();
        } else {
            // Stored before any switch to exclusive fullscreen, so leaving it later returns to the
            // size asked for and not to the screen's.
            platform->windowedWidth = pOptions.width;
            platform->windowedHeight = pOptions.height;
            // Borderless was handled by a creation flag. Exclusive fullscreen waits until now
            // because its display mode is set on an existing window.
            if (!offscreen && pOptions.windowMode == WindowMode::Fullscreen) {
                applyFullscreenMode(platform->window, pOptions.width, pOptions.height);
                SDL_SetWindowFullscreen(platform->window, SDL_WINDOW_FULLSCREEN);
            }
            platform->context = SDL_GL_CreateContext(platform->window);
            if (!platform->context) {
                failure = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
            }
        }
    }
    if (!failure.empty()) {
        // Releases whatever was made before the failure; the SDL error text has already been
        // copied to the message. Offscreen runs throw since their picture is the point, while a
        // desktop run goes on.
        platform->close();
        if (offscreen) {
            throw std::runtime_error(failure);
        }
        // A desktop without working GL still runs the game, without a picture.
        log::warning(failure + "; running headless");
        // Both flags change together: run and the window methods look at the mode, and the runtime
        // has its own copy.
        pOptions.mode = AppOptions::Mode::Headless;
        runtime.headless = true;
        return;
    }
    // The frame limiter paces the game; vsync only when asked for.
    applySwapInterval(pOptions.vsync);
    int w = 0, h = 0;
    platform->drawableSize(w, h);
    log::info(std::string("video: ") + SDL_GetCurrentVideoDriver() + ", " +
              (offscreen ? "offscreen surface " : "window ") + std::to_string(w) + "x" +
              std::to_string(h) + (pOptions.fullscreen && !offscreen ? ", fullscreen" : ""));
    try {
        render->attachContext(w, h);
    } catch (const std::exception& e) {
        // The platform is still local here, so pPlatform stays empty and a later stop has nothing
        // to undo.
        platform->close();
        throw std::runtime_error(std::string("renderer: ") + e.what());
    }
    if (!offscreen) {
        SDL_StartTextInput();
    }
    // Stored only once everything works. Elsewhere an empty pPlatform means there is no window or
    // context to use.
    pPlatform = std::move(platform);
    // The platform lives as long as the App; the input system only borrows it.
    input->addSource(std::shared_ptr<InputSource>(pPlatform.get(), [](InputSource*) {}));
}

void App::setFrameRateCap(int fps) {
    // 0 means no cap: run waits only for a cap above 0. It reads the value every turn, so a change
    // counts from the next picture.
    pOptions.targetFps = std::clamp(fps, 0, 1000);
}

bool App::fullscreen() const {
    return windowMode() != WindowMode::Windowed;
}

void App::setFullscreen(bool on) {
    // F11 and Alt+Enter: between the window and a borderless fullscreen.
    setWindowMode(on ? WindowMode::Borderless : WindowMode::Windowed);
}

const char* App::windowModeName(WindowMode mode) {
    switch (mode) {
    case WindowMode::Borderless:
        return "borderless";
    case WindowMode::Fullscreen:
        return "fullscreen";
    default:
        return "windowed";
    }
}

std::optional<WindowMode> App::parseWindowMode(const std::string& name) {
    for (WindowMode m : {WindowMode::Windowed, WindowMode::Borderless, WindowMode::Fullscreen}) {
        if (name == windowModeName(m)) {
            return m;
        }
    }
    return std::nullopt;
}

WindowMode App::windowMode() const {
    // Without a live desktop window the answer is the stored choice; with one, SDL is asked for
    // the state the window is really in.
    if (!pPlatform || !pPlatform->window || pOptions.mode != AppOptions::Mode::Windowed) {
        return pOptions.windowMode;
    }
    const Uint32 flags = SDL_GetWindowFlags(pPlatform->window);
    // The desktop flag contains the plain fullscreen bit, so the whole mask is compared and
    // borderless is tested first. Testing for any shared bit would report exclusive fullscreen as
    // borderless.
    if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP) {
        return WindowMode::Borderless;
    }
    return (flags & SDL_WINDOW_FULLSCREEN) ? WindowMode::Fullscreen : WindowMode::Windowed;
}

void App::setWindowMode(WindowMode mode) {
    // Read before pOptions changes, because without a window windowMode answers from pOptions and
    // would return the new mode.
    const WindowMode was = windowMode();
    // The choice is stored even when there is no window to change, so windowMode can still report
    // it.
    pOptions.windowMode = mode;
    pOptions.fullscreen = mode != WindowMode::Windowed;
    if (!pPlatform || !pPlatform->window || pOptions.mode != AppOptions::Mode::Windowed ||
        mode == was) {
        return;
    }
    SDL_Window* window = pPlatform->window;
    if (was == WindowMode::Windowed) {
        // Saved only when leaving the window. On a change between the two fullscreen kinds this
        // would record the screen's size as the window's.
        SDL_GetWindowSize(window, &pPlatform->windowedWidth, &pPlatform->windowedHeight);
    }
    Uint32 flag = 0;
    if (mode == WindowMode::Borderless) {
        flag = SDL_WINDOW_FULLSCREEN_DESKTOP;
    } else if (mode == WindowMode::Fullscreen) {
        flag = SDL_WINDOW_FULLSCREEN;
        applyFullscreenMode(pPlatform->window, pOptions.width, pOptions.height);
    }
    if (SDL_SetWindowFullscreen(window, flag) != 0) {
        log::warning(std::string("cannot switch to ") + windowModeName(mode) + ": " +
                     SDL_GetError());
        // The window did not change, so the stored choice goes back to match it.
        pOptions.windowMode = was;
        pOptions.fullscreen = was != WindowMode::Windowed;
        return;
    }
    // Without a window manager the window keeps the screen's size: give it its own back.
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (mode == WindowMode::Windowed && pPlatform->windowedWidth > 0 &&
        (w != pPlatform->windowedWidth || h != pPlatform->windowedHeight)) {
        SDL_SetWindowSize(window, pPlatform->windowedWidth, pPlatform->windowedHeight);
    }
    log::info(std::string("display: ") + windowModeName(mode));
}

void App::setResolution(int width, int height) {
    // Clamped even without a window, so the stored size stays within 320x200 and 16384x16384.
    width = std::clamp(width, 320, 16384);
    height = std::clamp(height, 200, 16384);
    pOptions.width = width;
    pOptions.height = height;
    if (!pPlatform || !pPlatform->window || pOptions.mode != AppOptions::Mode::Windowed) {
        return;
    }
    // Goes by the window's present state. A borderless window is not resized; the new size waits
    // until it becomes a plain window again.
    switch (windowMode()) {
    case WindowMode::Windowed:
        pPlatform->windowedWidth = width;
        pPlatform->windowedHeight = height;
        SDL_SetWindowSize(pPlatform->window, width, height);
        SDL_SetWindowPosition(pPlatform->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        break;
    case WindowMode::Fullscreen:
        applyFullscreenMode(pPlatform->window, pOptions.width, pOptions.height);
        break;
    case WindowMode::Borderless:
        // Covers the desktop; the size is kept for the window and for fullscreen.
        pPlatform->windowedWidth = width;
        pPlatform->windowedHeight = height;
        break;
    }
}

std::pair<int, int> App::resolution() const {
    return {pOptions.width, pOptions.height};
}

std::vector<std::pair<int, int>> App::resolutions() const {
    std::vector<std::pair<int, int>> out;
    if (pPlatform && pPlatform->window && pOptions.mode == AppOptions::Mode::Windowed) {
        const int display = std::max(0, SDL_GetWindowDisplayIndex(pPlatform->window));
        for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n; ++i) {
            SDL_DisplayMode m{};
            if (SDL_GetDisplayMode(display, i, &m) == 0 && m.w >= 640 && m.h >= 360) {
                out.emplace_back(m.w, m.h);
            }
        }
    }
    // Used without a desktop window, or when the display lists no mode of at least 640x360, so the
    // list is not empty.
    if (out.empty()) {
        out = {{3840, 2160}, {2560, 1440}, {1920, 1080}, {1600, 900},
               {1366, 768},  {1280, 720},  {1024, 768}};
    }
    // A display lists one size several times for different refresh rates. unique drops only
    // neighbours, so sorting must come first; the descending order puts the widest first.
    std::sort(out.begin(), out.end(), std::greater<>());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void App::setVsync(bool on) {
    pOptions.vsync = on;
    // The stored choice is enough without a context, and a swap interval can only be set on one.
    if (pPlatform && pPlatform->context) {
        applySwapInterval(on);
    }
}

bool App::saveScreenshot(Runtime& runtime, const std::string& path) {
    auto* render = runtime.subsystem<RenderSystem>();
    if (!render || !render->hasContext()) {
        log::error("no picture to save in headless mode: " + path);
        return false;
    }
    return writePng(path, render->targetWidth(), render->targetHeight(), render->readPixels());
}

int App::run(Runtime& runtime) {
    // Logic runs 90 frames a second of real time whatever the display does: many
    // per-frame steps of the game are not scaled by time. The cap only sets how
    // often a picture is drawn; pictures between logic frames blend the poses of
    // the last two. Headless and offscreen runs count time instead of measuring
    // it (a picture every 1/cap s), so a run is the same for its seed at any cap.
    const bool fixedStep = pOptions.mode != AppOptions::Mode::Windowed || !pPlatform;
    const bool drawing = pOptions.mode != AppOptions::Mode::Headless;
    const double logicStep = 1.0 / kLogicRate;
    auto* render = runtime.subsystem<RenderSystem>();
    int exitCode = 0;
    int frame = 0;
    double owed = 0; // real time not yet run as logic frames, s (<= 0: logic is ahead)
    Clock::time_point last = Clock::now();
    Clock::time_point due = last;
    Clock::time_point runStart = last;
    std::vector<float> frameTimes; // windowed runs: for the frame-rate line at the end
    bool firstShown = false;
    FrameBlend blend;
    // A negative frames value means no limit.
    auto limitReached = [&] { return pOptions.frames >= 0 && frame >= pOptions.frames; };
    // A window shows the start-up's own bar while the first frame loads the game:
    // each file loaded moves it on, a few pictures a second.
    std::unique_ptr<StartupBar> bar;
    if (pOptions.mode == AppOptions::Mode::Windowed && pPlatform && render &&
        render->hasContext()) {
        bar = std::make_unique<StartupBar>(Prefs::defaultDirectory(pOptions.dataDir) +
                                           "/startup-loads.txt");
        auto show = [this, render, b = bar.get()] {
            int w = 0, h = 0;
            pPlatform->drawableSize(w, h);
            render->setTargetSize(w, h);
            render->drawStartupBar(b->fraction());
            SDL_GL_SwapWindow(pPlatform->window);
            SDL_PumpEvents(); // the window stays answering while the game loads
        };
        // Draws the bar once at the start, as the observer below does so only after a file has
        // loaded.
        show();
        // The observer holds plain pointers to the bar and to objects of this run. It must be
        // removed before the bar is destroyed or run returns.
        runtime.resources().setLoadObserver([b = bar.get(), show](const std::string&) {
            b->loaded();
            if (b->due(Clock::now())) {
                show();
            }
        });
    }
    auto endBar = [&] {
        if (bar) {
            // The observer goes first: a load reported after the reset would reach a deleted bar.
            runtime.resources().setLoadObserver({});
            bar->finish();
            bar.reset();
        }
    };
    while (!runtime.quitRequested() && !limitReached()) {
        Clock::time_point begin = Clock::now();
        const int cap = pOptions.targetFps;
        if (fixedStep) {
            // Headless draws nothing: one logic frame a turn. Offscreen counts the
            // display's time at the cap (unlimited: a picture a logic frame).
            owed += drawing && cap > 0 ? 1.0 / cap : logicStep;
        } else {
            owed += std::chrono::duration<double>(begin - last).count();
        }
        last = begin;
        if (pPlatform && render) {
            int w = 0, h = 0;
            pPlatform->drawableSize(w, h);
            // Asked again every turn, so the picture follows a resized window or a switch to
            // fullscreen.
            render->setTargetSize(w, h);
            render->setSuspended(pPlatform->minimised);
        }
        // Catch up a few logic frames at most; a longer stall slows the game
        // down instead of running a burst of frames at once.
        blend.restore();
        int ran = 0;
        // The small margin absorbs rounding, since repeated subtraction can leave a tiny rest that
        // would run one frame too many. Quit and the frame limit are tested between logic frames
        // too, so catching up does not run past --frames.
        while (owed > 1e-9 && ran < kMaxCatchUp && !runtime.quitRequested() && !limitReached()) {
            // Headless "draws" every frame (a no-op without GL), as it always has.
            runtime.frame(logicStep, !drawing);
            owed -= logicStep;
            ++ran;
            ++frame;
            if (runtime.consumeClockRestart()) {
                // A scene was built: its load is not owed as logic, and nothing blends from
                // the old scene.
                last = Clock::now();
                // Only a positive debt is dropped; when logic is already ahead it stays ahead.
                owed = std::min(owed, 0.0);
                blend.reset();
            }
            if (drawing) {
                blend.capture(runtime);
            }
        }
        // Dropping the debt after a full catch-up is what makes a long stall slow the game.
        // Fixed-step runs also drop any small positive rest, so rounding does not add up over a
        // long run.
        if (owed > 0 && (ran == kMaxCatchUp || fixedStep)) {
            owed = 0;
        }
        if (drawing) {
            // owed is 0 or negative here unless a small rest remains, so the blend runs up to 1,
            // the latest logic frame. At 90 logic frames and a cap of 180, one picture runs a
            // logic frame, is left owing -1/180 s and blends at 0.5; the next runs none and blends
            // at 1.
            blend.apply(static_cast<float>(1.0 + owed / logicStep));
            runtime.draw();
        }
        const bool lastFrame = limitReached();
        // Taken after the draw and before the swap, while this picture is the current one. A run
        // that quits before its frame limit writes none.
        if (lastFrame && !pOptions.screenshot.empty()) {
            if (saveScreenshot(runtime, pOptions.screenshot)) {
                log::info("screenshot written: " + pOptions.screenshot);
            } else {
                exitCode = 1;
            }
        }
        if (drawing) {
            // The blended poses are meant for the picture alone; the next logic frame has to start
            // from the real ones.
            blend.restore();
        }
        if (render) {
            render->endFrame();
        }
        if (pPlatform && !pPlatform->minimised) {
            SDL_GL_SwapWindow(pPlatform->window);
        }
        if (!fixedStep && cap > 0) {
            // Hold the cap. Deadlines follow each other, so a late wake-up is made
            // up next picture; a picture more than one period late starts the count again.
            const auto period = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(1.0 / cap));
            due += period;
            auto now = Clock::now();
            if (now > due + period) {
                due = now;
            }
            // sleep_for may wake late, so it aims 1 ms short and the loop below yields through the
            // rest. Waits of 2 ms or less are not slept at all.
            if (due > now + std::chrono::milliseconds(2)) {
                std::this_thread::sleep_for(due - now - std::chrono::milliseconds(1));
            }
            while (Clock::now() < due) {
                std::this_thread::yield();
            }
        } else {
            // Keeps the deadline at the present, so a cap switched on later does not start from an
            // old one.
            due = Clock::now();
        }
        // The first picture goes through this branch, so its time, loading included, stays out of
        // frameTimes. Resetting runStart keeps it out of the average as well.
        if (!firstShown && frame > 0) {
            firstShown = true;
            endBar();
            runStart = Clock::now(); // the first frame includes loading
            char line[96];
            std::snprintf(
                line, sizeof line, "start-up: first frame shown after %.1f ms",
                std::chrono::duration<double, std::milli>(runStart - kProgramStart).count());
            log::info(line);
        } else if (!fixedStep) {
            frameTimes.push_back(std::chrono::duration<float>(Clock::now() - begin).count());
        }
    }
    if (bar) { // quit before the first frame
        // bar is local to this function while the runtime lives on, so the observer must not
        // outlast it. finish is not called, as loading did not complete.
        runtime.resources().setLoadObserver({});
    }
    if (!frameTimes.empty()) {
        double seconds = std::chrono::duration<double>(Clock::now() - runStart).count();
        // Sorting lets the percentiles be read by index: of 200 times the median is entry 100 and
        // the 95th percentile entry 190. Integer division keeps both below the size.
        std::sort(frameTimes.begin(), frameTimes.end());
        char line[200];
        std::snprintf(
            line, sizeof line,
            "frame rate: %.1f pictures a second over %zu (cap %d); picture time median %.1f "
            "ms, 95th percentile %.1f ms, longest %.1f ms",
            frameTimes.size() / seconds, frameTimes.size(), pOptions.targetFps,
            frameTimes[frameTimes.size() / 2] * 1000,
            frameTimes[frameTimes.size() * 95 / 100] * 1000, frameTimes.back() * 1000);
        log::info(line);
    }
    if (!pOptions.audioOut.empty()) {
        auto* audio = runtime.subsystem<AudioSystem>();
        // A capture that could not be completed makes the exit code 1 even though the game ran to
        // its end.
        if (audio && !audio->finishCapture()) {
            exitCode = 1;
        }
    }
    stop(runtime);
    return exitCode;
}

void App::stop(Runtime& runtime) {
    // Without a Platform no context or input source was attached. This also makes a second call do
    // nothing.
    if (!pPlatform) {
        return;
    }
    if (auto* render = runtime.subsystem<RenderSystem>()) {
        // Must happen while the GL context still exists, which the reset below ends.
        render->detachContext();
    }
    if (auto* input = runtime.subsystem<InputSystem>()) {
        // Shared pointers compare by address, so this new one equals the one start added. Its
        // empty deleter leaves the Platform to pPlatform.
        input->removeSource(std::shared_ptr<InputSource>(pPlatform.get(), [](InputSource*) {}));
    }
    pPlatform.reset();
}

} // namespace engine
