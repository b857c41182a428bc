#include "engine/render/Texture.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cstring>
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

namespace engine {

void Texture::setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x < 0 || y < 0 || x >= pWidth || y >= pHeight || pKind != Kind::Image) {
        return;
    }
    uint8_t* p = &pPixels[(static_cast<size_t>(y) * pWidth + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    pRowsSince = ~uint64_t(0); // the next upload takes the whole picture
    ++pVersion;
}

void Texture::setPixels(int width, int height, std::vector<uint8_t> rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
        throw std::runtime_error("texture " + name + ": pixel data does not match its size");
    }
    pKind = Kind::Image;
    pWidth = width;
    pHeight = height;
    pPixels = std::move(rgba);
    pRowsSince = ~uint64_t(0);
    ++pVersion;
}

void Texture::setRows(int y, int rows, const uint8_t* rgba) {
    if (pKind != Kind::Image || y < 0 || rows <= 0 || y + rows > pHeight) {
        return;
    }
    const size_t rowBytes = static_cast<size_t>(pWidth) * 4;
    std::memcpy(&pPixels[y * rowBytes], rgba, rows * rowBytes);
    if (pRowsEnd <= pRowsBegin) {
        pRowsBegin = y;
        pRowsEnd = y + rows;
        if (pRowsSince != ~uint64_t(0)) {
            pRowsSince = pVersion;
        }
    } else {
        pRowsBegin = std::min(pRowsBegin, y);
        pRowsEnd = std::max(pRowsEnd, y + rows);
    }
    ++pVersion;
}

std::optional<std::pair<int, int>> Texture::takeChangedRows(uint64_t uploaded) {
    std::optional<std::pair<int, int>> rows;
    if (pRowsEnd > pRowsBegin && pRowsSince == uploaded) {
        rows = std::make_pair(pRowsBegin, pRowsEnd);
    }
    pRowsBegin = pRowsEnd = 0;
    pRowsSince = pVersion;
    return rows;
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
    std::string error; // empty when decoded
};

DecodedFile decodeFile(const std::string& path) {
    DecodedFile d;
    int n = 0;
    stbi_uc* px = stbi_load(path.c_str(), &d.width, &d.height, &n, 4);
    if (!px) {
        d.error = "texture " + path + ": " + stbi_failure_reason();
        return d;
    }
    d.rgba.assign(px, px + static_cast<size_t>(d.width) * d.height * 4);
    stbi_image_free(px);
    return d;
}

struct Prefetches {
    std::mutex mutex;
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
    return fromPixels(d.width, d.height, std::move(d.rgba), name);
}

namespace texture_prefetch {

void start(const std::string& path) {
    Prefetches& p = prefetches();
    std::lock_guard lock(p.mutex);
    if (!p.pending.contains(path)) {
        p.pending.emplace(path, std::async(std::launch::async, decodeFile, path));
    }
}

} // namespace texture_prefetch

std::shared_ptr<Texture> Texture::solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return fromPixels(1, 1, {r, g, b, a}, "solid");
}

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
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(data), size));
}

struct Encoded {
    std::vector<uint8_t> bytes;
    std::weak_ptr<Texture> texture;
};

struct Cache {
    std::mutex mutex;
    std::multimap<size_t, Encoded> encoded;                // by hash of the bytes
    std::multimap<size_t, std::weak_ptr<Texture>> decoded; // by hash of the pixels
    size_t hits = 0;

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
                return t;
            }
            ++it;
        }
    }
    // Decode outside the lock: other loaders' pictures decode meanwhile.
    std::shared_ptr<Texture> fresh = Texture::fromMemory(data, size, name);
    std::shared_ptr<Texture> t = share(fresh->width(), fresh->height(), fresh->pixels(), name);
    std::lock_guard lock(c.mutex);
    c.encoded.emplace(key, Encoded{std::vector<uint8_t>(data, data + size), t});
    return t;
}

std::shared_ptr<Texture> share(int width, int height, std::vector<uint8_t> rgba,
                               const std::string& name) {
    Cache& c = cache();
    size_t key = hashBytes(rgba.data(), rgba.size());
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

} // namespace texture_cache

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (rgba.size() != static_cast<size_t>(width) * height * 4 ||
        !stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        log::error("cannot write the picture " + path);
        return false;
    }
    return true;
}

} // namespace engine
