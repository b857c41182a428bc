// The interface's one picture: the generated sprite sheet on top, a white
// block for plain quads, and glyphs baked below as text needs them. Everything
// the interface draws samples this one texture, so a whole screen is one or
// two draw calls.
#pragma once

#include "engine/core/Math.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Texture;

struct UiSprite {
    int x = 0, y = 0, width = 0, height = 0; // pixels in the atlas
    int border[4] = {0, 0, 0, 0};            // 9-slice margins: left, top, right, bottom
};

class UiAtlas {
public:
    static constexpr int kWidth = 2048;
    // Pixels kept for glyphs below the sprites: room for every screen of the game at
    // 1920x1080 (the results, level and shop screens bake many sizes).
    static constexpr int kGlyphRows = 2048;

    UiAtlas();
    // Puts the sprite sheet (RGBA, rows top to bottom) and its index
    // ("name": [x, y, w, h, l, t, r, b]) into the atlas; false (logged) when bad.
    bool setSprites(int width, int height, const std::vector<uint8_t>& rgba,
                    const std::string& indexJson);

    const UiSprite* sprite(const std::string& name) const;
    bool hasSprite(const std::string& name) const { return sprite(name) != nullptr; }
    std::vector<std::string> spriteNames() const;
    // A coverage bitmap as white with that alpha; the place, or none when full.
    std::optional<std::pair<int, int>> addAlpha(int w, int h, const std::vector<unsigned char>& a);

    const std::shared_ptr<Texture>& texture() const;
    // The centre of the white block, as texture coordinates.
    Vec2 whiteUv() const;
    Vec2 uv(float x, float y) const;

private:
    void pAllocate(int spriteHeight);
    void pMakePixels() const;
    mutable std::shared_ptr<Texture> pTexture; // made on first need
    int pHeight = 0;
    int pGlyphTop = 0;
    std::map<std::string, UiSprite> pSprites;
    // Shelf packing for glyphs.
    int pShelfX = 0, pShelfY = 0, pShelfH = 0;

public:
    // Uploads what changed (called once a frame before drawing).
    void flush();
};

} // namespace engine
