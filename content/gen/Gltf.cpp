/*
 * Collects a scene as flat lists of nodes, meshes, materials, textures and animations, then
 * encodes it as one binary glTF (GLB) byte array. Nodes, meshes, materials and textures refer to
 * each other by list index, so the adders only append, or hand back an index that already exists.
 * Callers work in the engine's axes; encodeGlb mirrors x on the way out. While encoding, a
 * BinWriter gathers vertex, index, image and key data into one buffer, and the JSON refers to it
 * by view and accessor numbers. The JSON can only be dumped once that buffer is complete.
 */
#include "Gltf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace gen {

// Returns the new node's index, which stays valid because nodes are only appended here. A negative
// parent makes a root. A parent has to be added before its children, since its child list is
// updated at once.
int Document::addNode(const std::string& name, int parent, vec3 translation, quat rotation) {
    GltfNode n;
    n.name = name;
    n.translation = translation;
    n.rotation = rotation;
    nodes.push_back(std::move(n));
    // pParents runs index for index with nodes; worldPosition and the search for roots in
    // encodeGlb both rely on that.
    pParents.push_back(parent);
    int index = static_cast<int>(nodes.size()) - 1;
    if (parent >= 0) {
        nodes[static_cast<size_t>(parent)].children.push_back(index);
    }
    return index;
}

// Stores a copy of the mesh and points the node at it. An empty mesh leaves the node as it was.
void Document::setMesh(int node, const MeshData& mesh) {
    if (mesh.empty()) {
        return;
    }
    meshes.push_back(mesh);
    nodes[static_cast<size_t>(node)].mesh = static_cast<int>(meshes.size()) - 1;
}

// Materials are shared by name: the first one added under a name wins, and a later one with other
// settings is dropped in favour of the first one's index.
int Document::addMaterial(const GltfMaterial& m) {
    for (size_t i = 0; i < materials.size(); ++i) {
        if (materials[i].name == m.name) {
            return static_cast<int>(i);
        }
    }
    materials.push_back(m);
    return static_cast<int>(materials.size()) - 1;
}

// Shared by name like the materials; for a known name the new PNG bytes are discarded and the old
// index returned.
int Document::addTexture(const std::string& name, std::vector<uint8_t> png) {
    for (size_t i = 0; i < textures.size(); ++i) {
        if (textures[i].name == name) {
            return static_cast<int>(i);
        }
    }
    textures.push_back({name, std::move(png)});
    return static_cast<int>(textures.size()) - 1;
}

// Appends to the node's "components" list in extras, keeping call order, so one node can hold
// several components, even of the same type.
void Document::addComponent(int node, const std::string& type, Json fields) {
    Json& e = nodes[static_cast<size_t>(node)].extras;
    if (!e.is_object()) {
        e = Json::object();
    }
    Json c = Json::object();
    c["type"] = type;
    // Empty fields are left out altogether, so a reader has to accept a component that has only a
    // type.
    if (!fields.empty()) {
        c["fields"] = std::move(fields);
    }
    // The first call finds no "components" key; indexing creates it as null and push_back turns
    // that into an array.
    e["components"].push_back(std::move(c));
}

void Document::setLayer(int node, const std::string& layer) {
    Json& e = nodes[static_cast<size_t>(node)].extras;
    if (!e.is_object()) {
        e = Json::object();
    }
    e["layer"] = layer;
}

// Returns the first match in order of adding, or -1. Names are not forced to be unique.
int Document::find(const std::string& name) const {
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Follows the node's origin up to its root, applying scale, then rotation, then translation at
// each step. With a parent at (1, 0, 0) scaled by 2 and a child at (0, 0, 3), the result is (1, 0,
// 6). The result is in the engine's axes, not mirrored.
vec3 Document::worldPosition(int node) const {
    vec3 p(0);
    for (int n = node; n >= 0; n = pParents[static_cast<size_t>(n)]) {
        const GltfNode& g = nodes[static_cast<size_t>(n)];
        p = g.translation + g.rotation * (g.scale * p);
    }
    return p;
}

namespace {

// The engine imports glTF by mirroring x; writing mirrors back.
vec3 mirror(vec3 v) {
    return {-v.x, v.y, v.z};
}
// Mirroring x keeps turns about x and reverses turns about y and z: 90 degrees about y becomes
// -90.
quat mirror(quat q) {
    return quat(q.w, q.x, -q.y, -q.z);
}

// Grows the single binary buffer together with the JSON views and accessors that describe it. Each
// method returns the index of the entry it added.
class BinWriter {
public:
    std::vector<uint8_t> bytes;
    Json views = Json::array();
    Json accessors = Json::array();

    int view(const void* data, size_t size, int target) {
        // Each view starts on a 4-byte boundary, as float and 32-bit data need. Three 16-bit
        // indices take 6 bytes, so the next view starts at 8; the padding is not counted in
        // byteLength.
        while (bytes.size() % 4 != 0) {
            bytes.push_back(0);
        }
        size_t offset = bytes.size();
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        Json v = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}};
        // Target 0 means the view is not vertex or index data, as for images and animation keys,
        // and the key is omitted.
        if (target) {
            v["target"] = target;
        }
        views.push_back(v);
        return static_cast<int>(views.size()) - 1;
    }

    // Takes tightly packed floats, comps per element: 12 floats with comps 3 give a count of 4.
    // glTF demands min and max for positions and for animation times, so those callers pass
    // minMax.
    int accessor(const std::vector<float>& data, int comps, const char* type, int target,
                 bool minMax) {
        int v = view(data.data(), data.size() * sizeof(float), target);
        Json a = {{"bufferView", v},
                  {"componentType", 5126},
                  {"count", data.size() / static_cast<size_t>(comps)},
                  {"type", type}};
        if (minMax) {
            std::vector<float> lo(static_cast<size_t>(comps), 1e30f),
                hi(static_cast<size_t>(comps), -1e30f);
            for (size_t i = 0; i < data.size(); ++i) {
                size_t c = i % static_cast<size_t>(comps);
                lo[c] = std::min(lo[c], data[i]);
                hi[c] = std::max(hi[c], data[i]);
            }
            a["min"] = lo;
            a["max"] = hi;
        }
        accessors.push_back(a);
        return static_cast<int>(accessors.size()) - 1;
    }

    int indices(const std::vector<uint32_t>& idx, size_t vertexCount) {
        int v;
        int type;
        // Chosen by vertex count, not index count. At 65535 vertices the highest index is 65534,
        // which still fits 16 bits and avoids 65535, a value glTF reserves; from 65536 vertices
        // on, 32 bits are used.
        if (vertexCount < 65536) {
            std::vector<uint16_t> s(idx.begin(), idx.end());
            v = view(s.data(), s.size() * 2, 34963);
            type = 5123;
        } else {
            v = view(idx.data(), idx.size() * 4, 34963);
            type = 5125;
        }
        accessors.push_back({{"bufferView", v},
                             {"componentType", type},
                             {"count", idx.size()},
                             {"type", "SCALAR"}});
        return static_cast<int>(accessors.size()) - 1;
    }
};

Json vecJson(vec3 v) {
    return Json::array({v.x, v.y, v.z});
}

} // namespace

// Translations, rotations and scales equal to the glTF defaults are left out to keep the JSON
// short. The document itself is not changed, so it can be encoded again.
std::vector<uint8_t> Document::encodeGlb() const {
    BinWriter bin;
    Json root = Json::object();
    root["asset"] = {{"version", "2.0"}, {"generator", "pileup-content-gen"}};

    // Nodes.
    Json jnodes = Json::array();
    std::vector<int> roots;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const GltfNode& n = nodes[i];
        Json j = Json::object();
        j["name"] = n.name;
        if (n.translation != vec3(0)) {
            j["translation"] = vecJson(mirror(n.translation));
        }
        quat r = mirror(glm::normalize(n.rotation));
        if (std::fabs(r.w - 1.0f) > 1e-7f) {
            j["rotation"] = Json::array({r.x, r.y, r.z, r.w});
        }
        if (n.scale != vec3(1)) {
            // Scale is a factor per axis, so mirroring x does not alter it.
            j["scale"] = vecJson(n.scale);
        }
        if (n.mesh >= 0) {
            // Usable unchanged, because the mesh loop below writes one entry for each mesh in the
            // same order.
            j["mesh"] = n.mesh;
        }
        if (!n.children.empty()) {
            j["children"] = n.children;
        }
        if (n.extras.is_object() && !n.extras.empty()) {
            j["extras"] = n.extras;
        }
        jnodes.push_back(j);
        if (pParents[i] < 0) {
            roots.push_back(static_cast<int>(i));
        }
    }
    root["scene"] = 0;
    root["scenes"] = Json::array({{{"nodes", roots}}});
    root["nodes"] = jnodes;

    // Meshes.
    if (!meshes.empty()) {
        Json jmeshes = Json::array();
        for (const MeshData& m : meshes) {
            Json prims = Json::array();
            for (const Primitive& p : m.primitives) {
                if (p.indices.empty()) {
                    continue;
                }
                std::vector<float> pos, nrm, uv, col;
                for (const Vertex& v : p.vertices) {
                    vec3 mp = mirror(v.position), mn = mirror(v.normal);
                    pos.insert(pos.end(), {mp.x, mp.y, mp.z});
                    nrm.insert(nrm.end(), {mn.x, mn.y, mn.z});
                    uv.insert(uv.end(), {v.uv.x, v.uv.y});
                    col.insert(col.end(), {v.color.x, v.color.y, v.color.z, v.color.w});
                }
                // Mirroring turns clockwise into counter-clockwise on screen; glTF
                // wants counter-clockwise fronts, but the engine reverses the order
                // on import, so the order is reversed here too.
                std::vector<uint32_t> idx = p.indices;
                // Swapping the last two corners reverses each triangle: 0 1 2, 0 2 3 becomes 0 2
                // 1, 0 3 2.
                for (size_t t = 0; t + 2 < idx.size(); t += 3) {
                    std::swap(idx[t + 1], idx[t + 2]);
                }
                Json attr = {{"POSITION", bin.accessor(pos, 3, "VEC3", 34962, true)},
                             {"NORMAL", bin.accessor(nrm, 3, "VEC3", 34962, false)},
                             {"TEXCOORD_0", bin.accessor(uv, 2, "VEC2", 34962, false)},
                             {"COLOR_0", bin.accessor(col, 4, "VEC4", 34962, false)}};
                Json prim = {{"attributes", attr},
                             {"indices", bin.indices(idx, p.vertices.size())},
                             {"mode", 4}};
                // An index outside the material list is left out, and glTF then applies its
                // default material.
                if (p.material >= 0 && p.material < static_cast<int>(materials.size())) {
                    prim["material"] = p.material;
                }
                prims.push_back(prim);
            }
            jmeshes.push_back({{"name", m.name}, {"primitives", prims}});
        }
        root["meshes"] = jmeshes;
    }

    // Materials and textures.
    if (!materials.empty()) {
        Json jm = Json::array();
        for (const GltfMaterial& m : materials) {
            // Our colours are display colours; glTF factors are linear.
            auto linear = [](float c) {
                return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
            };
            Json pbr = {
                {"baseColorFactor", Json::array({linear(m.baseColor.x), linear(m.baseColor.y),
                                                 linear(m.baseColor.z), m.baseColor.w})},
                {"metallicFactor", 0.0},
                {"roughnessFactor", 0.85}};
            if (m.texture >= 0) {
                pbr["baseColorTexture"] = {{"index", m.texture}};
            }
            Json j = {{"name", m.name}, {"pbrMetallicRoughness", pbr}};
            if (m.doubleSided) {
                j["doubleSided"] = true;
            }
            if (m.alphaMode != "OPAQUE") {
                j["alphaMode"] = m.alphaMode;
            }
            if (m.extras.is_object() && !m.extras.empty()) {
                j["extras"] = m.extras;
            }
            jm.push_back(j);
        }
        root["materials"] = jm;
    }
    if (!textures.empty()) {
        Json jt = Json::array(), ji = Json::array();
        for (size_t i = 0; i < textures.size(); ++i) {
            int v = bin.view(textures[i].png.data(), textures[i].png.size(), 0);
            ji.push_back(
                {{"name", textures[i].name}, {"bufferView", v}, {"mimeType", "image/png"}});
            // Texture i uses image i, so a material's texture index works for both lists. All
            // share sampler 0, which filters linearly with mipmaps and repeats, letting UVs beyond
            // 1 tile.
            jt.push_back({{"sampler", 0}, {"source", i}, {"name", textures[i].name}});
        }
        root["samplers"] = Json::array(
            {{{"magFilter", 9729}, {"minFilter", 9987}, {"wrapS", 10497}, {"wrapT", 10497}}});
        root["images"] = ji;
        root["textures"] = jt;
    }

    // Animations.
    if (!animations.empty()) {
        Json ja = Json::array();
        for (const GltfAnimation& a : animations) {
            Json channels = Json::array(), samplers = Json::array();
            for (const GltfChannel& c : a.channels) {
                // Translation and rotation keys of a channel share these times, so each list that
                // is filled needs one entry per time.
                int input = bin.accessor(c.times, 1, "SCALAR", 0, true);
                if (!c.translations.empty()) {
                    std::vector<float> out;
                    for (vec3 t : c.translations) {
                        vec3 m = mirror(t);
                        out.insert(out.end(), {m.x, m.y, m.z});
                    }
                    samplers.push_back({{"input", input},
                                        {"output", bin.accessor(out, 3, "VEC3", 0, false)},
                                        {"interpolation", "LINEAR"}});
                    // Read after the push, so it is the index of the sampler just added; it counts
                    // within this animation only.
                    channels.push_back({{"sampler", samplers.size() - 1},
                                        {"target", {{"node", c.node}, {"path", "translation"}}}});
                }
                if (!c.rotations.empty()) {
                    std::vector<float> out;
                    for (quat q : c.rotations) {
                        quat m = mirror(glm::normalize(q));
                        out.insert(out.end(), {m.x, m.y, m.z, m.w});
                    }
                    samplers.push_back({{"input", input},
                                        {"output", bin.accessor(out, 4, "VEC4", 0, false)},
                                        {"interpolation", "LINEAR"}});
                    channels.push_back({{"sampler", samplers.size() - 1},
                                        {"target", {{"node", c.node}, {"path", "rotation"}}}});
                }
            }
            Json j = {{"name", a.name}, {"channels", channels}, {"samplers", samplers}};
            if (a.extras.is_object() && !a.extras.empty()) {
                j["extras"] = a.extras;
            }
            ja.push_back(j);
        }
        root["animations"] = ja;
    }

    // Padded before the length is recorded, so the buffer's byteLength and the BIN chunk length
    // agree.
    while (bin.bytes.size() % 4 != 0) {
        bin.bytes.push_back(0);
    }
    // A document with no binary data gets neither these keys nor a BIN chunk.
    if (!bin.bytes.empty()) {
        root["buffers"] = Json::array({{{"byteLength", bin.bytes.size()}}});
        root["bufferViews"] = bin.views;
        root["accessors"] = bin.accessors;
    }

    std::string json = root.dump();
    // GLB chunks must be multiples of 4 bytes long; spaces are used here because they are harmless
    // after JSON, where zero bytes would not be.
    while (json.size() % 4 != 0) {
        json.push_back(' ');
    }
    std::vector<uint8_t> out;
    // Writes the low byte first, as GLB requires: 0x46546C67 comes out as 67 6C 54 46, the letters
    // glTF.
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
        }
    };
    // A 12-byte file header plus 8 bytes of length and type before each chunk. With 100 bytes of
    // JSON and 40 of binary data that is 12 + 8 + 100 + 8 + 40 = 168. Both sizes must already
    // include their padding.
    uint32_t total = 12 + 8 + static_cast<uint32_t>(json.size()) +
                     (bin.bytes.empty() ? 0 : 8 + static_cast<uint32_t>(bin.bytes.size()));
    put32(0x46546C67); // "glTF"
    put32(2);
    put32(total);
    put32(static_cast<uint32_t>(json.size()));
    put32(0x4E4F534A); // "JSON"
    out.insert(out.end(), json.begin(), json.end());
    if (!bin.bytes.empty()) {
        put32(static_cast<uint32_t>(bin.bytes.size()));
        put32(0x004E4942); // "BIN"
        out.insert(out.end(), bin.bytes.begin(), bin.bytes.end());
    }
    return out;
}

} // namespace gen
