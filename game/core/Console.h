// The debug console: "`" opens and closes it; a line such as "Data.coins"
// prints a field of the global game state. Only in --dev runs.
#pragma once

#include "engine/core/Component.h"

#include <string>

class Console : public engine::Behaviour {
    ENGINE_COMPONENT(Console)
public:
    bool pActive = false;
    std::string pConsoleText = "Console: \n";
    std::string pConsoleInput;

    void update() override;
    void gui() override;

    // Runs one statement: "Data.<field>" appends the field's value and a line
    // break; a failed lookup appends "Command failed: <why>.". Anything else
    // does nothing.
    void ExecuteLine(const std::string& aStatement);
};
