/*
 * Keeps, for each action, the default and current key names for keyboard and gamepad, and answers
 * input queries by testing those names against the input system. Interactive changes go through
 * bind, which refuses reserved keys and keys that another action holds on the same device. One
 * device's bindings can be written to a line of text and read back; reading works on a copy that
 * replaces the live entries only if something in the text was usable.
 */
#include "engine/input/InputBindings.h"

#include "engine/input/InputSystem.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace engine {

namespace {

// Lets keys() return a reference even for an unknown action.
const InputBindings::Keys kNoKeys{};

// The place of a device in the defaults and bound arrays; define() writes 0 and 1 directly and
// must agree with this.
int index(BindDevice d) {
    return d == BindDevice::Gamepad ? 1 : 0;
}

// Empty pieces are kept, so slot positions survive: "a,,b" gives three pieces and "" gives one
// empty piece. The views point into the text passed in, which must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find(sep, start);
        if (end == std::string_view::npos) {
            end = s.size();
        }
        out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

} // namespace

void InputBindings::define(const std::string& anAction, Keys aKeyboard, Keys aGamepad) {
    // Defining an action again resets its defaults and current keys on both devices but keeps its
    // place in the list.
    if (Entry* e = pFind(anAction)) {
        e->defaults[0] = e->bound[0] = aKeyboard;
        e->defaults[1] = e->bound[1] = aGamepad;
        return;
    }
    Entry e;
    e.action = anAction;
    e.defaults[0] = e.bound[0] = aKeyboard;
    e.defaults[1] = e.bound[1] = aGamepad;
    pEntries.push_back(std::move(e));
    pOrder.push_back(anAction);
}

bool InputBindings::has(const std::string& anAction) const {
    return pFind(anAction) != nullptr;
}

// The pointer is good only until pEntries grows in define() or is replaced in readText().
InputBindings::Entry* InputBindings::pFind(const std::string& anAction) {
    for (Entry& e : pEntries) {
        if (e.action == anAction) {
            return &e;
        }
    }
    return nullptr;
}

const InputBindings::Entry* InputBindings::pFind(const std::string& anAction) const {
    return const_cast<InputBindings*>(this)->pFind(anAction);
}

const InputBindings::Keys& InputBindings::keys(const std::string& anAction,
                                               BindDevice aDevice) const {
    const Entry* e = pFind(anAction);
    return e ? e->bound[index(aDevice)] : kNoKeys;
}

std::string InputBindings::holder(BindDevice aDevice, const std::string& aKey,
                                  const std::string& anAction) const {
    // An empty name marks an unbound slot; without this test it would match any action with a free
    // slot.
    if (aKey.empty()) {
        return "";
    }
    for (const Entry& e : pEntries) {
        // The action itself is passed over, so moving a key between its own slots is no conflict.
        if (e.action == anAction) {
            continue;
        }
        const Keys& k = e.bound[index(aDevice)];
        if (std::find(k.begin(), k.end(), aKey) != k.end()) {
            return e.action;
        }
    }
    return "";
}

// Changes nothing unless all checks pass. A refused key is explained in reason; a key in use
// elsewhere gives an empty reason and the other action's name in conflict, leaving the caller to
// decide what to do about it.
InputBindings::BindResult InputBindings::bind(BindDevice aDevice, const std::string& anAction,
                                              int aSlot, const std::string& aKey) {
    BindResult r;
    Entry* e = pFind(anAction);
    if (e == nullptr || aSlot < 0 || aSlot >= kSlots) {
        r.reason = "no such action or slot";
        return r;
    }
    r.reason = whyNotBindable(aDevice, aKey);
    if (!r.reason.empty()) {
        return r;
    }
    r.conflict = holder(aDevice, aKey, anAction);
    if (!r.conflict.empty()) {
        return r;
    }
    Keys& k = e->bound[index(aDevice)];
    // Keeps a key in one slot per action: with slots "a" and "b", binding "a" to slot 1 leaves
    // slot 0 empty and "a" in slot 1.
    for (std::string& other : k) {
        if (other == aKey) {
            other.clear(); // moved from the other slot
        }
    }
    k[static_cast<size_t>(aSlot)] = aKey;
    r.ok = true;
    return r;
}

void InputBindings::clear(BindDevice aDevice, const std::string& anAction, int aSlot) {
    if (Entry* e = pFind(anAction); e && aSlot >= 0 && aSlot < kSlots) {
        e->bound[index(aDevice)][static_cast<size_t>(aSlot)].clear();
    }
}

void InputBindings::resetToDefaults(BindDevice aDevice) {
    for (Entry& e : pEntries) {
        e.bound[index(aDevice)] = e.defaults[index(aDevice)];
    }
}

// Slot order counts: the same two keys swapped are not the defaults. With no actions defined the
// answer is true.
bool InputBindings::isDefault(BindDevice aDevice) const {
    return std::all_of(pEntries.begin(), pEntries.end(), [&](const Entry& e) {
        return e.bound[index(aDevice)] == e.defaults[index(aDevice)];
    });
}

// Any bound key on either device is enough. Empty slots are skipped so the input system is never
// asked about an empty name.
bool InputBindings::held(const InputSystem& anInput, const std::string& anAction) const {
    const Entry* e = pFind(anAction);
    if (e == nullptr) {
        return false;
    }
    for (const Keys& k : e->bound) {
        for (const std::string& key : k) {
            if (!key.empty() && anInput.key(key)) {
                return true;
            }
        }
    }
    return false;
}

bool InputBindings::pressed(const InputSystem& anInput, const std::string& anAction) const {
    const Entry* e = pFind(anAction);
    if (e == nullptr) {
        return false;
    }
    for (const Keys& k : e->bound) {
        for (const std::string& key : k) {
            // One key is enough, whatever the action's other keys are doing.
            if (!key.empty() && anInput.keyDown(key)) {
                return true;
            }
        }
    }
    return false;
}

bool InputBindings::released(const InputSystem& anInput, const std::string& anAction) const {
    const Entry* e = pFind(anAction);
    if (e == nullptr) {
        return false;
    }
    for (const Keys& k : e->bound) {
        for (const std::string& key : k) {
            // As with pressed(), a single key decides: the action counts as released even if
            // another of its keys is still down.
            if (!key.empty() && anInput.keyUp(key)) {
                return true;
            }
        }
    }
    return false;
}

// Writes entries such as "jump=space,;fire=f,g" for two slots. An empty slot still gets its comma,
// so readText() puts each key back in its own slot.
std::string InputBindings::text(BindDevice aDevice) const {
    std::string out;
    for (const Entry& e : pEntries) {
        if (!out.empty()) {
            out += ';';
        }
        out += e.action + '=';
        const Keys& k = e.bound[index(aDevice)];
        for (size_t i = 0; i < k.size(); ++i) {
            out += (i ? "," : "") + k[i];
        }
    }
    return out;
}

// Returns false and leaves the bindings untouched when no item is usable. Otherwise the device's
// bindings are rebuilt from the text, with defaults filling the gaps; the other device is not
// affected.
bool InputBindings::readText(BindDevice aDevice, std::string_view aText) {
    // Read into a copy first: a key claimed twice in the file keeps only its first action.
    std::vector<Entry> read = pEntries;
    // Emptied first so the "taken" tests below see only keys accepted from this text, not the
    // bindings being replaced.
    for (Entry& e : read) {
        e.bound[index(aDevice)] = Keys{};
    }
    bool any = false;
    std::vector<std::string> readActions;
    for (std::string_view item : split(aText, ';')) {
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos) {
            continue;
        }
        const std::string action(item.substr(0, eq));
        auto it = std::find_if(read.begin(), read.end(),
                               [&](const Entry& e) { return e.action == action; });
        // Names of actions that are not defined are skipped without failing the rest.
        if (it == read.end()) {
            continue;
        }
        Keys keys{};
        std::vector<std::string_view> names = split(item.substr(eq + 1), ',');
        bool usable = true;
        // Names beyond the number of slots are ignored, and missing ones leave their slots empty.
        for (size_t i = 0; i < names.size() && i < keys.size(); ++i) {
            std::string key(names[i]);
            if (key.empty()) {
                continue;
            }
            bool taken = std::any_of(read.begin(), read.end(), [&](const Entry& e) {
                const Keys& k = e.bound[index(aDevice)];
                return std::find(k.begin(), k.end(), key) != k.end();
            });
            // One bad key rejects the whole item, not just its slot. In "jump=space;fire=space"
            // jump gets the key, and fire is treated as not given.
            if (!whyNotBindable(aDevice, key).empty() || taken) {
                usable = false;
                break;
            }
            keys[i] = key;
        }
        if (!usable) {
            continue;
        }
        // An item with only empty names is accepted too: "jump=" leaves jump unbound on purpose,
        // and the defaults are not brought back for it.
        it->bound[index(aDevice)] = keys;
        readActions.push_back(action);
        any = true;
    }
    // An action the file did not give (or gave badly) keeps its defaults, when free.
    for (Entry& e : read) {
        if (std::find(readActions.begin(), readActions.end(), e.action) != readActions.end()) {
            continue;
        }
        Keys keys{};
        const Keys& def = e.defaults[index(aDevice)];
        for (size_t i = 0; i < def.size(); ++i) {
            // Checks the keys read from the text and the defaults already restored to earlier
            // actions. If the text gave "f" to jump and "f" is also fire's default, that slot of
            // fire stays empty.
            bool taken = std::any_of(read.begin(), read.end(), [&](const Entry& o) {
                const Keys& k = o.bound[index(aDevice)];
                return !def[i].empty() && std::find(k.begin(), k.end(), def[i]) != k.end();
            });
            if (!taken) {
                keys[i] = def[i];
            }
        }
        e.bound[index(aDevice)] = keys;
    }
    // Swapped in as a whole, so a text without a usable item can't leave the bindings half
    // changed.
    if (any) {
        pEntries = std::move(read);
    }
    return any;
}

// Anything without the "pad " prefix counts as keyboard, mouse buttons included, which is why
// whyNotBindable() has to refuse those separately.
BindDevice InputBindings::deviceOf(const std::string& aKey) {
    return aKey.rfind("pad ", 0) == 0 ? BindDevice::Gamepad : BindDevice::Keyboard;
}

// An empty result means the key may be bound; otherwise the first failed check gives the reason.
// Both bind() and readText() rely on it, so saved text can't bring in a key that bind() would
// refuse.
std::string InputBindings::whyNotBindable(BindDevice aDevice, const std::string& aKey) {
    if (aKey.empty() || aKey.size() > 40) {
        return "no key";
    }
    for (char c : aKey) {
        // The settings file's separators, and nothing unprintable.
        if (c == ';' || c == ',' || c == '=' || static_cast<unsigned char>(c) < 32) {
            return "not a key name";
        }
    }
    if (deviceOf(aKey) != aDevice) {
        return aDevice == BindDevice::Gamepad ? "not a gamepad control" : "not a keyboard key";
    }
    if (aKey.rfind("mouse ", 0) == 0) {
        return "the mouse works the interface";
    }
    if (aKey == "escape" || aKey == "pad start" || aKey == "f11" || aKey == "`" || aKey == "p" ||
        aKey == "f12") {
        return "kept for the game"; // pause, fullscreen, console, screenshot
    }
    return "";
}

std::string InputBindings::displayName(const std::string& aKey) {
    static const std::pair<const char*, const char*> kPad[] = {
        {"pad a", "A"},
        {"pad b", "B"},
        {"pad x", "X"},
        {"pad y", "Y"},
        {"pad lb", "LB"},
        {"pad rb", "RB"},
        {"pad lt", "LT"},
        {"pad rt", "RT"},
        {"pad ls", "Left Stick Press"},
        {"pad rs", "Right Stick Press"},
        {"pad back", "Back"},
        {"pad start", "Start"},
        {"pad dpad up", "D-pad Up"},
        {"pad dpad down", "D-pad Down"},
        {"pad dpad left", "D-pad Left"},
        {"pad dpad right", "D-pad Right"},
        {"pad left stick left", "Left Stick Left"},
        {"pad left stick right", "Left Stick Right"},
        {"pad left stick up", "Left Stick Up"},
        {"pad left stick down", "Left Stick Down"},
        {"pad right stick left", "Right Stick Left"},
        {"pad right stick right", "Right Stick Right"},
        {"pad right stick up", "Right Stick Up"},
        {"pad right stick down", "Right Stick Down"},
    };
    // Gamepad names not in the table fall through to the word rule below.
    for (const auto& [name, shown] : kPad) {
        if (aKey == name) {
            return shown;
        }
    }
    if (aKey.empty()) {
        return "-";
    }
    // Keyboard names: each word capitalised ("right shift" -> "Right Shift").
    std::string out = aKey;
    bool start = true;
    for (char& c : out) {
        if (start && std::isalpha(static_cast<unsigned char>(c))) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // Only a space starts a new word. Characters that are not letters stay as they are, so
        // "f5" becomes "F5".
        start = c == ' ';
    }
    return out;
}

} // namespace engine
