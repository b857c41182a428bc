#include "Output.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace gen {

void Output::write(const std::string& relativePath, const std::vector<uint8_t>& bytes) {
    std::filesystem::path path = std::filesystem::path(pRoot) / relativePath;
    std::filesystem::create_directories(path.parent_path());
    // Write beside and rename, so a reader never sees half a file.
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw std::runtime_error("cannot write " + tmp.string());
        }
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            throw std::runtime_error("cannot write " + tmp.string());
        }
    }
    std::filesystem::rename(tmp, path);
    std::string ext = path.extension().string();
    if (relativePath.ends_with(".physmat.json")) {
        ext = ".physmat.json";
    }
    ++pCounts[ext];
    pBytes += bytes.size();
}

void Output::write(const std::string& relativePath, const std::string& text) {
    write(relativePath, std::vector<uint8_t>(text.begin(), text.end()));
}

} // namespace gen
