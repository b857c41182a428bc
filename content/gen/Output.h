// Where generated files go: paths are resource names under the asset root
// plus an extension ("Audio/Crash1_SFX.wav").
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gen {

class Output {
public:
    explicit Output(std::string root) : pRoot(std::move(root)) {}

    // Writes the bytes, creating folders; throws std::runtime_error on failure.
    void write(const std::string& relativePath, const std::vector<uint8_t>& bytes);
    void write(const std::string& relativePath, const std::string& text);

    const std::string& root() const { return pRoot; }
    // Files written so far, counted by extension (".glb" -> 12).
    const std::map<std::string, int>& counts() const { return pCounts; }
    size_t bytesWritten() const { return pBytes; }

private:
    std::string pRoot;
    std::map<std::string, int> pCounts;
    size_t pBytes = 0;
};

} // namespace gen
