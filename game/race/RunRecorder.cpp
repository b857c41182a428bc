#include "game/race/RunRecorder.h"

#include "engine/app/App.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"

#include <charconv>
#include <map>
#include <sstream>

namespace {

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
    return {1280, 720};
}

// Hands each frame its recorded events; touches land where they did on a
// screen of another size in proportion.
class Playback : public engine::InputSource {
public:
    Playback(engine::Runtime& aRuntime, const engine::ReplayFile& aFile)
        : pRuntime(aRuntime), pFile(aFile) {}
    void poll(std::vector<engine::InputEvent>& out) override {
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

bool pParseInt(const std::string& aText, int& anOut) {
    const char* end = aText.data() + aText.size();
    auto [ptr, ec] = std::from_chars(aText.data(), end, anOut);
    return ec == std::errc() && ptr == end;
}

} // namespace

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
    auto takeInt = [&](const char* aKey, int& aField, int aMin, int aMax) {
        auto it = values.find(aKey);
        if (it == values.end() || !pParseInt(it->second, aField) || aField < aMin ||
            aField > aMax) {
            return false;
        }
        values.erase(it);
        return true;
    };
    auto takeText = [&](const char* aKey, std::string& aField) {
        auto it = values.find(aKey);
        if (it == values.end() || it->second.size() > engine::ReplayFile::kMaxNameBytes) {
            return false;
        }
        aField = it->second;
        values.erase(it);
        return true;
    };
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
    pFile = engine::ReplayFile();
    pFile.gameVersion = engine::App::version();
    pFile.seed = aSeed;
    pFile.logicRate = engine::App::kLogicRate;
    const auto [w, h] = pScreen(aRuntime);
    pFile.screenWidth = static_cast<uint32_t>(w);
    pFile.screenHeight = static_cast<uint32_t>(h);
    pFile.setup = {{"options", aSession.ToText()}, {"save", aSaveText}};
    auto* input = aRuntime.subsystem<engine::InputSystem>();
    if (input == nullptr) {
        return;
    }
    input->setEventTap([this](const std::vector<engine::InputEvent>& anEvents) {
        const uint64_t frame = pFile.frameCount++;
        if (anEvents.empty()) {
            return;
        }
        engine::ReplayFrame f;
        f.index = frame;
        for (const engine::InputEvent& e : anEvents) {
            f.events.push_back(pToReplay(e));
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
        input->setEventTap(nullptr);
    }
    return pFile.save(aPath, aWhyNot);
}

std::optional<engine::ReplayFile> RunRecorder::Load(const std::string& aPath,
                                                    std::string* aWhyNot) {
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
    if (file->logicRate != static_cast<uint32_t>(engine::App::kLogicRate)) {
        return refuse("it was recorded at " + std::to_string(file->logicRate) +
                      " logic frames a second; this game runs " +
                      std::to_string(engine::App::kLogicRate));
    }
    const std::string* options = file->find("options");
    if (options == nullptr || file->find("save") == nullptr) {
        return refuse("its set-up lacks the game's options or the saved game");
    }
    if (!Session::FromText(*options, aWhyNot)) {
        return std::nullopt;
    }
    return file;
}

RunRecorder::Session RunRecorder::SessionOf(const engine::ReplayFile& aFile) {
    const std::string* options = aFile.find("options");
    std::optional<Session> s = options ? Session::FromText(*options, nullptr) : std::nullopt;
    return s.value_or(Session());
}

void RunRecorder::StartPlayback(engine::Runtime& aRuntime, const engine::ReplayFile& aFile) {
    pFile = aFile;
    pPlayback = std::make_shared<Playback>(aRuntime, pFile);
    if (auto* input = aRuntime.subsystem<engine::InputSystem>()) {
        input->setPlayback(pPlayback);
    }
}
