/*
 * Cleans each message to valid UTF-8 and hands it either to the live captures or to stderr and the
 * log file. All calls share one State: the open file, the quiet flag, the two counters and the
 * list of captures. info, warning and error go through write, which counts first and then picks
 * the destination, so a captured error still raises errorCount. Capture objects enter themselves
 * in the list when built and leave it when destroyed.
 */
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

// Built on the first call, so logging works even from another file's static constructors.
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

// Length of the well-formed UTF-8 sequence at the start of aText, 0 if none
// (overlong forms, surrogates and values past U+10FFFF are not well-formed).
size_t sequenceLength(std::string_view aText) {
    // char may be signed; the cast makes byte 0xC3 compare as 195 and not as a negative number.
    // aText must not be empty, since byte(0) is read at once.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(aText[i]); };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80) {
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        // Only the second byte has a narrower range: after 0xE0 a value below 0xA0 is overlong,
        // after 0xED one above 0x9F is a surrogate.
        low = b0 == 0xE0 ? 0xA0 : 0x80;
        high = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        low = b0 == 0xF0 ? 0x90 : 0x80;
        high = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (aText.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

} // namespace

std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t n = sequenceLength(text.substr(i));
        if (n == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD for the byte that does not belong
            // Skips a single byte, so the next one is judged afresh: E2 82 41 gives two U+FFFD and
            // then A.
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

void write(Level level, std::string_view rawMessage) {
    // Lines go to files and reports that must stay valid text.
    const std::string clean = validUtf8(rawMessage);
    const std::string_view message = clean;
    State& s = state();
    if (level == Level::Error) {
        ++s.errors;
    } else if (level == Level::Warning) {
        ++s.warnings;
    }
    // Captured lines skip the log file as well as stderr; each live capture gets its own copy.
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
    // open fails on a stream that is already open, so the old file is closed first.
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

// The list holds this object's address until the destructor takes it out.
Capture::Capture() {
    state().captures.push_back(this);
}

Capture::~Capture() {
    auto& list = state().captures;
    std::erase(list, this);
}

// Case-sensitive substring search; empty text matches as soon as one line exists.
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
