// Materials: a shader kind, a blend mode, and named texture and colour slots
// ("_BaseMap", "_MainTex", "_Damage", "_CubeMap"; "_BaseColor") with tiling
// and offset per texture slot. Many renderers share one material; a
// renderer's own material is a copy made on first use.
#pragma once

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

#include <map>
#include <memory>
#include <string>

namespace engine {

class Material {
public:
    // Lit: diffuse texture and colour, sun, point lights, ambient, fog.
    // Body: Lit plus the "_Damage" overlay and the "_CubeMap" reflection.
    // Unlit: texture x colour x vertex colour, fog (skid marks, trails, particles).
    enum class Shader { Lit, Body, Unlit };
    enum class Blend { Opaque, Alpha, Additive };

    struct TextureSlot {
        std::shared_ptr<Texture> texture;
        Vec2 scale{1, 1};
        Vec2 offset{0, 0};
    };

    std::string name;
    Shader shader = Shader::Lit;
    Blend blend = Blend::Opaque;
    bool doubleSided = false;

    Material() = default;
    explicit Material(std::string n) : name(std::move(n)) {}
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    std::shared_ptr<Texture> texture(const std::string& slot) const;
    void setTexture(const std::string& slot, std::shared_ptr<Texture> texture);
    bool hasTexture(const std::string& slot) const { return texture(slot) != nullptr; }
    Vec2 textureOffset(const std::string& slot) const;
    void setTextureOffset(const std::string& slot, Vec2 offset);
    Vec2 textureScale(const std::string& slot) const;
    void setTextureScale(const std::string& slot, Vec2 scale);
    const std::map<std::string, TextureSlot>& textureSlots() const { return pTextures; }

    // Unset colours read white.
    Color color(const std::string& slot) const;
    void setColor(const std::string& slot, Color c);
    bool hasColor(const std::string& slot) const { return pColors.count(slot) > 0; }
    // The main colour is the "_BaseColor" slot.
    Color mainColor() const { return color("_BaseColor"); }
    void setMainColor(Color c) { setColor("_BaseColor", c); }

    float number(const std::string& slot, float fallback = 0) const;
    void setNumber(const std::string& slot, float v) { pNumbers[slot] = v; }

    // The picture drawn as the diffuse map: "_BaseMap", else "_MainTex".
    const TextureSlot* mainSlot() const;

private:
    std::map<std::string, TextureSlot> pTextures;
    std::map<std::string, Color> pColors;
    std::map<std::string, float> pNumbers;
};

} // namespace engine
