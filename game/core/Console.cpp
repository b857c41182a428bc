/*
 * Prints fields of Data by name in a developer console. update() toggles the console, and gui()
 * draws the log and the input line and passes the typed text to ExecuteLine, which appends the
 * answer or an error to the log. Both per-frame methods do nothing unless devMode is set.
 */
#include "game/core/Console.h"

#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/render/ImmediateGui.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"

#include <exception>
#include <vector>

namespace {

const char* const kInputName = "ConsoleInput";

// Empty parts are kept, so "Data." gives "Data" and "". The result has at least one part, which
// makes parts[0] valid for the caller.
std::vector<std::string> SplitAtDots(const std::string& aText) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = aText.find('.', start);
        parts.push_back(aText.substr(start, dot - start));
        if (dot == std::string::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

} // namespace

void Console::update() {
    if (!runtime().devMode) {
        return;
    }
    const auto* input = runtime().subsystem<engine::InputSystem>();
    if (input && input->keyDown("`")) {
        pActive = !pActive;
        // Open, ready to type.
        if (pActive) {
            engine::gui::focusControl(kInputName);
        }
    }
}

void Console::gui() {
    if (!runtime().devMode || !pActive) {
        return;
    }
    engine::gui::textArea({1, 1, 400, 400}, pConsoleText);
    pConsoleInput = engine::gui::textField({1, 401, 400, 30}, pConsoleInput, kInputName);
    // The field keeps the keys it types with; a key it leaves (Enter) pressed
    // on its own runs the line.
    const auto* input = runtime().subsystem<engine::InputSystem>();
    if (engine::gui::currentEvent().type == engine::gui::EventType::KeyDown && input &&
        !input->anyOtherKeyHeld()) {
        ExecuteLine(pConsoleInput);
        pConsoleInput.clear();
    }
}

void Console::ExecuteLine(const std::string& aStatement) {
    if (aStatement.empty()) {
        return;
    }
    std::vector<std::string> parts = SplitAtDots(aStatement);
    // Other text is ignored without a message. Parts after the second are ignored too, so
    // "Data.coins.x" reads coins.
    if (parts[0] != "Data") {
        return;
    }
    try {
        // Thrown so that a bare "Data" is reported through the same handler as a failed field.
        if (parts.size() < 2) {
            throw GameError("no field named after \"Data\" (as in Data.coins)");
        }
        // If FieldText throws, nothing has been appended yet, so the log gets only the failure
        // line.
        pConsoleText += Data::FieldText(parts[1]) + "\n";
    } catch (const std::exception& e) {
        pConsoleText += std::string("Command failed: ") + e.what() + ".\n";
    }
}
