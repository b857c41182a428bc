/*
 * Turns a JSON material file into a Material and hooks that reader into Resources.
 * registerMaterialLoader installs a callback for the extension; the callback runs
 * loadMaterialFile, which parses the file, picks shader and blend mode, then copies colours,
 * numbers and textures into the new object. Textures go back through the same Resources object, so
 * loading a material can start further loads.
 */
#include "engine/assets/MaterialLoader.h"

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

namespace engine {

namespace {

// Three numbers give an opaque colour, since alpha falls back to 1; anything but an array of three
// or more yields a default Color.
Color jsonColor(const nlohmann::json& j) {
    Color c;
    if (j.is_array() && j.size() >= 3) {
        c = Color(j[0].get<float>(), j[1].get<float>(), j[2].get<float>(),
                  j.size() > 3 ? j[3].get<float>() : 1.0f);
    }
    return c;
}

Vec2 jsonVec2(const nlohmann::json& j, Vec2 fallback) {
    if (j.is_array() && j.size() == 2) {
        return Vec2(j[0].get<float>(), j[1].get<float>());
    }
    return fallback;
}

} // namespace

std::shared_ptr<Material> loadMaterialFile(Resources& resources, const std::string& file,
                                           const std::string& name) {
    std::ifstream in(file);
    if (!in) {
        throw std::runtime_error("cannot read " + file);
    }
    nlohmann::json j = nlohmann::json::parse(in);
    // With no slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole name is kept.
    auto m = std::make_shared<Material>(name.substr(name.find_last_of('/') + 1));
    std::string shader = j.value("shader", "Lit");
    // An unknown shader name falls back to Lit, as an unknown blend falls back to Opaque below,
    // without a warning.
    m->shader = shader == "Body"    ? Material::Shader::Body
                : shader == "Unlit" ? Material::Shader::Unlit
                                    : Material::Shader::Lit;
    std::string blend = j.value("blend", "Opaque");
    m->blend = blend == "Alpha"      ? Material::Blend::Alpha
               : blend == "Additive" ? Material::Blend::Additive
                                     : Material::Blend::Opaque;
    m->doubleSided = j.value("doubleSided", false);
    if (j.contains("colors")) {
        for (auto& [k, v] : j["colors"].items()) {
            m->setColor(k, jsonColor(v));
        }
    }
    if (j.contains("numbers")) {
        for (auto& [k, v] : j["numbers"].items()) {
            m->setNumber(k, v.get<float>());
        }
    }
    if (j.contains("textures")) {
        for (auto& [k, v] : j["textures"].items()) {
            if (v.contains("texture")) {
                auto t = resources.load<Texture>(v["texture"].get<std::string>());
                // A missing texture is not fatal: the warning is logged and the null pointer is
                // still set under its key.
                if (!t) {
                    log::warning("material " + name + ": no texture " +
                                 v["texture"].get<std::string>());
                }
                m->setTexture(k, t);
            }
            // An absent key becomes a JSON null, which jsonVec2 answers with its fallback: scale
            // 1, offset 0.
            m->setTextureScale(k, jsonVec2(v.value("scale", nlohmann::json()), Vec2(1)));
            m->setTextureOffset(k, jsonVec2(v.value("offset", nlohmann::json()), Vec2(0)));
        }
    }
    return m;
}

void registerMaterialLoader(Resources& resources) {
    // The callback keeps this raw pointer, so the Resources object must outlive it and stay at its
    // address.
    Resources* res = &resources;
    resources.registerLoader<Material>({".mat"},
                                       [res](const std::string& file, const std::string& name) {
                                           try {
                                               return loadMaterialFile(*res, file, name);
                                           } catch (const std::exception& e) {
                                               log::error("material " + name + ": " + e.what());
                                               return std::shared_ptr<Material>();
                                           }
                                       });
}

} // namespace engine
