#include "engine/ui/UiAtlas.h"

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine {

namespace {
constexpr int kWhite = 4; // the white block's size at the top left, pixels
}

UiAtlas::UiAtlas() {
    // Sizes only: the pixels come with the sprite sheet (or, without one, with the
    // first glyph or draw), so a start fills tens of megabytes once, not twice.
    pGlyphTop = kWhite + 2;
    pHeight = pGlyphTop + kGlyphRows;
    pShelfY = pGlyphTop;
}

void UiAtlas::pAllocate(int spriteHeight) {
    pGlyphTop = std::max(spriteHeight, kWhite) + 2;
    pHeight = pGlyphTop + kGlyphRows;
    pShelfX = 0;
    pShelfY = pGlyphTop;
    pShelfH = 0;
    pMakePixels();
}

void UiAtlas::pMakePixels() const {
    // The texture holds the only copy of the pixels: edits mark their rows, and
    // only those go to the GPU again.
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * pHeight * 4, 0);
    for (int y = 0; y < kWhite; ++y) {
        for (int x = 0; x < kWhite; ++x) {
            std::fill_n(&pixels[(static_cast<size_t>(y) * kWidth + x) * 4], 4, uint8_t(255));
        }
    }
    pTexture = Texture::fromPixels(kWidth, pHeight, std::move(pixels), "UiAtlas");
    pTexture->mipmaps = false;
    pTexture->linearFilter = true;
    pTexture->wrap = Texture::Wrap::Clamp;
}

const std::shared_ptr<Texture>& UiAtlas::texture() const {
    if (!pTexture) {
        pMakePixels();
    }
    return pTexture;
}

bool UiAtlas::setSprites(int width, int height, const std::vector<uint8_t>& rgba,
                         const std::string& indexJson) {
    if (width > kWidth || rgba.size() != static_cast<size_t>(width) * height * 4) {
        log::error("UI sprite sheet has the wrong size");
        return false;
    }
    std::map<std::string, UiSprite> sprites;
    try {
        auto j = nlohmann::json::parse(indexJson);
        for (auto& [name, v] : j.at("sprites").items()) {
            UiSprite s;
            s.x = v.at(0);
            s.y = v.at(1);
            s.width = v.at(2);
            s.height = v.at(3);
            for (int k = 0; k < 4 && v.size() > static_cast<size_t>(4 + k); ++k) {
                s.border[k] = v.at(4 + k);
            }
            if (s.x < 0 || s.y < 0 || s.x + s.width > width || s.y + s.height > height) {
                log::error("UI sprite " + name + " lies outside its sheet");
                return false;
            }
            sprites[name] = s;
        }
    } catch (const std::exception& e) {
        log::error(std::string("UI sprite index cannot be read: ") + e.what());
        return false;
    }
    // The sheet goes below the white block's rows.
    const int top = kWhite + 2;
    pAllocate(top + height);
    uint8_t* pixels = pTexture->editPixels();
    for (int y = 0; y < height; ++y) {
        std::copy_n(&rgba[static_cast<size_t>(y) * width * 4], static_cast<size_t>(width) * 4,
                    &pixels[(static_cast<size_t>(y + top) * kWidth) * 4]);
    }
    pTexture->markRowsChanged(top, top + height);
    for (auto& [name, s] : sprites) {
        s.y += top;
    }
    pSprites = std::move(sprites);
    return true;
}

const UiSprite* UiAtlas::sprite(const std::string& name) const {
    auto it = pSprites.find(name);
    return it == pSprites.end() ? nullptr : &it->second;
}

std::vector<std::string> UiAtlas::spriteNames() const {
    std::vector<std::string> names;
    for (const auto& [n, s] : pSprites) {
        names.push_back(n);
    }
    return names;
}

std::optional<std::pair<int, int>> UiAtlas::addAlpha(int w, int h,
                                                     const std::vector<unsigned char>& a) {
    if (w + 2 > kWidth) {
        return std::nullopt;
    }
    if (pShelfX + w + 1 > kWidth) {
        pShelfX = 0;
        pShelfY += pShelfH + 1;
        pShelfH = 0;
    }
    if (pShelfY + h + 1 > pHeight) {
        log::warning("UI atlas: no room for more glyphs");
        return std::nullopt;
    }
    const int x0 = pShelfX + 1, y0 = pShelfY + 1;
    uint8_t* pixels = texture()->editPixels();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y0 + y) * kWidth + x0 + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = a[static_cast<size_t>(y) * w + x];
        }
    }
    pTexture->markRowsChanged(y0, y0 + h);
    pShelfX += w + 1;
    pShelfH = std::max(pShelfH, h + 1);
    return std::make_pair(x0, y0);
}

void UiAtlas::flush() {
    // Edits go straight into the texture, which marks their rows for upload.
}

Vec2 UiAtlas::whiteUv() const {
    return uv(kWhite * 0.5f, kWhite * 0.5f);
}

Vec2 UiAtlas::uv(float x, float y) const {
    // Textures go up bottom row first: v counts from the bottom.
    return Vec2(x / static_cast<float>(kWidth), 1.0f - y / static_cast<float>(pHeight));
}

} // namespace engine
