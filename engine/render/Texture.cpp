/*
 * Turns encoded pictures into RGBA8 textures and tracks which of their pixels changed since the
 * renderer last asked. A load first looks for a raw picture made from the same encoded bytes and
 * decodes only when there is none; the result passes through DecodedFile, whose error text becomes
 * an exception in the caller's thread. File loads can pick up a decode begun earlier on a worker,
 * while loads from memory go through a cache that finds pictures first by their encoded bytes,
 * then by their pixels. Prefetches and cache are function-local statics, each guarded by its own
 * mutex.
 */
#include "engine/render/Texture.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string_view>

// The image decoder and PNG writer are compiled here, once for the engine.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
#include <xxhash.h>

namespace engine {

// Pixels outside the picture are ignored, and so is a cube target, which has no pixels here. At
// width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
void Texture::setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x < 0 || y < 0 || x >= pWidth || y >= pHeight || pKind != Kind::Image) {
        return;
    }
    uint8_t* p = &pPixels[(static_cast<size_t>(y) * pWidth + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    markRowsChanged(y, y + 1);
}

// Rows are clamped to the picture, and an empty range changes nothing, not even the version.
// Ranges are joined into one that covers them all: rows 2 to 5 and then 10 to 12 give 2 to 12, so
// the rows between go up again as well. Only pVersion rises, since the size and the other rows
// stay as they were.
void Texture::markRowsChanged(int firstRow, int endRow) {
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, pHeight);
    if (firstRow >= endRow) {
        return;
    }
    // The levels were made from the old pixels and would show them at a distance.
    pMips = {};
    if (pChangedFirst >= pChangedEnd) {
        pChangedFirst = firstRow, pChangedEnd = endRow;
    } else {
        pChangedFirst = std::min(pChangedFirst, firstRow);
        pChangedEnd = std::max(pChangedEnd, endRow);
    }
    ++pVersion;
}

namespace {

// The size of mipmap level `level` of a picture, as GL counts them.
std::pair<int, int> levelSize(int width, int height, size_t level) {
    // Each side halves and rounds down but stays at least 1: a 5x3 picture has levels of 2x1 and
    // 1x1.
    return {std::max(1, width >> level), std::max(1, height >> level)};
}

// Counts the levels below the picture itself, down to 1x1; the longer side decides. 256x64 gives
// 8, and 1x1 gives 0.
size_t fullChainLength(int width, int height) {
    size_t n = 0;
    for (int m = std::max(width, height); m > 1; m >>= 1) {
        ++n;
    }
    return n;
}

// Checks the count and the byte size of each level. levels[0] is the first level below the
// picture, hence i + 1. For a 1x1 picture the empty list is the full chain.
bool isFullChain(int width, int height, const std::vector<std::vector<uint8_t>>& levels) {
    if (width <= 0 || height <= 0 || levels.size() != fullChainLength(width, height)) {
        return false;
    }
    for (size_t i = 0; i < levels.size(); ++i) {
        auto [w, h] = levelSize(width, height, i + 1);
        if (levels[i].size() != static_cast<size_t>(w) * h * 4) {
            return false;
        }
    }
    return true;
}

} // namespace

// A refused chain also drops the levels held before. The versions stay as they are, because the
// picture's own pixels have not changed.
bool Texture::setMipLevels(std::vector<std::vector<uint8_t>> levels) {
    if (pKind != Kind::Image || !isFullChain(pWidth, pHeight, levels)) {
        pMips = {};
        return false;
    }
    pMips = std::move(levels);
    return true;
}

std::pair<int, int> Texture::takeChangedRows() {
    std::pair<int, int> rows{pChangedFirst, pChangedEnd};
    // Equal ends mean no changed rows, the same test that markRowsChanged() uses to begin a new
    // range.
    pChangedFirst = pChangedEnd = 0;
    return rows;
}

void Texture::setPixels(int width, int height, std::vector<uint8_t> rgba) {
    // Checked before any member is touched, so a throw leaves the old picture whole.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
        throw std::runtime_error("texture " + name + ": pixel data does not match its size");
    }
    pKind = Kind::Image;
    pWidth = width;
    pHeight = height;
    pPixels = std::move(rgba);
    pMips = {};
    // The whole picture is new, so rows noted for the old one no longer apply; they might even lie
    // outside the new height. wholeVersion tells of the change instead.
    pChangedFirst = pChangedEnd = 0;
    ++pVersion;
    ++pWholeVersion;
}

std::shared_ptr<Texture> Texture::fromPixels(int width, int height, std::vector<uint8_t> rgba,
                                             const std::string& name) {
    auto t = std::make_shared<Texture>();
    t->name = name;
    t->setPixels(width, height, std::move(rgba));
    return t;
}

std::shared_ptr<Texture> Texture::fromMemory(const uint8_t* data, size_t size,
                                             const std::string& name) {
    int w = 0, h = 0, n = 0;
    // The last argument asks for 4 channels whatever the file holds, so the size below is always w
    // * h * 4; n only receives the file's own count.
    stbi_uc* px = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &n, 4);
    if (!px) {
        throw std::runtime_error("texture " + name + ": " + stbi_failure_reason());
    }
    std::vector<uint8_t> rgba(px, px + static_cast<size_t>(w) * h * 4);
    stbi_image_free(px);
    return fromPixels(w, h, std::move(rgba), name);
}

namespace {

struct DecodedFile {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    std::vector<std::vector<uint8_t>> mips; // made ahead, when the raw picture has them
    std::string error;                      // empty when decoded
};

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    // Opened at its end, so that tellg() gives the size; the seek back to the start must come
    // before the read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return false;
    }
    const std::streamoff size = in.tellg();
    if (size < 0) {
        return false;
    }
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

// Pixels of encoded bytes: from the raw picture made from them when there is
// one (no decode), else decoded.
DecodedFile decodeBytes(const uint8_t* data, size_t size, const std::string& label,
                        const std::string& rawPath, uint64_t source, bool* fromRaw) {
    // raw_picture::read() fills its outputs only on success, so after a refusal the decode starts
    // from an untouched d. fromRaw is only ever set to true: the caller must start it at false.
    DecodedFile d;
    if (!rawPath.empty() &&
        raw_picture::read(rawPath, source, d.width, d.height, d.rgba, &d.mips)) {
        if (fromRaw) {
            *fromRaw = true;
        }
        return d;
    }
    int n = 0;
    // The decoder takes the length as an int, so larger inputs are refused before the cast could
    // change their size.
    stbi_uc* px =
        size > static_cast<size_t>(INT32_MAX)
            ? nullptr
            : stbi_load_from_memory(data, static_cast<int>(size), &d.width, &d.height, &n, 4);
    if (!px) {
        d.error = "texture " + label + ": " +
                  (size > static_cast<size_t>(INT32_MAX) ? "too large" : stbi_failure_reason());
        return d;
    }
    d.rgba.assign(px, px + static_cast<size_t>(d.width) * d.height * 4);
    stbi_image_free(px);
    return d;
}

DecodedFile decodeFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes)) {
        DecodedFile d;
        d.error = "texture " + path + ": cannot read the file";
        return d;
    }
    // The picture file is read even when a raw picture exists, because its hash decides whether
    // the raw one still belongs to it. What is saved is the decode, not the read.
    return decodeBytes(bytes.data(), bytes.size(), path, raw_picture::besideFile(path),
                       raw_picture::sourceHash(bytes.data(), bytes.size()), nullptr);
}

struct Prefetches {
    std::mutex mutex;
    // Keyed by the path exactly as given: another spelling of the same file is another entry. An
    // entry leaves the map when fromFile() takes it.
    std::map<std::string, std::future<DecodedFile>> pending; // by path
};

Prefetches& prefetches() {
    static Prefetches p;
    return p;
}

} // namespace

std::shared_ptr<Texture> Texture::fromFile(const std::string& path, const std::string& name) {
    std::future<DecodedFile> early;
    {
        // The future is moved out and its entry erased under the lock, but the wait for it comes
        // after the lock is released, so other paths can be started or taken meanwhile. A second
        // load of the same path finds no entry and decodes for itself.
        Prefetches& p = prefetches();
        std::lock_guard lock(p.mutex);
        if (auto it = p.pending.find(path); it != p.pending.end()) {
            early = std::move(it->second);
            p.pending.erase(it);
        }
    }
    DecodedFile d = early.valid() ? early.get() : decodeFile(path);
    if (!d.error.empty()) {
        throw std::runtime_error(d.error);
    }
    auto t = fromPixels(d.width, d.height, std::move(d.rgba), name);
    // This must follow fromPixels(), since setting pixels drops the levels. An empty or unfit
    // chain is simply not kept.
    t->setMipLevels(std::move(d.mips));
    return t;
}

namespace texture_prefetch {

void start(const std::string& path) {
    Prefetches& p = prefetches();
    std::lock_guard lock(p.mutex);
    if (!p.pending.contains(path)) {
        // launch::async makes the decode run on its own thread at once; the default policy could
        // put it off until get(). A path already pending is not started twice.
        p.pending.emplace(path, std::async(std::launch::async, decodeFile, path));
    }
}

} // namespace texture_prefetch

std::shared_ptr<Texture> Texture::solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return fromPixels(1, 1, {r, g, b, a}, "solid");
}

// Sets the size and kind only: pixels() stays empty, as the faces are drawn by cameras. Sizes from
// 1 to 4096 are accepted.
std::shared_ptr<Texture> Texture::cubeTarget(int size, const std::string& name) {
    if (size <= 0 || size > 4096) {
        throw std::runtime_error("cube texture size out of range");
    }
    auto t = std::make_shared<Texture>();
    t->name = name;
    t->pKind = Kind::CubeTarget;
    t->pWidth = size;
    t->pHeight = size;
    t->mipmaps = false;
    t->wrap = Wrap::Clamp;
    return t;
}

namespace texture_cache {

namespace {

size_t hashBytes(const uint8_t* data, size_t size) {
    return static_cast<size_t>(XXH3_64bits(data, size));
}

// The full bytes are kept because equal hashes do not prove equal pictures. The weak pointer lets
// the texture die with its last user.
struct Encoded {
    std::vector<uint8_t> bytes;
    std::weak_ptr<Texture> texture;
};

struct Cache {
    std::mutex mutex;
    std::multimap<size_t, Encoded> encoded;                // by hash of the bytes
    std::multimap<size_t, std::weak_ptr<Texture>> decoded; // by hash of the pixels
    size_t hits = 0;
    size_t rawReads = 0;

    // The caller must hold the mutex. Dead entries met under this key are erased on the way. Width
    // and height are compared too, since 2x8 and 4x4 pictures can have the same bytes; comparing
    // the current pixels also rules out a texture that was edited after it was shared.
    std::shared_ptr<Texture> findPixels(size_t key, int w, int h, const std::vector<uint8_t>& px) {
        auto [a, b] = decoded.equal_range(key);
        for (auto it = a; it != b;) {
            std::shared_ptr<Texture> t = it->second.lock();
            if (!t) {
                it = decoded.erase(it);
                continue;
            }
            if (t->width() == w && t->height() == h && t->pixels() == px) {
                return t;
            }
            ++it;
        }
        return nullptr;
    }
};

Cache& cache() {
    static Cache c;
    return c;
}

} // namespace

std::shared_ptr<Texture> decode(const uint8_t* data, size_t size, const std::string& name) {
    return decode(data, size, name, "");
}

std::shared_ptr<Texture> decode(const uint8_t* data, size_t size, const std::string& name,
                                const std::string& rawPath) {
    Cache& c = cache();
    size_t key = hashBytes(data, size);
    {
        std::lock_guard lock(c.mutex);
        auto [a, b] = c.encoded.equal_range(key);
        for (auto it = a; it != b;) {
            std::shared_ptr<Texture> t = it->second.texture.lock();
            if (!t) {
                it = c.encoded.erase(it);
                continue;
            }
            if (it->second.bytes.size() == size &&
                std::memcmp(it->second.bytes.data(), data, size) == 0) {
                ++c.hits;
                // The texture keeps the name it was first made with; this call's name is not used.
                return t;
            }
            ++it;
        }
    }
    // Decode outside the lock: other loaders' pictures decode meanwhile.
    bool fromRaw = false;
    DecodedFile d = decodeBytes(data, size, name, rawPath, key, &fromRaw);
    if (!d.error.empty()) {
        throw std::runtime_error(d.error);
    }
    // share() locks the same mutex, which is not recursive, so it must run before the lock below.
    // If two threads decoded the same bytes at once, both get the same texture here, because the
    // second finds the first one's pixels.
    std::shared_ptr<Texture> t = share(d.width, d.height, std::move(d.rgba), name);
    std::lock_guard lock(c.mutex);
    // The texture may be an older one that already has its levels; those are kept.
    if (t->mipLevels().empty() && !d.mips.empty()) {
        t->setMipLevels(std::move(d.mips));
    }
    c.rawReads += fromRaw ? 1 : 0;
    c.encoded.emplace(key, Encoded{std::vector<uint8_t>(data, data + size), t});
    return t;
}

std::shared_ptr<Texture> share(int width, int height, std::vector<uint8_t> rgba,
                               const std::string& name) {
    Cache& c = cache();
    size_t key = hashBytes(rgba.data(), rgba.size());
    // One lock spans the search and the insertion, so two threads with equal pixels cannot both
    // add a texture. The hash is computed before it, to hold the lock for less time.
    std::lock_guard lock(c.mutex);
    if (std::shared_ptr<Texture> t = c.findPixels(key, width, height, rgba)) {
        return t;
    }
    std::shared_ptr<Texture> t = Texture::fromPixels(width, height, std::move(rgba), name);
    c.decoded.emplace(key, t);
    return t;
}

size_t hits() {
    std::lock_guard lock(cache().mutex);
    return cache().hits;
}

size_t rawReads() {
    std::lock_guard lock(cache().mutex);
    return cache().rawReads;
}

} // namespace texture_cache

namespace raw_picture {

namespace {

constexpr std::array<uint8_t, 12> kKtxId = {0xAB, 'K',  'T',  'X',  ' ',  '1',
                                            '1',  0xBB, '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kEndianness = 0x04030201;
constexpr uint32_t kGlUnsignedByte = 0x1401;
constexpr uint32_t kGlRgba = 0x1908;
constexpr uint32_t kGlRgba8 = 0x8058;
// At this limit a picture takes 16384 * 16384 * 4 = 1,073,741,824 bytes, which still fits the
// file's 32-bit size fields.
constexpr int kMaxSide = 16384;
constexpr const char* kSourceKey = "PileupSource";
constexpr const char* kOrientationKey = "KTXorientation";

// The header after the identifier, in the file's order.
struct KtxHeader {
    uint32_t endianness, glType, glTypeSize, glFormat, glInternalFormat, glBaseInternalFormat;
    uint32_t width, height, depth, arrayElements, faces, mipLevels, keyValueBytes;
};
// The header is copied to and from the file as one block, so it must be 52 bytes without padding.
static_assert(sizeof(KtxHeader) == 13 * 4);

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(&out[at], &v, 4);
}

// The length counts key, value and both zero bytes, but neither itself nor the padding. The source
// entry has 12 + 1 + 16 + 1 = 30 bytes; with the length that is 34, padded to 36. The padding is
// right only if out starts at a multiple of 4, which each call leaves behind it.
void putKeyValue(std::vector<uint8_t>& out, const std::string& key, const std::string& value) {
    const std::string both = key + '\0' + value + '\0';
    putU32(out, static_cast<uint32_t>(both.size()));
    out.insert(out.end(), both.begin(), both.end());
    out.resize((out.size() + 3) / 4 * 4, 0);
}

// Leading zeros keep the text at 16 digits, so read() can compare it as a string; the 17th byte is
// the closing zero.
std::string hex(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

} // namespace

uint64_t sourceHash(const uint8_t* data, size_t size) {
    return XXH3_64bits(data, size);
}

// Only the last extension changes, so two pictures that differ in it alone share one raw path; the
// recorded hash tells whose it is.
std::string besideFile(const std::string& picturePath) {
    return std::filesystem::path(picturePath).replace_extension(".ktx").string();
}

// Lays out identifier, header, key-value entries, then each level behind its byte size, largest
// first. Levels need no padding, as 4-byte pixels always end on a multiple of 4. A 2x2 picture
// with its one level takes 12 + 52 + 64 + (4 + 16) + (4 + 4) = 156 bytes.
std::vector<uint8_t> encode(int width, int height, const std::vector<uint8_t>& rgba,
                            uint64_t source, const std::vector<std::vector<uint8_t>>& mips) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        rgba.size() != static_cast<size_t>(width) * height * 4 ||
        (!mips.empty() && !isFullChain(width, height, mips))) {
        throw std::runtime_error("raw picture: pixel data does not match its size");
    }
    std::vector<uint8_t> kv;
    putKeyValue(kv, kOrientationKey, "S=r,T=d"); // rows top to bottom, as the game keeps them
    putKeyValue(kv, kSourceKey, hex(source));
    KtxHeader h{kEndianness,
                kGlUnsignedByte,
                1,
                kGlRgba,
                kGlRgba8,
                kGlRgba,
                static_cast<uint32_t>(width),
                static_cast<uint32_t>(height),
                0,
                0,
                1,
                static_cast<uint32_t>(1 + mips.size()),
                static_cast<uint32_t>(kv.size())};
    std::vector<uint8_t> out(kKtxId.begin(), kKtxId.end());
    out.resize(out.size() + sizeof h);
    std::memcpy(&out[kKtxId.size()], &h, sizeof h);
    out.insert(out.end(), kv.begin(), kv.end());
    putU32(out, static_cast<uint32_t>(rgba.size()));
    out.insert(out.end(), rgba.begin(), rgba.end());
    for (const std::vector<uint8_t>& level : mips) {
        putU32(out, static_cast<uint32_t>(level.size()));
        out.insert(out.end(), level.begin(), level.end());
    }
    return out;
}

// Returns false on the first mismatch or short read, leaving the caller's variables as they were,
// so that the caller can fall back to decoding.
bool read(const std::string& path, uint64_t source, int& width, int& height,
          std::vector<uint8_t>& rgba, std::vector<std::vector<uint8_t>>* mips) {
    std::ifstream in(path, std::ios::binary);
    std::array<uint8_t, 12> id{};
    KtxHeader h{};
    if (!in || !in.read(reinterpret_cast<char*>(id.data()), id.size()) || id != kKtxId ||
        !in.read(reinterpret_cast<char*>(&h), sizeof h)) {
        return false;
    }
    // These limits come before any buffer is sized from the header. A file written in the other
    // byte order fails at the endianness field.
    if (h.endianness != kEndianness || h.glType != kGlUnsignedByte || h.glTypeSize != 1 ||
        h.glFormat != kGlRgba || h.glBaseInternalFormat != kGlRgba || h.width == 0 ||
        h.height == 0 || h.width > kMaxSide || h.height > kMaxSide || h.depth != 0 ||
        h.arrayElements != 0 || h.faces != 1 || h.mipLevels == 0 ||
        h.mipLevels > 1 + fullChainLength(static_cast<int>(h.width), static_cast<int>(h.height)) ||
        h.keyValueBytes > 4096) {
        return false;
    }
    std::vector<char> kv(h.keyValueBytes);
    if (!in.read(kv.data(), static_cast<std::streamsize>(kv.size()))) {
        return false;
    }
    bool sourceMatches = false, topDown = false;
    for (size_t at = 0; at + 4 <= kv.size();) {
        uint32_t n = 0;
        std::memcpy(&n, &kv[at], 4);
        // The loop condition guarantees at + 4 <= kv.size(), so the subtraction cannot wrap below
        // zero.
        if (n > kv.size() - at - 4) {
            return false;
        }
        std::string_view both(&kv[at + 4], n);
        const size_t zero = both.find('\0');
        if (zero != std::string_view::npos) {
            std::string_view key = both.substr(0, zero), value = both.substr(zero + 1);
            if (!value.empty() && value.back() == '\0') {
                value.remove_suffix(1);
            }
            // Entries may come in any order, so each match is collected and both are required
            // after the loop.
            sourceMatches |= key == kSourceKey && value == hex(source);
            topDown |= key == kOrientationKey && value.find("T=d") != std::string_view::npos;
        }
        // Steps over the length and the padded entry: n = 30 moves on by 4 + 32 = 36, matching
        // putKeyValue().
        at += 4 + (n + 3) / 4 * 4;
    }
    const size_t expected = static_cast<size_t>(h.width) * h.height * 4;
    uint32_t imageSize = 0;
    if (!sourceMatches || !topDown ||
        !in.read(reinterpret_cast<char*>(&imageSize), sizeof imageSize) || imageSize != expected) {
        return false;
    }
    std::vector<uint8_t> px(expected);
    if (!in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(expected))) {
        return false;
    }
    // A level count of 0 was refused above, so this cannot wrap; a file with just the picture
    // gives an empty list.
    std::vector<std::vector<uint8_t>> levels(h.mipLevels - 1);
    for (size_t i = 0; i < levels.size(); ++i) {
        auto [lw, lh] = levelSize(static_cast<int>(h.width), static_cast<int>(h.height), i + 1);
        const size_t bytes = static_cast<size_t>(lw) * lh * 4;
        levels[i].resize(bytes);
        if (!in.read(reinterpret_cast<char*>(&imageSize), sizeof imageSize) || imageSize != bytes ||
            !in.read(reinterpret_cast<char*>(levels[i].data()),
                     static_cast<std::streamsize>(bytes))) {
            return false;
        }
    }
    // Every read has succeeded by now, so the outputs are set together.
    width = static_cast<int>(h.width);
    height = static_cast<int>(h.height);
    rgba = std::move(px);
    if (mips) {
        // A partial chain is of no use to the GPU: it makes its own instead.
        *mips = isFullChain(width, height, levels) ? std::move(levels)
                                                   : std::vector<std::vector<uint8_t>>{};
    }
    return true;
}

} // namespace raw_picture

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    // The size is tested first, so the writer is not called with a buffer that does not fit. The
    // last argument is the length of a row in bytes.
    if (rgba.size() != static_cast<size_t>(width) * height * 4 ||
        !stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        log::error("cannot write the picture " + path);
        return false;
    }
    return true;
}

} // namespace engine
