#include "Output.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#include <xxhash.h>

namespace gen {

namespace {

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(&out[at], &v, 4);
}

void putKeyValue(std::vector<uint8_t>& out, const std::string& key, const std::string& value) {
    const std::string both = key + '\0' + value + '\0';
    putU32(out, static_cast<uint32_t>(both.size()));
    out.insert(out.end(), both.begin(), both.end());
    out.resize((out.size() + 3) / 4 * 4, 0);
}

// The PNG's pixels as an uncompressed KTX 1.1 file (RGBA8, rows top to bottom)
// that records the PNG's hash: the game reads these pixels instead of decoding
// the PNG, and decodes the PNG when it was replaced.
std::vector<uint8_t> rawPictureOf(const std::vector<uint8_t>& png) {
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4);
    if (!px) {
        throw std::runtime_error(std::string("cannot read back a PNG: ") + stbi_failure_reason());
    }
    const size_t size = static_cast<size_t>(w) * h * 4;
    char source[17];
    std::snprintf(source, sizeof source, "%016llx",
                  static_cast<unsigned long long>(XXH3_64bits(png.data(), png.size())));
    std::vector<uint8_t> kv;
    putKeyValue(kv, "KTXorientation", "S=r,T=d");
    putKeyValue(kv, "PileupSource", source);
    const std::array<uint8_t, 12> id = {0xAB, 'K',  'T',  'X',  ' ',  '1',
                                        '1',  0xBB, '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> out(id.begin(), id.end());
    // Endianness, GL type, type size, format, internal format, base format,
    // width, height, depth, array elements, faces, mip levels, key-value bytes.
    for (uint32_t v :
         {0x04030201u, 0x1401u, 1u, 0x1908u, 0x8058u, 0x1908u, static_cast<uint32_t>(w),
          static_cast<uint32_t>(h), 0u, 0u, 1u, 1u, static_cast<uint32_t>(kv.size())}) {
        putU32(out, v);
    }
    out.insert(out.end(), kv.begin(), kv.end());
    putU32(out, static_cast<uint32_t>(size));
    out.insert(out.end(), px, px + size);
    stbi_image_free(px);
    return out;
}

} // namespace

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
    if (path.extension() == ".png") {
        std::filesystem::path raw = path;
        write(raw.replace_extension(".ktx").lexically_relative(pRoot).generic_string(),
              rawPictureOf(bytes));
    }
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
