// The glTF reader's picture decoder: every template's embedded pictures go
// through the game-wide texture cache, so a picture shared by many templates
// decodes once. Pass to tinygltf::TinyGLTF::SetImageLoader.
#pragma once

#include "engine/render/Texture.h"

#include <tiny_gltf.h>

#include <exception>
#include <string>

namespace engine {

inline bool decodeGltfImageShared(tinygltf::Image* image, const int index, std::string* err,
                                  std::string* /*warn*/, int /*reqWidth*/, int /*reqHeight*/,
                                  const unsigned char* bytes, int size, void* /*user*/) {
    try {
        std::shared_ptr<Texture> t = texture_cache::decode(
            bytes, static_cast<size_t>(size),
            image->name.empty() ? "image " + std::to_string(index) : image->name);
        image->width = t->width();
        image->height = t->height();
        image->component = 4;
        image->bits = 8;
        image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
        image->image = t->pixels();
        return true;
    } catch (const std::exception& e) {
        if (err) {
            *err += e.what();
        }
        return false;
    }
}

// The shared texture of a decoded 8-bit glTF image (grey, grey-alpha, RGB or RGBA).
inline std::shared_ptr<Texture> sharedGltfTexture(const tinygltf::Image& img,
                                                  const std::string& name) {
    const size_t count = static_cast<size_t>(img.width) * img.height;
    const int n = img.component;
    if (n == 4 && img.image.size() == count * 4) {
        return texture_cache::share(img.width, img.height, img.image, name);
    }
    std::vector<uint8_t> rgba(count * 4, 255);
    if (n >= 1 && n <= 4 && img.image.size() >= count * n) {
        for (size_t p = 0; p < count; ++p) {
            const uint8_t* src = &img.image[p * n];
            uint8_t* dst = &rgba[p * 4];
            if (n < 3) {
                dst[0] = dst[1] = dst[2] = src[0];
                if (n == 2) {
                    dst[3] = src[1];
                }
            } else {
                dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
                if (n == 4) {
                    dst[3] = src[3];
                }
            }
        }
    }
    return texture_cache::share(img.width, img.height, std::move(rgba), name);
}

} // namespace engine
