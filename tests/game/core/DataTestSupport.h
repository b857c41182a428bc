// Shared helpers of the game/core data tests: the shipped data files, a dump
// of a tree in the `pileup-data read` form, and a fixture that gives every
// test fresh Data and an in-memory preference store.
#pragma once

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "game/core/Data.h"
#include "game/core/DicEntry.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace datatest {

using testsupport::ReadFile;
using testsupport::ShippedGlobals;
using testsupport::ShippedShared;

// Replaces the first line beginning with aKey + " " by aLine ("" removes it).
inline std::string ReplaceLine(const std::string& aText, const std::string& aKey,
                               const std::string& aLine) {
    std::size_t at = aText.rfind("\n" + aKey + " ");
    if (at == std::string::npos) {
        ADD_FAILURE() << "no line " << aKey;
        return aText;
    }
    at += 1;
    std::size_t end = aText.find("\r\n", at) + 2;
    return aText.substr(0, at) + (aLine.empty() ? "" : aLine + "\r\n") + aText.substr(end);
}

inline void DumpEntry(std::string& anOut, const std::string& aPath, const DicEntry& anEntry) {
    anOut += aPath + "\t" + DicEntry::KindName(anEntry.type) + "\t";
    char buf[64];
    switch (anEntry.type) {
    case DicEntry::BOOL:
        anOut += anEntry.b() ? "true" : "false";
        break;
    case DicEntry::INT:
        anOut += std::to_string(anEntry.i());
        break;
    case DicEntry::FLOAT:
        anOut.append(buf, std::to_chars(buf, buf + sizeof buf, anEntry.f()).ptr);
        break;
    case DicEntry::STRING:
        anOut += anEntry.s();
        break;
    default:
        break;
    }
    anOut += "\n";
    if (anEntry.type == DicEntry::DICT) {
        for (const auto& [k, v] : anEntry.d()) {
            DumpEntry(anOut, aPath + "/" + k, *v);
        }
    } else if (anEntry.type == DicEntry::LIST) {
        for (std::size_t n = 0; n < anEntry.l().size(); ++n) {
            DumpEntry(anOut, aPath + "/" + std::to_string(n), *anEntry.l()[n]);
        }
    }
}

inline std::string Dump(const EntryDict& aDict) {
    std::string out;
    for (const auto& [k, v] : aDict) {
        DumpEntry(out, k, *v);
    }
    return out;
}

// Fresh Data, an in-memory preference store and a log capture per test.
class DataFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Data::ResetToStartValues();
        engine::Prefs::instance().openInMemory();
    }
    void TearDown() override {
        Data::ResetToStartValues();
        engine::Prefs::instance().openInMemory();
    }
    engine::log::Capture log;
};

} // namespace datatest
