#include "engine/render/Texture.h"

#include "engine/core/Log.h"

#include <stdexcept>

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
    ++pVersion;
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

std::shared_ptr<Texture> Texture::fromFile(const std::string& path, const std::string& name) {
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!px) {
        throw std::runtime_error("texture " + path + ": " + stbi_failure_reason());
    }
    std::vector<uint8_t> rgba(px, px + static_cast<size_t>(w) * h * 4);
    stbi_image_free(px);
    return fromPixels(w, h, std::move(rgba), name);
}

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

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (rgba.size() != static_cast<size_t>(width) * height * 4 ||
        !stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        log::error("cannot write the picture " + path);
        return false;
    }
    return true;
}

} // namespace engine
