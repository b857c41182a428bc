/*
 * Keeps a material's textures, colours and numbers in maps keyed by slot name. Getters look up
 * with find() and answer a missing slot with a default, so reading adds no entry. Setters create
 * the slot on first use, with the other members at their defaults.
 */
#include "engine/render/Material.h"

namespace engine {

std::shared_ptr<Texture> Material::texture(const std::string& slot) const {
    auto it = pTextures.find(slot);
    return it == pTextures.end() ? nullptr : it->second.texture;
}

void Material::setTexture(const std::string& slot, std::shared_ptr<Texture> texture) {
    // A null texture empties the slot but keeps its entry, scale and offset.
    pTextures[slot].texture = std::move(texture);
}

Vec2 Material::textureOffset(const std::string& slot) const {
    auto it = pTextures.find(slot);
    return it == pTextures.end() ? Vec2(0) : it->second.offset;
}

void Material::setTextureOffset(const std::string& slot, Vec2 offset) {
    pTextures[slot].offset = offset;
}

Vec2 Material::textureScale(const std::string& slot) const {
    auto it = pTextures.find(slot);
    return it == pTextures.end() ? Vec2(1) : it->second.scale;
}

void Material::setTextureScale(const std::string& slot, Vec2 scale) {
    pTextures[slot].scale = scale;
}

Color Material::color(const std::string& slot) const {
    auto it = pColors.find(slot);
    return it == pColors.end() ? Color() : it->second;
}

void Material::setColor(const std::string& slot, Color c) {
    pColors[slot] = c;
}

float Material::number(const std::string& slot, float fallback) const {
    auto it = pNumbers.find(slot);
    return it == pNumbers.end() ? fallback : it->second;
}

// Passes over a slot that has only a scale or offset. The result points into pTextures: adding
// slots leaves it valid, but don't keep it past the material's assignment or destruction.
const Material::TextureSlot* Material::mainSlot() const {
    for (const char* name : {"_BaseMap", "_MainTex"}) {
        auto it = pTextures.find(name);
        if (it != pTextures.end() && it->second.texture) {
            return &it->second;
        }
    }
    return nullptr;
}

} // namespace engine
