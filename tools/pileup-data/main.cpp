// pileup-data: a command-line tool for people who edit the game's data files.
//   read FILE               every entry, depth first: path<TAB>KIND<TAB>value
//   write FILE KEY...       the bytes the game's writer produces for the keys
//   check GLOBALS SHARED    every key the game reads that is missing or mistyped
// It reads and writes with the game's own TextLoader, so what it accepts is
// what the game accepts. Its log goes to stderr, never into stdout.
#include "engine/core/Log.h"
#include "game/core/DataSchema.h"
#include "game/core/DicEntry.h"
#include "game/core/GameError.h"
#include "game/core/TextLoader.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int pUsage() {
    std::cerr << "usage: pileup-data read FILE\n"
                 "       pileup-data write FILE KEY...\n"
                 "       pileup-data check GLOBALS SHARED\n";
    return 2;
}

bool pReadFile(const std::string& aPath, std::string& anOut) {
    std::ifstream in(aPath, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    anOut = ss.str();
    return true;
}

// Reads aPath with the game's reader; prints the reader's message and returns false on failure.
bool pLoad(const std::string& aPath, EntryDict& aDict) {
    std::string text;
    if (!pReadFile(aPath, text)) {
        std::cerr << aPath << ": cannot be read\n";
        return false;
    }
    try {
        TextLoader::LoadText(text, aDict);
    } catch (const GameError& e) {
        std::cerr << e.what() << '\n';
        return false;
    }
    return true;
}

void pPrint(std::string& anOut, const std::string& aPath, const DicEntry& anEntry) {
    anOut += aPath;
    anOut += '\t';
    anOut += DicEntry::KindName(anEntry.type);
    anOut += '\t';
    char buf[64];
    switch (anEntry.type) {
    case DicEntry::BOOL:
        anOut += anEntry.b() ? "true" : "false";
        break;
    case DicEntry::INT: {
        auto r = std::to_chars(buf, buf + sizeof buf, anEntry.i());
        anOut.append(buf, r.ptr);
        break;
    }
    case DicEntry::FLOAT: {
        auto r = std::to_chars(buf, buf + sizeof buf, anEntry.f());
        anOut.append(buf, r.ptr);
        break;
    }
    case DicEntry::STRING:
        anOut += anEntry.s();
        break;
    case DicEntry::DICT:
    case DicEntry::LIST:
        break;
    }
    anOut += '\n';
    if (anEntry.type == DicEntry::DICT) {
        for (const auto& [key, value] : anEntry.d()) {
            pPrint(anOut, aPath + "/" + key, *value);
        }
    } else if (anEntry.type == DicEntry::LIST) {
        const EntryList& list = anEntry.l();
        for (std::size_t n = 0; n < list.size(); ++n) {
            pPrint(anOut, aPath + "/" + std::to_string(n), *list[n]);
        }
    }
}

int pRead(const std::string& aPath) {
    EntryDict dict;
    if (!pLoad(aPath, dict)) {
        return 1;
    }
    std::string out;
    for (const auto& [key, value] : dict) {
        pPrint(out, key, *value);
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int pWrite(const std::string& aPath, const std::vector<std::string>& aKeys) {
    EntryDict dict;
    if (!pLoad(aPath, dict)) {
        return 1;
    }
    // The writer skips a key it cannot find; for the tool that is a failed write.
    int code = 0;
    for (const std::string& key : aKeys) {
        if (!dict.contains(key)) {
            std::cerr << aPath << ": has no key " << key << '\n';
            code = 1;
        }
    }
    std::string text;
    try {
        text = TextLoader::SaveText(dict, aKeys);
    } catch (const GameError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return code;
}

int pCheck(const std::string& aGlobals, const std::string& aShared) {
    EntryDict globals;
    EntryDict shared;
    bool globalsOk = pLoad(aGlobals, globals);
    bool sharedOk = pLoad(aShared, shared);
    if (!globalsOk || !sharedOk) {
        return 1;
    }
    std::vector<std::string> problems = DataSchema::Check(globals, shared);
    for (const std::string& line : problems) {
        std::cout << line << '\n';
    }
    if (!problems.empty()) {
        return 1;
    }
    std::cout << "ok: " << aGlobals << " and " << aShared << " hold every key the game reads\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return pUsage();
    }
    const std::string& command = args[0];
    if (command == "read" && args.size() == 2) {
        return pRead(args[1]);
    }
    if (command == "write" && args.size() >= 3) {
        return pWrite(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    }
    if (command == "check" && args.size() == 3) {
        return pCheck(args[1], args[2]);
    }
    return pUsage();
}
