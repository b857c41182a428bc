// Files for tests and benchmarks: whole-file reads and writes, and the shipped
// data texts the game starts from. Kept free of engine and game headers so the
// benchmarks can share it.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// The whole file as bytes in a string; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& aPath) {
    std::ifstream in(aPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& aPath) {
    std::ifstream in(aPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes the whole file, creating its folder first.
inline void WriteFile(const std::filesystem::path& aPath, const std::string& aText) {
    if (aPath.has_parent_path())
        std::filesystem::create_directories(aPath.parent_path());
    std::ofstream(aPath, std::ios::binary) << aText;
}

inline std::string ShippedGlobals() {
    return ReadFile(PILEUP_SOURCE_DIR "/content/data/Globals.txt");
}

inline std::string ShippedShared() {
    return ReadFile(PILEUP_SOURCE_DIR "/content/data/Shared.txt");
}

} // namespace testsupport
