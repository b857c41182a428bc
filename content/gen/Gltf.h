// A template document: a named node tree with meshes, materials, embedded PNG
// textures, animations and engine components in node extras, written as
// binary glTF. Built in the engine's left-handed space; the writer converts to
// glTF's right-handed one (the inverse of the engine's import).
#pragma once

#include "Mesh.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace gen {

using Json = nlohmann::ordered_json;

struct GltfMaterial {
    std::string name;
    vec4 baseColor{1, 1, 1, 1};
    int texture = -1; // into Document::textures
    bool doubleSided = false;
    std::string alphaMode = "OPAQUE"; // OPAQUE, BLEND, MASK
    Json extras;                      // engine material settings (shader, slots, blend)
};

struct GltfTexture {
    std::string name;
    std::vector<uint8_t> png;
};

struct GltfNode {
    std::string name;
    vec3 translation{0};
    quat rotation{1, 0, 0, 0};
    vec3 scale{1};
    int mesh = -1;
    Json extras; // {"layer": ..., "active": ..., "components": [...]}
    std::vector<int> children;
};

struct GltfChannel {
    int node = 0;
    std::vector<float> times;       // seconds
    std::vector<vec3> translations; // same length as times, or empty
    std::vector<quat> rotations;    // same length as times, or empty
};

struct GltfAnimation {
    std::string name;
    std::vector<GltfChannel> channels;
    Json extras;
};

class Document {
public:
    std::vector<GltfNode> nodes;
    std::vector<MeshData> meshes;
    std::vector<GltfMaterial> materials;
    std::vector<GltfTexture> textures;
    std::vector<GltfAnimation> animations;

    // A node under `parent` (-1 for a root); returns its index.
    int addNode(const std::string& name, int parent = -1, vec3 translation = vec3(0),
                quat rotation = quat(1, 0, 0, 0));
    // Attaches a mesh built in the node's own space.
    void setMesh(int node, const MeshData& mesh);
    int addMaterial(const GltfMaterial& m);
    int addTexture(const std::string& name, std::vector<uint8_t> png);
    // Adds a component to the node's extras.
    void addComponent(int node, const std::string& type, Json fields = Json::object());
    void setLayer(int node, const std::string& layer);

    int find(const std::string& name) const;
    // World position of a node (parents' translations and rotations, no scale).
    vec3 worldPosition(int node) const;

    // The binary glTF bytes.
    std::vector<uint8_t> encodeGlb() const;

private:
    std::vector<int> pParents;
};

} // namespace gen
