#include "engine/core/Log.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace engine::log {
namespace {

struct State {
    std::ofstream file;
    bool quiet = false;
    int errors = 0;
    int warnings = 0;
    std::vector<Capture*> captures;
};

State& state() {
    static State s;
    return s;
}

const char* prefix(Level level) {
    switch (level) {
    case Level::Info:
        return "[info] ";
    case Level::Warning:
        return "[warning] ";
    case Level::Error:
        return "[error] ";
    }
    return "";
}

} // namespace

void write(Level level, std::string_view message) {
    State& s = state();
    if (level == Level::Error) {
        ++s.errors;
    } else if (level == Level::Warning) {
        ++s.warnings;
    }
    if (!s.captures.empty()) {
        for (Capture* c : s.captures) {
            c->pLines.push_back({level, std::string(message)});
        }
        // A test that captures the log keeps stderr quiet.
        return;
    }
    if (level != Level::Info || !s.quiet) {
        std::cerr << prefix(level) << message << '\n';
    }
    if (s.file.is_open()) {
        s.file << prefix(level) << message << '\n';
        s.file.flush();
    }
}

void info(std::string_view message) {
    write(Level::Info, message);
}
void warning(std::string_view message) {
    write(Level::Warning, message);
}
void error(std::string_view message) {
    write(Level::Error, message);
}

void setFile(const std::string& path) {
    State& s = state();
    if (s.file.is_open()) {
        s.file.close();
    }
    if (!path.empty()) {
        s.file.open(path, std::ios::app);
    }
}

void setQuiet(bool quiet) {
    state().quiet = quiet;
}
int errorCount() {
    return state().errors;
}
int warningCount() {
    return state().warnings;
}

Capture::Capture() {
    state().captures.push_back(this);
}

Capture::~Capture() {
    auto& list = state().captures;
    std::erase(list, this);
}

bool Capture::contains(std::string_view text) const {
    for (const Line& l : pLines) {
        if (l.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool Capture::contains(Level level, std::string_view text) const {
    for (const Line& l : pLines) {
        if (l.level == level && l.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

int Capture::count(Level level) const {
    int n = 0;
    for (const Line& l : pLines) {
        n += l.level == level ? 1 : 0;
    }
    return n;
}

} // namespace engine::log
