// Small glTF files written as JSON by the tests, so a fixture can be as broken
// as the fault it shows. Buffers are embedded as base64 unless written beside.
#pragma once

#include "engine/render/Texture.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gltf_fixture {

using nlohmann::json;

// Three bytes become four characters of six bits. A last group of one byte gives two characters
// and "==", and one of two bytes gives three and "=". For example {1, 2, 3, 4, 5} becomes "AQID"
// and then "BAU=".
inline std::string base64(const std::vector<uint8_t>& in) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
    // bytes. The loop leaves i at the first byte that did not fill a group.
    for (; i + 2 < in.size(); i += 3) {
        uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], k[v & 63]};
    }
    if (i + 1 == in.size()) {
        uint32_t v = in[i] << 16;
        out += {k[v >> 18], k[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        uint32_t v = (in[i] << 16) | (in[i + 1] << 8);
        out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], '='};
    }
    return out;
}

// The folder the tests write their files into (made on first use).
inline std::string dir(const std::string& sub) {
    std::string d = std::string(PILEUP_BUILD_DIR) + "/tests/gltf-fixtures/" + sub;
    std::filesystem::create_directories(d);
    return d;
}

// The temporary stream closes at the end of its statement, so the text is on disk when a test
// loads the path.
inline void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A glTF document under construction: j is the JSON and bin the bytes its buffer views point into.
// The adding methods append and return the new element's index, which later calls use as a
// reference. Tests may change j freely before write, which is how the faults get in.
struct File {
    json j = {{"asset", {{"version", "2.0"}}}};
    std::vector<uint8_t> bin;

    // Appends raw floats or integers as one buffer view and an accessor over it.
    template <class T>
    int accessor(const std::vector<T>& data, const char* type, int componentType) {
        size_t offset = bin.size();
        bin.resize(offset + data.size() * sizeof(T));
        std::memcpy(bin.data() + offset, data.data(), data.size() * sizeof(T));
        // Padding starts the next view on a multiple of four, as floats need. Three 16-bit indices
        // take 6 bytes and are padded to 8, while byteLength still says 6.
        while (bin.size() % 4) {
            bin.push_back(0);
        }
        j["bufferViews"].push_back(
            {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", data.size() * sizeof(T)}});
        // A type other than SCALAR, VEC2 or VEC3 counts as four components, which suits VEC4 but
        // no matrix type.
        size_t comps = std::string(type) == "SCALAR" ? 1
                       : std::string(type) == "VEC2" ? 2
                       : std::string(type) == "VEC3" ? 3
                                                     : 4;
        json a = {{"bufferView", j["bufferViews"].size() - 1},
                  {"componentType", componentType},
                  {"type", type},
                  {"count", data.size() / comps}};
        // glTF requires bounds on positions. These are fixed rather than measured, so fixture
        // coordinates should stay within -100 to 100.
        if (std::string(type) == "VEC3") {
            a["min"] = {-100, -100, -100};
            a["max"] = {100, 100, 100};
        }
        j["accessors"].push_back(a);
        return static_cast<int>(j["accessors"].size()) - 1;
    }
    int floats(const std::vector<float>& v, const char* type) { return accessor(v, type, 5126); }

    // A mesh of the given triangles (glTF space, counter-clockwise fronts).
    int mesh(const std::vector<float>& positions, const std::vector<uint16_t>& indices,
             json extraAttributes = json::object(), int material = -1) {
        // Attributes passed in have been appended already, so their accessors come before the
        // positions, and the indices come last. Tests rely on this order when they edit accessors
        // by number.
        json prim = {{"attributes", extraAttributes}, {"mode", 4}};
        prim["attributes"]["POSITION"] = floats(positions, "VEC3");
        prim["indices"] = accessor(indices, "SCALAR", 5123);
        // With a negative material the property is left out altogether, which in glTF means the
        // default material.
        if (material >= 0) {
            prim["material"] = material;
        }
        j["meshes"].push_back({{"primitives", {prim}}});
        return static_cast<int>(j["meshes"].size()) - 1;
    }
    int triangle(json extraAttributes = json::object(), int material = -1) {
        // In glTF space the front of this triangle faces -z. The second corner's x of -1 becomes
        // +1 once the loader mirrors x.
        return mesh({0, 0, 0, -1, 0, 0, 0, 1, 0}, {0, 1, 2}, extraAttributes, material);
    }
    int node(json n) {
        j["nodes"].push_back(n);
        return static_cast<int>(j["nodes"].size()) - 1;
    }
    void scene(std::vector<int> roots) {
        // Replaces the scene list, so the last call wins. The roots are node indices and are not
        // checked here.
        j["scenes"] = json::array({{{"nodes", roots}}});
        j["scene"] = 0;
    }

    // Writes path (a .gltf) with the buffer embedded, or as binName beside it.
    std::string write(const std::string& path, const std::string& binName = "") {
        // The buffers entry goes into a copy, so j stays as the test left it and the same File can
        // be written again under another name.
        json out = j;
        if (!bin.empty() || out.contains("bufferViews")) {
            std::string uri =
                binName.empty() ? "data:application/octet-stream;base64," + base64(bin) : binName;
            if (!binName.empty()) {
                std::filesystem::path p = std::filesystem::path(path).parent_path() / binName;
                std::filesystem::create_directories(p.parent_path());
                // Closing at the end of the statement puts the bytes on disk before the JSON that
                // names them is written.
                std::ofstream(p, std::ios::binary)
                    .write(reinterpret_cast<const char*>(bin.data()),
                           static_cast<std::streamsize>(bin.size()));
            }
            out["buffers"] = json::array({{{"byteLength", bin.size()}, {"uri", uri}}});
        }
        writeText(path, out.dump());
        return path;
    }
};

// A 2 x 2 PNG, written by the engine: red, green, blue, white.
inline std::vector<uint8_t> tinyPng() {
    // writePng writes to a path, so the encoded bytes make a trip through a file and are read back
    // for embedding or copying.
    std::string path = dir("png") + "/tiny.png";
    engine::writePng(path, 2, 2,
                     {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

} // namespace gltf_fixture
