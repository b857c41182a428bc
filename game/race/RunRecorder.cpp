/*
 * Turns a session into a replay file and feeds such a file back as input. Recording hangs a tap on
 * the input system that copies each frame's events into the file, next to a set-up of three text
 * entries: options, save and controls. Playback swaps in an input source that counts polls and
 * hands out the events stored for that count. Load checks the options and controls by running the
 * same parsers that SessionOf and ApplyControls use later. Both directions work on the one file
 * member, so a recorder either records or plays.
 */
#include "game/race/RunRecorder.h"

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "game/core/GameSettings.h"

#include <charconv>
#include <map>
#include <sstream>

namespace {

// Kind and device are cast by number, so the input enums and the replay format must keep matching
// values. A text event stores its text and any other event its key, both in the one text field;
// pFromReplay picks the right one again by the kind.
engine::ReplayEvent pToReplay(const engine::InputEvent& e) {
    engine::ReplayEvent r;
    r.kind = static_cast<engine::ReplayEvent::Kind>(e.type);
    r.device = static_cast<uint8_t>(e.device);
    r.text = e.type == engine::InputEvent::Type::Text ? e.text : e.key;
    r.touchId = e.touchId;
    r.x = e.position.x;
    r.y = e.position.y;
    return r;
}

// Positions are scaled by the ratio of the screens: x = 640 recorded on a width of 1280 becomes
// 960 on a width of 1920.
engine::InputEvent pFromReplay(const engine::ReplayEvent& r, float aScaleX, float aScaleY) {
    engine::InputEvent e;
    e.type = static_cast<engine::InputEvent::Type>(r.kind);
    e.device = static_cast<engine::InputDevice>(r.device);
    if (r.kind == engine::ReplayEvent::Kind::Text) {
        e.text = r.text;
    } else {
        e.key = r.text;
    }
    e.touchId = r.touchId;
    e.position = engine::Vec2(r.x * aScaleX, r.y * aScaleY);
    return e;
}

std::pair<int, int> pScreen(engine::Runtime& aRuntime) {
    if (auto* render = aRuntime.subsystem<engine::RenderSystem>()) {
        return {render->targetWidth(), render->targetHeight()};
    }
    // Without a render system both recording and playback get this same size, so a file recorded
    // and played that way keeps its positions unscaled.
    return {1280, 720};
}

// Hands each frame its recorded events; touches land where they did on a
// screen of another size in proportion.
class Playback : public engine::InputSource {
public:
    // Keeps a reference to the file, not a copy: the file must outlive this object.
    Playback(engine::Runtime& aRuntime, const engine::ReplayFile& aFile)
        : pRuntime(aRuntime), pFile(aFile) {}
    void poll(std::vector<engine::InputEvent>& out) override {
        // The count goes up on each poll, with or without events, because the file stores only
        // frames that had some. With stored indexes 0 and 5, polls 1 to 4 return early and pNext
        // waits at the second entry. This relies on the indexes rising from entry to entry.
        const uint64_t frame = pFrame++;
        if (pNext >= pFile.frames.size() || pFile.frames[pNext].index != frame) {
            return;
        }
        const auto [w, h] = pScreen(pRuntime);
        const float sx = static_cast<float>(w) / static_cast<float>(pFile.screenWidth);
        const float sy = static_cast<float>(h) / static_cast<float>(pFile.screenHeight);
        for (const engine::ReplayEvent& e : pFile.frames[pNext].events) {
            out.push_back(pFromReplay(e, sx, sy));
        }
        ++pNext;
    }

private:
    engine::Runtime& pRuntime;
    const engine::ReplayFile& pFile;
    uint64_t pFrame = 0;
    size_t pNext = 0;
};

// The controls entry's three lines; false when one is missing, twice or unknown.
bool pParseControls(const std::string& aText, std::map<std::string, std::string>& anOut) {
    std::istringstream in(aText);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first "=", so a value may itself contain that sign.
        const size_t eq = line.find('=');
        const std::string key = eq == std::string::npos ? line : line.substr(0, eq);
        if (eq == std::string::npos ||
            (key != "keyboard" && key != "gamepad" && key != "touchLayout") ||
            !anOut.emplace(key, line.substr(eq + 1)).second) {
            return false;
        }
    }
    const auto layout = anOut.find("touchLayout");
    // The size is tested first for a reason: only three names are accepted and none twice, so
    // three entries mean touchLayout is there and the iterator can be read.
    return anOut.size() == 3 && (layout->second == "left" || layout->second == "right");
}

// Reads a controls entry into aBindings (defined, set back to the defaults first).
bool pReadControls(const std::string& aText, engine::InputBindings& aBindings, bool& aLeftHanded,
                   std::string* aWhyNot) {
    std::map<std::string, std::string> lines;
    auto refuse = [&](const std::string& aWhy) {
        if (aWhyNot) {
            *aWhyNot = "its controls: " + aWhy;
        }
        return false;
    };
    // The text is parsed before the bindings are touched, so a malformed entry leaves them as they
    // were.
    if (!pParseControls(aText, lines)) {
        return refuse("they need one keyboard, gamepad and touchLayout line each");
    }
    if (aBindings.actions().empty()) {
        GameSettings::DefineActions(aBindings);
    }
    for (auto [device, key] : {std::pair{engine::BindDevice::Keyboard, "keyboard"},
                               std::pair{engine::BindDevice::Gamepad, "gamepad"}}) {
        aBindings.resetToDefaults(device);
        // An empty value means the defaults just restored. ControlsText writes one when no actions
        // are defined.
        if (!lines[key].empty() && !aBindings.readText(device, lines[key])) {
            return refuse(std::string("the ") + key + " bindings cannot be read");
        }
    }
    aLeftHanded = lines["touchLayout"] == "left";
    return true;
}

bool pParseInt(const std::string& aText, int& anOut) {
    const char* end = aText.data() + aText.size();
    auto [ptr, ec] = std::from_chars(aText.data(), end, anOut);
    // The number must fill the whole text: "12" passes, while "12x" and an empty text fail.
    return ec == std::errc() && ptr == end;
}

} // namespace

// Writes every option in a fixed order, defaults too, since FromText refuses a text that lacks
// one. A new option needs a line here and a matching take call there.
std::string RunRecorder::Session::ToText() const {
    std::ostringstream out;
    out << "autopilot=" << (autopilot ? 1 : 0) << "\n"
        << "track=" << track << "\n"
        << "vehicle=" << vehicle << "\n"
        << "runs=" << runs << "\n"
        << "unlockTriggers=" << (unlockTriggers ? 1 : 0) << "\n"
        << "touch=" << (touch ? 1 : 0) << "\n"
        << "dev=" << (dev ? 1 : 0) << "\n"
        << "stage=" << stage << "\n";
    return out.str();
}

std::optional<RunRecorder::Session> RunRecorder::Session::FromText(const std::string& aText,
                                                                   std::string* aWhyNot) {
    auto refuse = [&](const std::string& aWhy) -> std::optional<Session> {
        if (aWhyNot) {
            *aWhyNot = "its options: " + aWhy;
        }
        return std::nullopt;
    };
    // Each option read below is erased from this map, so whatever is left at the end is a key
    // nobody knows.
    std::map<std::string, std::string> values;
    std::istringstream in(aText);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            return refuse("a line without \"=\"");
        }
        if (!values.emplace(line.substr(0, eq), line.substr(eq + 1)).second) {
            return refuse(line.substr(0, eq) + " is given twice");
        }
    }
    Session s;
    int flag = 0;
    auto takeFlag = [&](const char* aKey, bool& aField) {
        auto it = values.find(aKey);
        if (it == values.end() || !pParseInt(it->second, flag) || (flag != 0 && flag != 1)) {
            return false;
        }
        aField = flag == 1;
        values.erase(it);
        return true;
    };
    // Both limits are included. The field may already hold a bad number when this returns false,
    // which does no harm because the whole session is then dropped.
    auto takeInt = [&](const char* aKey, int& aField, int aMin, int aMax) {
        auto it = values.find(aKey);
        if (it == values.end() || !pParseInt(it->second, aField) || aField < aMin ||
            aField > aMax) {
            return false;
        }
        values.erase(it);
        return true;
    };
    // An empty text is accepted: a default session writes "vehicle=" and must read back the same.
    // Only a missing key or an overlong value fails.
    auto takeText = [&](const char* aKey, std::string& aField) {
        auto it = values.find(aKey);
        if (it == values.end() || it->second.size() > engine::ReplayFile::kMaxNameBytes) {
            return false;
        }
        aField = it->second;
        values.erase(it);
        return true;
    };
    // Stops at the first option that fails, so one reason covers them all. A track of -1, the
    // default, is within range.
    if (!takeFlag("autopilot", s.autopilot) || !takeInt("track", s.track, -1, 999) ||
        !takeText("vehicle", s.vehicle) || !takeInt("runs", s.runs, 1, 10000) ||
        !takeFlag("unlockTriggers", s.unlockTriggers) || !takeFlag("touch", s.touch) ||
        !takeFlag("dev", s.dev) || !takeText("stage", s.stage)) {
        return refuse("a value is missing or out of range");
    }
    if (!values.empty()) {
        return refuse("unknown option " + values.begin()->first);
    }
    return s;
}

void RunRecorder::StartRecording(engine::Runtime& aRuntime, const Session& aSession, uint64_t aSeed,
                                 const std::string& aSaveText) {
    // Starts from an empty file, so nothing of an earlier recording or playback remains.
    pFile = engine::ReplayFile();
    pFile.gameVersion = engine::App::version();
    pFile.seed = aSeed;
    pFile.logicRate = engine::App::kLogicRate;
    const auto [w, h] = pScreen(aRuntime);
    pFile.screenWidth = static_cast<uint32_t>(w);
    pFile.screenHeight = static_cast<uint32_t>(h);
    pFile.setup = {
        {"options", aSession.ToText()}, {"save", aSaveText}, {"controls", ControlsText(aRuntime)}};
    auto* input = aRuntime.subsystem<engine::InputSystem>();
    // Without an input system the file still has its set-up, but no frames are added.
    if (input == nullptr) {
        return;
    }
    // The tap captures this recorder, which must stay alive and in place until FinishRecording
    // takes the tap off.
    input->setEventTap([this](const std::vector<engine::InputEvent>& anEvents) {
        // Silent frames are counted too, as the count doubles as the index: if only the third call
        // brings events, its frame gets index 2 and the count ends at 3.
        const uint64_t frame = pFile.frameCount++;
        if (anEvents.empty()) {
            return;
        }
        engine::ReplayFrame f;
        f.index = frame;
        for (const engine::InputEvent& e : anEvents) {
            f.events.push_back(pToReplay(e));
            // Tested after the push, so a frame holds at most exactly the limit.
            if (f.events.size() == engine::ReplayFile::kMaxEventsPerFrame) {
                break; // more in one frame than anyone types: the rest is dropped
            }
        }
        pFile.frames.push_back(std::move(f));
    });
}

bool RunRecorder::FinishRecording(engine::Runtime& aRuntime, const std::string& aPath,
                                  std::string* aWhyNot) {
    if (auto* input = aRuntime.subsystem<engine::InputSystem>()) {
        // The tap comes off before the save, so no further frame is added to the file.
        input->setEventTap(nullptr);
    }
    return pFile.save(aPath, aWhyNot);
}

std::optional<engine::ReplayFile> RunRecorder::Load(const std::string& aPath,
                                                    std::string* aWhyNot) {
    // On failure the reason is left to the file's own loader, hence the plain return.
    std::optional<engine::ReplayFile> file = engine::ReplayFile::load(aPath, aWhyNot);
    if (!file) {
        return std::nullopt;
    }
    auto refuse = [&](const std::string& aWhy) -> std::optional<engine::ReplayFile> {
        if (aWhyNot) {
            *aWhyNot = aWhy;
        }
        return std::nullopt;
    };
    // Events are tied to frame numbers, so at another rate the same number would fall at another
    // moment of the run.
    if (file->logicRate != static_cast<uint32_t>(engine::App::kLogicRate)) {
        return refuse("it was recorded at " + std::to_string(file->logicRate) +
                      " logic frames a second; this game runs " +
                      std::to_string(engine::App::kLogicRate));
    }
    const std::string* options = file->find("options");
    if (options == nullptr || file->find("save") == nullptr) {
        return refuse("its set-up lacks the game's options or the saved game");
    }
    // Only checks that the options parse; the result is thrown away and SessionOf parses them
    // again.
    if (!Session::FromText(*options, aWhyNot)) {
        return std::nullopt;
    }
    if (const std::string* controls = file->find("controls")) {
        // Reads into throwaway bindings, so checking a file leaves the player's controls alone. An
        // absent controls entry is no error: ApplyControls then uses the defaults.
        engine::InputBindings scratch;
        bool leftHanded = false;
        if (!pReadControls(*controls, scratch, leftHanded, aWhyNot)) {
            return std::nullopt;
        }
    }
    return file;
}

RunRecorder::Session RunRecorder::SessionOf(const engine::ReplayFile& aFile) {
    const std::string* options = aFile.find("options");
    std::optional<Session> s = options ? Session::FromText(*options, nullptr) : std::nullopt;
    // Missing or unreadable options give a default session instead of an error, as no reason can
    // be returned here.
    return s.value_or(Session());
}

void RunRecorder::StartPlayback(engine::Runtime& aRuntime, const engine::ReplayFile& aFile) {
    // Copied first because Playback refers to this member and not to the caller's file. The
    // recorder must therefore live as long as the playback is polled.
    pFile = aFile;
    pPlayback = std::make_shared<Playback>(aRuntime, pFile);
    if (auto* input = aRuntime.subsystem<engine::InputSystem>()) {
        input->setPlayback(pPlayback);
    }
}

std::string RunRecorder::ControlsText(engine::Runtime& aRuntime) {
    std::string keyboard, gamepad;
    // When there are no actions yet, both binding texts stay empty, and pReadControls takes that
    // to mean the defaults.
    if (auto* input = aRuntime.subsystem<engine::InputSystem>();
        input && !input->bindings().actions().empty()) {
        keyboard = input->bindings().text(engine::BindDevice::Keyboard);
        gamepad = input->bindings().text(engine::BindDevice::Gamepad);
    }
    return "keyboard=" + keyboard + "\ngamepad=" + gamepad +
           "\ntouchLayout=" + (GameSettings::values().leftHanded ? "left" : "right") + "\n";
}

bool RunRecorder::ApplyControls(engine::Runtime& aRuntime, const engine::ReplayFile& aFile,
                                std::string* aWhyNot) {
    auto* input = aRuntime.subsystem<engine::InputSystem>();
    // With no input system there is nothing to bind, which counts as success; the touch layout is
    // left alone too.
    if (input == nullptr) {
        return true;
    }
    engine::InputBindings& bindings = input->bindings();
    bool leftHanded = false;
    if (const std::string* controls = aFile.find("controls")) {
        // Writes straight into the live bindings. On a refusal the touch layout setting is still
        // untouched, as it is only set at the end.
        if (!pReadControls(*controls, bindings, leftHanded, aWhyNot)) {
            return false;
        }
    } else {
        // Recorded before files kept their controls: the keys meant the defaults.
        if (bindings.actions().empty()) {
            GameSettings::DefineActions(bindings);
        }
        bindings.resetToDefaults(engine::BindDevice::Keyboard);
        bindings.resetToDefaults(engine::BindDevice::Gamepad);
        engine::log::info("replay: the file keeps no controls; it plays with the default ones");
    }
    // A file without a controls entry arrives here with false, the right-handed layout.
    GameSettings::values().leftHanded = leftHanded;
    return true;
}
