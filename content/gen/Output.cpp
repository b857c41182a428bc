#include "Output.h"

#include <algorithm>
#include <array>
#include <cmath>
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

// Each level below half the one above, down to 1x1, averaged in linear light
// (the game samples pictures as sRGB, as the GPU's own mipmaps would average them).
std::vector<std::vector<uint8_t>> mipChain(int w, int h, const uint8_t* px) {
    std::array<float, 256> toLinear{};
    for (int i = 0; i < 256; ++i) {
        const float c = i / 255.0f;
        toLinear[i] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    }
    auto toSrgb = [](float l) {
        const float c = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1 / 2.4f) - 0.055f;
        return static_cast<uint8_t>(std::clamp(std::lround(c * 255.0f), 0L, 255L));
    };
    std::vector<std::vector<uint8_t>> levels;
    std::vector<uint8_t> above(px, px + static_cast<size_t>(w) * h * 4);
    while (w > 1 || h > 1) {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        std::vector<uint8_t> level(static_cast<size_t>(nw) * nh * 4);
        for (int y = 0; y < nh; ++y) {
            for (int x = 0; x < nw; ++x) {
                const int xs[2] = {std::min(2 * x, w - 1), std::min(2 * x + 1, w - 1)};
                const int ys[2] = {std::min(2 * y, h - 1), std::min(2 * y + 1, h - 1)};
                float sum[4] = {0, 0, 0, 0};
                for (int yy : ys) {
                    for (int xx : xs) {
                        const uint8_t* p = &above[(static_cast<size_t>(yy) * w + xx) * 4];
                        for (int c = 0; c < 3; ++c) {
                            sum[c] += toLinear[p[c]];
                        }
                        sum[3] += p[3];
                    }
                }
                uint8_t* q = &level[(static_cast<size_t>(y) * nw + x) * 4];
                for (int c = 0; c < 3; ++c) {
                    q[c] = toSrgb(sum[c] / 4);
                }
                q[3] = static_cast<uint8_t>(std::lround(sum[3] / 4));
            }
        }
        levels.push_back(level);
        above = std::move(level);
        w = nw, h = nh;
    }
    return levels;
}

// The PNG's pixels as an uncompressed KTX 1.1 file (RGBA8, rows top to bottom)
// that records the PNG's hash, with its mipmaps when the picture is drawn in the
// world (the interface's sheet is not): the game reads these pixels instead of
// decoding the PNG and making mipmaps, and decodes the PNG when it was replaced.
std::vector<uint8_t> rawPictureOf(const std::vector<uint8_t>& png, bool withMipmaps) {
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
    const std::vector<std::vector<uint8_t>> mips =
        withMipmaps ? mipChain(w, h, px) : std::vector<std::vector<uint8_t>>{};
    for (uint32_t v : {0x04030201u, 0x1401u, 1u, 0x1908u, 0x8058u, 0x1908u,
                       static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0u, 0u, 1u,
                       static_cast<uint32_t>(1 + mips.size()), static_cast<uint32_t>(kv.size())}) {
        putU32(out, v);
    }
    out.insert(out.end(), kv.begin(), kv.end());
    putU32(out, static_cast<uint32_t>(size));
    out.insert(out.end(), px, px + size);
    stbi_image_free(px);
    for (const std::vector<uint8_t>& level : mips) {
        putU32(out, static_cast<uint32_t>(level.size()));
        out.insert(out.end(), level.begin(), level.end());
    }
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
              rawPictureOf(bytes, !relativePath.starts_with("UI/")));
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
