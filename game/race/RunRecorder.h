// RunRecorder: records a session (--record FILE) and plays one back
// (--replay FILE). A run is the same for its seed, its saved game, the game's
// options and its inputs, frame by frame (logic frames are a fixed 1/90 s), so
// the file holds exactly those: the seed, the options that shape the runs
// (autopilot, track, vehicle, runs, ...), the saved game as it stood at the
// start (vehicle, paint job, gadgets, upgrades, unlocks) and every logic
// frame's input events as the input step applied them. Playing back feeds
// those events in place of the live ones and the injected ones, on an
// in-memory copy of that save: the player's own save is never touched.
// Events are the raw keys and touches, so the file also keeps the controls
// they meant (the bindings of both devices and the touch layout): a replay
// drives with those, whatever the player has bound since.
#pragma once

#include "engine/core/ReplayFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Runtime;
class InputSource;
} // namespace engine

class RunRecorder {
public:
    // The game's options a recorded session depends on.
    struct Session {
        bool autopilot = false;
        int track = -1;
        std::string vehicle;
        int runs = 1;
        bool unlockTriggers = false;
        bool touch = false;
        bool dev = false;
        std::string stage;

        // "key=value" lines.
        std::string ToText() const;
        // None (with the reason) for unknown keys, bad values or missing lines.
        static std::optional<Session> FromText(const std::string& aText, std::string* aWhyNot);
        bool operator==(const Session&) const = default;
    };

    // Starts recording: from the next frame on, every frame's input goes into the file.
    void StartRecording(engine::Runtime& aRuntime, const Session& aSession, uint64_t aSeed,
                        const std::string& aSaveText);
    // Stops and writes the recording; false with the reason.
    bool FinishRecording(engine::Runtime& aRuntime, const std::string& aPath, std::string* aWhyNot);
    const engine::ReplayFile& recording() const { return pFile; }

    // A replay file checked whole for this game: its set-up parses and it runs at
    // this game's logic rate. None with the reason.
    static std::optional<engine::ReplayFile> Load(const std::string& aPath, std::string* aWhyNot);
    // The file's session options (Load has checked they parse).
    static Session SessionOf(const engine::ReplayFile& aFile);
    // Plays the file's frames into the input from the next frame on.
    void StartPlayback(engine::Runtime& aRuntime, const engine::ReplayFile& aFile);

    // The controls in force (bindings of both devices, touch layout) as the
    // recording keeps them: "keyboard=...", "gamepad=...", "touchLayout=left|right".
    static std::string ControlsText(engine::Runtime& aRuntime);
    // Puts a file's controls into the input system and the settings in memory
    // (nothing is stored). A file from before recordings kept them plays with
    // the default controls. False with the reason when they cannot be read.
    static bool ApplyControls(engine::Runtime& aRuntime, const engine::ReplayFile& aFile,
                              std::string* aWhyNot);

private:
    engine::ReplayFile pFile;
    std::shared_ptr<engine::InputSource> pPlayback;
};
