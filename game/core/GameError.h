// The game's data and misuse error: an exception carrying the game's own
// message ("Got uninitialized int", "Did not read ] in the following ...").
// Invalid data raises it; nothing in the game logic catches it (start-up in
// main() prints it and exits). Not used for engine failures.
#pragma once

#include <stdexcept>
#include <string>

class GameError : public std::runtime_error {
public:
    explicit GameError(const std::string& aMessage) : std::runtime_error(aMessage) {}
    explicit GameError(const char* aMessage) : std::runtime_error(aMessage) {}
};
