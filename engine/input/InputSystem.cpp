/*
 * Builds one frame's key, text and touch state from a list of events. beginFrame clears the
 * one-frame state, gathers events from the sources and then the queue, or takes them from the
 * playback alone, and passes them one by one to pApply. The held set is keyed by name and device
 * and lasts across frames, while the down and up sets hold just this frame's changes. Injected
 * events go through the queue, so they wait for the next beginFrame.
 */
#include "engine/input/InputSystem.h"

#include <algorithm>
#include <cctype>

namespace engine {

// Works byte by byte; the unsigned char parameter matters because tolower is undefined for
// negative char values.
std::string InputSystem::normalizeKeyName(const std::string& name) {
    std::string out = name;
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

void InputSystem::beginFrame() {
    pDown.clear();
    pDownOrder.clear();
    pUp.clear();
    pText.clear();
    pFocusLost = false;
    // Ended touches are reported for one frame only; the rest become stationary.
    std::erase_if(pTouches, [](const Touch& t) { return t.phase == Touch::Phase::Ended; });
    // Deltas restart at zero so that they add up the moves of this frame alone.
    for (Touch& t : pTouches) {
        t.phase = Touch::Phase::Stationary;
        t.delta = Vec2(0);
    }
    std::vector<InputEvent> events;
    for (const auto& s : pSources) {
        s->poll(events);
    }
    events.insert(events.end(), pQueue.begin(), pQueue.end());
    // Emptied before the events are applied, because pApply may queue a delayed TouchUp that has
    // to survive until the next frame.
    pQueue.clear();
    if (pPlayback) {
        events.clear();
        pPlayback->poll(events);
    }
    if (pTap) {
        pTap(events);
    }
    for (const InputEvent& e : events) {
        pApply(e);
    }
}

void InputSystem::pApply(const InputEvent& e) {
    switch (e.type) {
    case InputEvent::Type::KeyDown: {
        std::string k = normalizeKeyName(e.key);
        // Asked before the insert and across all devices: with "w" held on the keyboard, an
        // injected "w" adds a second holder but no second key down.
        bool wasHeld = key(k);
        pHeld.insert({k, e.device});
        if (!wasHeld && pDown.insert(k).second) {
            pDownOrder.push_back(k);
        }
        break;
    }
    case InputEvent::Type::KeyUp: {
        std::string k = normalizeKeyName(e.key);
        bool wasHeld = key(k);
        pHeld.erase({k, e.device});
        // Still true while another device holds the key, so the up is reported when the last
        // holder lets go.
        if (wasHeld && !key(k)) {
            pUp.insert(k);
        }
        break;
    }
    case InputEvent::Type::Text:
        pText += e.text;
        break;
    case InputEvent::Type::TouchDown: {
        // A repeated down for the same id replaces the old touch, which keeps ids unique in the
        // list.
        std::erase_if(pTouches, [&](const Touch& t) { return t.id == e.touchId; });
        pTouches.push_back(Touch{e.touchId, e.position, Vec2(0), Touch::Phase::Began});
        pPointer = e.position;
        break;
    }
    case InputEvent::Type::TouchMove:
        pPointer = e.position;
        for (Touch& t : pTouches) {
            if (t.id == e.touchId && t.phase != Touch::Phase::Ended) {
                // Several moves in a frame add up: x from 10 to 14 to 20 gives 4 + 6 = 10.
                t.delta += e.position - t.position;
                t.position = e.position;
                if (t.phase != Touch::Phase::Began) {
                    t.phase = Touch::Phase::Moved;
                }
            }
        }
        break;
    case InputEvent::Type::TouchUp:
        pPointer = e.position;
        for (Touch& t : pTouches) {
            if (t.id == e.touchId && t.phase == Touch::Phase::Began) {
                // A quick click or tap, down and up within one frame: the up waits for
                // the next frame, so the press is seen at all.
                pQueue.push_back(e);
            } else if (t.id == e.touchId) {
                t.delta += e.position - t.position;
                t.position = e.position;
                t.phase = Touch::Phase::Ended;
            }
        }
        break;
    case InputEvent::Type::FocusLost: {
        pFocusLost = true;
        // Keys released while the window had no focus never send their release.
        std::set<std::string> names;
        // The set merges holders, so a key held on two devices gives one name.
        for (const auto& [k, d] : pHeld) {
            names.insert(k);
        }
        pHeld.clear();
        pUp.insert(names.begin(), names.end());
        for (Touch& t : pTouches) {
            t.phase = Touch::Phase::Ended;
        }
        break;
    }
    }
}

bool InputSystem::key(const std::string& name) const {
    // Keyboard is the lowest InputDevice value, so this finds the first entry for the name
    // whichever device holds it. An enum value placed before Keyboard would break the search.
    auto it = pHeld.lower_bound({name, InputDevice::Keyboard});
    return it != pHeld.end() && it->first == name;
}
bool InputSystem::keyDown(const std::string& name) const {
    return pDown.count(name) > 0;
}
bool InputSystem::keyUp(const std::string& name) const {
    return pUp.count(name) > 0;
}
bool InputSystem::anyKey() const {
    return !pHeld.empty();
}
// With shift held since an earlier frame, pressing "w" gives true; "w" pressed alone gives false.
bool InputSystem::anyOtherKeyHeld() const {
    return std::any_of(pHeld.begin(), pHeld.end(),
                       [&](const auto& held) { return pDown.count(held.first) == 0; });
}

// The pointer leads into pTouches, so don't keep it past the next beginFrame, which erases and
// adds touches.
const Touch* InputSystem::touch(int id) const {
    for (const Touch& t : pTouches) {
        if (t.id == id) {
            return &t;
        }
    }
    return nullptr;
}

void InputSystem::inject(InputEvent event) {
    pQueue.push_back(std::move(event));
}

void InputSystem::pressKey(const std::string& name) {
    InputEvent e;
    e.type = InputEvent::Type::KeyDown;
    e.key = name;
    inject(e);
}
// Carries the default Injected device, so it ends a pressKey hold but not one from the real
// keyboard.
void InputSystem::releaseKey(const std::string& name) {
    InputEvent e;
    e.type = InputEvent::Type::KeyUp;
    e.key = name;
    inject(e);
}
void InputSystem::typeText(const std::string& text) {
    InputEvent e;
    e.type = InputEvent::Type::Text;
    e.text = text;
    inject(e);
}
void InputSystem::touchDown(int id, Vec2 position) {
    InputEvent e;
    e.type = InputEvent::Type::TouchDown;
    e.touchId = id;
    e.position = position;
    inject(e);
}
void InputSystem::touchMove(int id, Vec2 position) {
    InputEvent e;
    e.type = InputEvent::Type::TouchMove;
    e.touchId = id;
    e.position = position;
    inject(e);
}
void InputSystem::touchUp(int id, Vec2 position) {
    InputEvent e;
    e.type = InputEvent::Type::TouchUp;
    e.touchId = id;
    e.position = position;
    inject(e);
}

void InputSystem::addSource(std::shared_ptr<InputSource> source) {
    pSources.push_back(std::move(source));
}
void InputSystem::removeSource(const std::shared_ptr<InputSource>& source) {
    std::erase(pSources, source);
}

} // namespace engine
