// The engine's log: information, warning and error lines to stderr and a log
// file, with a capture hook for tests. Not a tracing or metrics system.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Info, Warning, Error };

struct Line {
    Level level;
    std::string text;
};

void info(std::string_view message);
void warning(std::string_view message);
void error(std::string_view message);
void write(Level level, std::string_view message);

// The text with every byte that is not part of well-formed UTF-8 replaced by
// U+FFFD. Every log line passes through it.
std::string validUtf8(std::string_view text);

// Opens (appends to) a log file; empty path closes it.
void setFile(const std::string& path);
// Quiet mode keeps stderr free of info lines (warnings and errors still go there).
void setQuiet(bool quiet);
// Number of error lines written since start (the run report counts them).
int errorCount();
int warningCount();

// Captures every line into a list while it lives; tests read the lines back.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    const std::vector<Line>& lines() const { return pLines; }
    bool contains(std::string_view text) const;
    bool contains(Level level, std::string_view text) const;
    int count(Level level) const;
    void clear() { pLines.clear(); }

private:
    friend void write(Level, std::string_view);
    std::vector<Line> pLines;
    bool pEcho = false;
};

} // namespace engine::log
