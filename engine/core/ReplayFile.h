// A recording of a session: what the run depends on at its start (seed, the
// game's options, the saved game) and every logic frame's input events, in a
// small versioned binary file. A file read back is outside input: every size,
// count, kind and number is checked, and a file that fails any check is refused
// with the reason. Not a save game and not a video: playing it back runs the
// game again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct ReplayEvent {
    // The input's own kinds, by number (InputEvent::Type's order).
    enum class Kind : uint8_t { KeyDown, KeyUp, Text, TouchDown, TouchMove, TouchUp, FocusLost };
    Kind kind = Kind::KeyDown;
    uint8_t device = 0; // InputDevice's order
    std::string text;   // the key's name (keys) or the characters (text)
    int32_t touchId = 0;
    float x = 0, y = 0; // touches: pixels on a screen of the file's size

    bool operator==(const ReplayEvent&) const = default;
};

struct ReplayFrame {
    uint64_t index = 0; // logic frame, from 0
    std::vector<ReplayEvent> events;

    bool operator==(const ReplayFrame&) const = default;
};

class ReplayFile {
public:
    static constexpr uint32_t kVersion = 1;
    // Limits a file must keep (a minute of play is a few KB).
    static constexpr size_t kMaxFileBytes = 64u << 20;
    static constexpr size_t kMaxSetupBytes = 8u << 20; // the whole set-up, save included
    static constexpr size_t kMaxSetupEntries = 64;
    static constexpr size_t kMaxNameBytes = 64;  // set-up names and key names
    static constexpr size_t kMaxTextBytes = 256; // typed text of one event
    static constexpr size_t kMaxEventsPerFrame = 512;
    static constexpr uint64_t kMaxFrames = 90ull * 60 * 60 * 12; // twelve hours at 90 a second
    static constexpr int kMaxTouchId = 1 << 20;
    static constexpr int kMaxScreen = 16384; // pixels

    std::string gameVersion;
    uint64_t seed = 0;
    uint32_t logicRate = 90; // logic frames a second
    uint32_t screenWidth = 1280, screenHeight = 720;
    // Named texts of the set-up, in order ("options", "save", ...).
    std::vector<std::pair<std::string, std::string>> setup;
    uint64_t frameCount = 0;         // logic frames recorded
    std::vector<ReplayFrame> frames; // the frames that had events, in order

    // The set-up text of that name, if any.
    const std::string* find(std::string_view aName) const;

    // The file's bytes. Throws std::length_error when the recording is past a limit.
    std::string encode() const;
    // The recording in those bytes, or none with the reason in *aWhyNot.
    static std::optional<ReplayFile> decode(std::string_view aBytes, std::string* aWhyNot);
    // The same for a file on disk (checks its size before reading it).
    static std::optional<ReplayFile> load(const std::string& aPath, std::string* aWhyNot);
    // Writes atomically (a temporary file, then renamed); false with the reason.
    bool save(const std::string& aPath, std::string* aWhyNot) const;

    // The check sum that closes a file, over all the bytes before it.
    static uint32_t checksum(std::string_view aBytes);

    bool operator==(const ReplayFile&) const = default;
};

} // namespace engine
