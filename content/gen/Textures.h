// Every generated picture, by resource name ("Textures/MustangSkin1_Texture").
// Pictures are made once and kept, so templates can embed the same bytes the
// texture files hold.
#pragma once

#include "Image.h"

#include <string>
#include <vector>

namespace gen {

// The names of every texture the generator writes, in writing order.
const std::vector<std::string>& textureNames();
// The picture of that name (made on first use); throws for an unknown name.
const Image& texture(const std::string& name);
// Its PNG bytes (encoded on first use).
const std::vector<uint8_t>& texturePng(const std::string& name);

// The traffic type names in atlas order (their paint cells follow the shared ones).
const std::vector<std::string>& trafficTypeNames();

} // namespace gen
