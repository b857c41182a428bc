#include "engine/assets/GltfLoader.h"

#include "engine/anim/Animation.h"
#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/GltfImages.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

#include <glm/gtx/matrix_decompose.hpp>
#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>

namespace engine {

namespace {

// glTF to engine space: mirror X. Positions, normals, translations.
Vec3 mirror(Vec3 v) {
    return Vec3(-v.x, v.y, v.z);
}
// Quaternions (x, y, z, w) -> (x, -y, -z, w).
Quat mirror(float x, float y, float z, float w) {
    return Quat(w, x, -y, -z);
}

int componentCount(int type) {
    switch (type) {
    case TINYGLTF_TYPE_SCALAR:
        return 1;
    case TINYGLTF_TYPE_VEC2:
        return 2;
    case TINYGLTF_TYPE_VEC3:
        return 3;
    case TINYGLTF_TYPE_VEC4:
        return 4;
    case TINYGLTF_TYPE_MAT4:
        return 16;
    default:
        return 0;
    }
}

// An accessor as floats (normalised integers scaled to 0..1 or -1..1).
std::vector<float> readFloats(const tinygltf::Model& m, int index, int& comps) {
    std::vector<float> out;
    if (index < 0 || index >= static_cast<int>(m.accessors.size())) {
        throw std::runtime_error("accessor out of range");
    }
    const tinygltf::Accessor& a = m.accessors[index];
    comps = componentCount(a.type);
    if (a.bufferView < 0) {
        out.assign(a.count * comps, 0.0f);
        return out;
    }
    const tinygltf::BufferView& bv = m.bufferViews.at(a.bufferView);
    const tinygltf::Buffer& buf = m.buffers.at(bv.buffer);
    int csize = tinygltf::GetComponentSizeInBytes(a.componentType);
    if (csize <= 0 || comps <= 0) {
        throw std::runtime_error("unsupported accessor type");
    }
    size_t stride = bv.byteStride ? bv.byteStride : static_cast<size_t>(csize) * comps;
    size_t base = bv.byteOffset + a.byteOffset;
    if (a.count > 0 &&
        base + stride * (a.count - 1) + static_cast<size_t>(csize) * comps > buf.data.size()) {
        throw std::runtime_error("accessor reads past its buffer");
    }
    out.resize(a.count * comps);
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = buf.data.data() + base + stride * i;
        for (int c = 0; c < comps; ++c) {
            const unsigned char* q = p + static_cast<size_t>(c) * csize;
            float v = 0;
            switch (a.componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                std::memcpy(&v, q, 4);
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                v = a.normalized ? *q / 255.0f : *q;
                break;
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                auto s = static_cast<int8_t>(*q);
                v = a.normalized ? std::max(s / 127.0f, -1.0f) : s;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                uint16_t s;
                std::memcpy(&s, q, 2);
                v = a.normalized ? s / 65535.0f : s;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                int16_t s;
                std::memcpy(&s, q, 2);
                v = a.normalized ? std::max(s / 32767.0f, -1.0f) : s;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                uint32_t s;
                std::memcpy(&s, q, 4);
                v = static_cast<float>(s);
                break;
            }
            default:
                throw std::runtime_error("unsupported accessor component type");
            }
            out[i * comps + c] = v;
        }
    }
    return out;
}

std::vector<uint32_t> readIndices(const tinygltf::Model& m, int index) {
    const tinygltf::Accessor& a = m.accessors.at(index);
    const tinygltf::BufferView& bv = m.bufferViews.at(a.bufferView);
    const tinygltf::Buffer& buf = m.buffers.at(bv.buffer);
    int csize = tinygltf::GetComponentSizeInBytes(a.componentType);
    size_t stride = bv.byteStride ? bv.byteStride : static_cast<size_t>(csize);
    size_t base = bv.byteOffset + a.byteOffset;
    if (a.count > 0 && base + stride * (a.count - 1) + csize > buf.data.size()) {
        throw std::runtime_error("index accessor reads past its buffer");
    }
    std::vector<uint32_t> out(a.count);
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = buf.data.data() + base + stride * i;
        if (csize == 1) {
            out[i] = *p;
        } else if (csize == 2) {
            uint16_t s;
            std::memcpy(&s, p, 2);
            out[i] = s;
        } else {
            std::memcpy(&out[i], p, 4);
        }
    }
    return out;
}

struct Builder {
    Runtime& rt;
    const tinygltf::Model& model;
    std::string name;
    std::map<int, std::shared_ptr<Texture>> textures;
    std::map<int, std::shared_ptr<Material>> materials;
    struct MeshEntry {
        std::shared_ptr<Mesh> mesh;
        std::vector<std::shared_ptr<Material>> materials;
    };
    std::map<int, MeshEntry> meshes;
    std::map<int, std::string> nodePaths; // from the template root
    std::vector<std::function<void()>> deferred;

    void warn(const std::string& what) { log::warning("template " + name + ": " + what); }
    void fail(const std::string& what) { log::error("template " + name + ": " + what); }

    std::shared_ptr<Texture> texture(int index) {
        if (index < 0 || index >= static_cast<int>(model.textures.size())) {
            return nullptr;
        }
        auto it = textures.find(index);
        if (it != textures.end()) {
            return it->second;
        }
        std::shared_ptr<Texture> t;
        int source = model.textures[index].source;
        if (source >= 0 && source < static_cast<int>(model.images.size())) {
            const tinygltf::Image& img = model.images[source];
            if (img.width > 0 && img.height > 0 && !img.image.empty() && img.bits == 8) {
                t = sharedGltfTexture(img, img.name.empty() ? name + "#" + std::to_string(source)
                                                            : img.name);
            } else {
                warn("image " + std::to_string(source) + " could not be decoded");
            }
        }
        textures[index] = t;
        return t;
    }

    std::shared_ptr<Material> material(int index) {
        if (index < 0 || index >= static_cast<int>(model.materials.size())) {
            return nullptr;
        }
        auto it = materials.find(index);
        if (it != materials.end()) {
            return it->second;
        }
        const tinygltf::Material& src = model.materials[index];
        auto m = std::make_shared<Material>(src.name);
        const auto& f = src.pbrMetallicRoughness.baseColorFactor;
        if (f.size() == 4) {
            m->setMainColor(Color(static_cast<float>(f[0]), static_cast<float>(f[1]),
                                  static_cast<float>(f[2]), static_cast<float>(f[3])));
        }
        if (auto t = texture(src.pbrMetallicRoughness.baseColorTexture.index)) {
            m->setTexture("_BaseMap", t);
            m->setTexture("_MainTex", t);
        }
        if (src.alphaMode == "BLEND") {
            m->blend = Material::Blend::Alpha;
        }
        m->doubleSided = src.doubleSided;
        if (!src.extras_json_string.empty()) {
            try {
                applyMaterialExtras(*m, FieldValue::parseJson(src.extras_json_string));
            } catch (const std::exception& e) {
                fail("material " + src.name + ": " + e.what());
            }
        }
        materials[index] = m;
        return m;
    }

    static Vec2 vec2(const FieldValue& v) {
        const auto& l = v.asList();
        if (l.size() != 2) {
            throw std::runtime_error("expected two numbers");
        }
        return Vec2(static_cast<float>(l[0].asNumber()), static_cast<float>(l[1].asNumber()));
    }

    void applyMaterialExtras(Material& m, const FieldValue& x) {
        if (const FieldValue* s = x.find("shader")) {
            const std::string& v = s->asString();
            m.shader = v == "Body"    ? Material::Shader::Body
                       : v == "Unlit" ? Material::Shader::Unlit
                                      : Material::Shader::Lit;
        }
        if (const FieldValue* b = x.find("blend")) {
            const std::string& v = b->asString();
            m.blend = v == "Alpha"      ? Material::Blend::Alpha
                      : v == "Additive" ? Material::Blend::Additive
                                        : Material::Blend::Opaque;
        }
        if (const FieldValue* t = x.find("textures")) {
            for (const auto& [slot, res] : t->asMap()) {
                auto tex = rt.resources().load<Texture>(res.asString());
                if (!tex) {
                    warn("material " + m.name + ": no texture " + res.asString());
                }
                m.setTexture(slot, tex);
            }
        }
        if (const FieldValue* t = x.find("scale")) {
            for (const auto& [slot, v] : t->asMap()) {
                m.setTextureScale(slot, vec2(v));
            }
        }
        if (const FieldValue* t = x.find("offset")) {
            for (const auto& [slot, v] : t->asMap()) {
                m.setTextureOffset(slot, vec2(v));
            }
        }
        if (const FieldValue* t = x.find("colors")) {
            for (const auto& [slot, v] : t->asMap()) {
                const auto& l = v.asList();
                if (l.size() < 3) {
                    throw std::runtime_error("colour " + slot + " needs 3 or 4 numbers");
                }
                m.setColor(slot, Color(static_cast<float>(l[0].asNumber()),
                                       static_cast<float>(l[1].asNumber()),
                                       static_cast<float>(l[2].asNumber()),
                                       l.size() > 3 ? static_cast<float>(l[3].asNumber()) : 1.0f));
            }
        }
        if (const FieldValue* t = x.find("numbers")) {
            for (const auto& [slot, v] : t->asMap()) {
                m.setNumber(slot, static_cast<float>(v.asNumber()));
            }
        }
    }

    MeshEntry* mesh(int index) {
        auto it = meshes.find(index);
        if (it != meshes.end()) {
            return &it->second;
        }
        const tinygltf::Mesh& src = model.meshes.at(index);
        auto out = std::make_shared<Mesh>();
        out->name = src.name;
        MeshEntry entry;
        bool anyNormals = true, anyTangents = true, anyColors = true, anyUvs = true;
        for (const tinygltf::Primitive& p : src.primitives) {
            if (p.mode != TINYGLTF_MODE_TRIANGLES) {
                warn("mesh " + src.name + ": only triangle lists are imported");
                continue;
            }
            auto pos = p.attributes.find("POSITION");
            if (pos == p.attributes.end()) {
                continue;
            }
            int comps = 0;
            std::vector<float> v = readFloats(model, pos->second, comps);
            uint32_t baseVertex = static_cast<uint32_t>(out->positions.size());
            size_t n = v.size() / 3;
            for (size_t i = 0; i < n; ++i) {
                out->positions.push_back(mirror(Vec3(v[i * 3], v[i * 3 + 1], v[i * 3 + 2])));
            }
            auto attr = [&](const char* key, int want) -> std::vector<float> {
                auto a = p.attributes.find(key);
                if (a == p.attributes.end()) {
                    return {};
                }
                int c = 0;
                std::vector<float> d = readFloats(model, a->second, c);
                if (c < want || d.size() / c != n) {
                    return {};
                }
                if (c != want) { // colours as RGB: add alpha
                    std::vector<float> e;
                    for (size_t i = 0; i < n; ++i) {
                        for (int k = 0; k < want; ++k) {
                            e.push_back(k < c ? d[i * c + k] : 1.0f);
                        }
                    }
                    return e;
                }
                return d;
            };
            std::vector<float> nrm = attr("NORMAL", 3);
            std::vector<float> tan = attr("TANGENT", 4);
            std::vector<float> uv = attr("TEXCOORD_0", 2);
            std::vector<float> col;
            {
                auto a = p.attributes.find("COLOR_0");
                if (a != p.attributes.end()) {
                    int c = 0;
                    std::vector<float> d = readFloats(model, a->second, c);
                    if ((c == 3 || c == 4) && d.size() / c == n) {
                        for (size_t i = 0; i < n; ++i) {
                            for (int k = 0; k < 4; ++k) {
                                col.push_back(k < c ? d[i * c + k] : 1.0f);
                            }
                        }
                    }
                }
            }
            anyNormals = anyNormals && !nrm.empty();
            anyTangents = anyTangents && !tan.empty();
            anyColors = anyColors && !col.empty();
            anyUvs = anyUvs && !uv.empty();
            for (size_t i = 0; i < n; ++i) {
                if (!nrm.empty()) {
                    out->normals.push_back(
                        mirror(Vec3(nrm[i * 3], nrm[i * 3 + 1], nrm[i * 3 + 2])));
                }
                if (!tan.empty()) {
                    out->tangents.push_back(
                        Vec4(-tan[i * 4], tan[i * 4 + 1], tan[i * 4 + 2], -tan[i * 4 + 3]));
                }
                if (!col.empty()) {
                    out->colors.push_back(
                        Color(col[i * 4], col[i * 4 + 1], col[i * 4 + 2], col[i * 4 + 3]));
                }
                if (!uv.empty()) {
                    // glTF's texture origin is the top left; ours the bottom left.
                    out->uvs.push_back(Vec2(uv[i * 2], 1.0f - uv[i * 2 + 1]));
                }
            }
            std::vector<uint32_t> idx;
            if (p.indices >= 0) {
                idx = readIndices(model, p.indices);
            } else {
                for (uint32_t i = 0; i < n; ++i) {
                    idx.push_back(i);
                }
            }
            uint32_t first = static_cast<uint32_t>(out->triangles.size());
            for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                if (idx[i] >= n || idx[i + 1] >= n || idx[i + 2] >= n) {
                    throw std::runtime_error("mesh " + src.name + ": index out of range");
                }
                // Mirroring flips the winding back to clockwise fronts: reverse each triangle.
                out->triangles.push_back(baseVertex + idx[i]);
                out->triangles.push_back(baseVertex + idx[i + 2]);
                out->triangles.push_back(baseVertex + idx[i + 1]);
            }
            out->submeshes.push_back({first, static_cast<uint32_t>(out->triangles.size()) - first});
            entry.materials.push_back(material(p.material));
        }
        size_t nv = out->positions.size();
        if (!anyNormals || out->normals.size() != nv) {
            out->normals.clear();
        }
        if (!anyTangents || out->tangents.size() != nv) {
            out->tangents.clear();
        }
        if (!anyColors || out->colors.size() != nv) {
            out->colors.clear();
        }
        if (!anyUvs || out->uvs.size() != nv) {
            out->uvs.clear();
        }
        if (out->normals.empty() && !out->triangles.empty()) {
            out->recalculateNormals();
        }
        if (out->submeshes.size() == 1) {
            out->submeshes.clear();
        }
        out->recalculateBounds();
        entry.mesh = out;
        return &(meshes[index] = std::move(entry));
    }

    void setTransform(Object& o, const tinygltf::Node& n) {
        Transform& t = o.transform();
        if (n.matrix.size() == 16) {
            Mat4 m;
            for (int c = 0; c < 4; ++c) {
                for (int r = 0; r < 4; ++r) {
                    m[c][r] = static_cast<float>(n.matrix[c * 4 + r]);
                }
            }
            // Mirror X on both sides: S M S with S = diag(-1, 1, 1).
            Mat4 s(1);
            s[0][0] = -1;
            m = s * m * s;
            Vec3 scale, translation, skew;
            Vec4 persp;
            Quat rot;
            glm::decompose(m, scale, rot, translation, skew, persp);
            t.setLocalPosition(translation);
            t.setLocalRotation(glm::normalize(rot));
            t.setLocalScale(scale);
            return;
        }
        if (n.translation.size() == 3) {
            t.setLocalPosition(mirror(Vec3(static_cast<float>(n.translation[0]),
                                           static_cast<float>(n.translation[1]),
                                           static_cast<float>(n.translation[2]))));
        }
        if (n.rotation.size() == 4) {
            t.setLocalRotation(glm::normalize(
                mirror(static_cast<float>(n.rotation[0]), static_cast<float>(n.rotation[1]),
                       static_cast<float>(n.rotation[2]), static_cast<float>(n.rotation[3]))));
        }
        if (n.scale.size() == 3) {
            t.setLocalScale(Vec3(static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]),
                                 static_cast<float>(n.scale[2])));
        }
    }

    void applyNodeExtras(Object& o, Object& root, const std::string& json) {
        FieldValue x = FieldValue::parseJson(json);
        if (!x.isMap()) {
            return;
        }
        if (const FieldValue* layer = x.find("layer")) {
            int l = layer->isNumber() ? static_cast<int>(layer->asNumber())
                                      : rt.layerOf(layer->asString());
            if (l < 0 || l > 31) {
                fail("node " + o.name() + ": unknown layer " + layer->toJson());
            } else {
                o.setLayer(l);
            }
        }
        if (const FieldValue* active = x.find("active")) {
            o.setActive(active->asBool());
        }
        const FieldValue* comps = x.find("components");
        if (!comps) {
            return;
        }
        FieldContext ctx;
        ctx.resources = &rt.resources();
        ctx.root = &root;
        ctx.deferred = &deferred;
        for (const FieldValue& c : comps->asList()) {
            const FieldValue* type = c.find("type");
            if (!type) {
                fail("node " + o.name() + ": a component without a type");
                continue;
            }
            const std::string& typeName = type->asString();
            // A mesh node has its renderer already: its fields go to that one.
            Component* target = nullptr;
            if (typeName == "MeshRenderer") {
                target = o.get<MeshRenderer>();
            } else if (typeName == "Camera") {
                target = o.get<Camera>();
            } else if (typeName == "Animation") {
                target = o.get<Animation>();
            }
            if (!target) {
                std::unique_ptr<Component> made = Registry::instance().create(typeName);
                if (!made) {
                    fail("node " + o.name() + ": unknown component type " + typeName);
                    continue;
                }
                target = o.addComponent(std::move(made));
                if (!target) {
                    fail("node " + o.name() + ": a second " + typeName + " is not allowed");
                    continue;
                }
            }
            const FieldValue* fields = c.find("fields");
            if (!fields) {
                continue;
            }
            for (const auto& [field, value] : fields->asMap()) {
                try {
                    Registry::instance().setField(*target, field, value, ctx);
                } catch (const std::exception& e) {
                    fail("node " + o.name() + ": " + typeName + "." + field + ": " + e.what());
                }
            }
        }
    }

    void buildNode(int index, Object& o, Object& root, const std::string& path, int depth) {
        if (depth > 256) {
            throw std::runtime_error("node tree too deep");
        }
        const tinygltf::Node& n = model.nodes.at(index);
        nodePaths[index] = path;
        setTransform(o, n);
        if (n.mesh >= 0) {
            MeshEntry* e = mesh(n.mesh);
            o.add<MeshHolder>()->mesh = e->mesh;
            auto* r = o.add<MeshRenderer>();
            r->materials = e->materials;
            for (auto& m : r->materials) {
                if (!m) {
                    m = std::make_shared<Material>("Default");
                }
            }
        }
        if (n.camera >= 0 && n.camera < static_cast<int>(model.cameras.size())) {
            const tinygltf::Camera& c = model.cameras[n.camera];
            auto* cam = o.add<Camera>();
            if (c.type == "perspective") {
                cam->fieldOfView = static_cast<float>(c.perspective.yfov) * kRad2Deg;
                cam->nearClip = static_cast<float>(c.perspective.znear);
                if (c.perspective.zfar > 0) {
                    cam->farClip = static_cast<float>(c.perspective.zfar);
                }
            } else {
                cam->orthographic = true;
                cam->orthographicSize = static_cast<float>(c.orthographic.ymag);
                cam->nearClip = static_cast<float>(c.orthographic.znear);
                cam->farClip = static_cast<float>(c.orthographic.zfar);
            }
        }
        for (int child : n.children) {
            if (child < 0 || child >= static_cast<int>(model.nodes.size())) {
                throw std::runtime_error("child node out of range");
            }
            if (nodePaths.count(child)) {
                throw std::runtime_error("node " + std::to_string(child) + " has two parents");
            }
            const std::string& childName = model.nodes[child].name;
            Object* co = o.adoptChild(rt.createTemplateObject(childName));
            buildNode(child, *co, root, path.empty() ? childName : path + "/" + childName,
                      depth + 1);
        }
        if (!n.extras_json_string.empty()) {
            try {
                applyNodeExtras(o, root, n.extras_json_string);
            } catch (const std::exception& e) {
                fail("node " + o.name() + ": " + e.what());
            }
        }
    }

    void buildAnimations(Object& root) {
        if (model.animations.empty()) {
            return;
        }
        for (const tinygltf::Animation& a : model.animations) {
            // The clip plays on the node its extras name ("node"), else on the root;
            // curve paths are relative to that node.
            Object* owner = &root;
            std::string prefix;
            FieldValue x;
            if (!a.extras_json_string.empty()) {
                x = FieldValue::parseJson(a.extras_json_string);
            }
            if (const FieldValue* n = x.find("node");
                n && n->isString() && n->asString() != root.name()) {
                Object* target = root.findInDescendants(n->asString());
                if (!target) {
                    log::warning("animation " + a.name + ": node " + n->asString() +
                                 " not found; played on the root");
                } else {
                    owner = target;
                    for (Object* o = target; o && o != &root; o = o->parent()) {
                        prefix = o->name() + (prefix.empty() ? "" : "/") + prefix;
                    }
                    prefix += "/";
                }
            }
            Animation* anim = owner->get<Animation>();
            if (!anim) {
                anim = owner->add<Animation>();
            }
            auto clip = std::make_shared<AnimationClip>();
            clip->name = a.name.empty() ? "Take " + std::to_string(anim->clips.size()) : a.name;
            if (!x.isNull()) {
                if (const FieldValue* w = x.find("wrapMode")) {
                    const std::string& v = w->asString();
                    clip->wrapMode = v == "Loop"           ? WrapMode::Loop
                                     : v == "PingPong"     ? WrapMode::PingPong
                                     : v == "ClampForever" ? WrapMode::ClampForever
                                                           : WrapMode::Once;
                }
            }
            std::map<int, AnimationCurve> curves;
            for (const tinygltf::AnimationChannel& ch : a.channels) {
                auto path = nodePaths.find(ch.target_node);
                if (path == nodePaths.end() || ch.sampler < 0 ||
                    ch.sampler >= static_cast<int>(a.samplers.size())) {
                    continue;
                }
                const tinygltf::AnimationSampler& s = a.samplers[ch.sampler];
                int tc = 0, vc = 0;
                std::vector<float> times = readFloats(model, s.input, tc);
                std::vector<float> vals = readFloats(model, s.output, vc);
                std::string curvePath = path->second;
                if (!prefix.empty()) {
                    std::string ownerPath = prefix.substr(0, prefix.size() - 1);
                    if (curvePath == ownerPath) {
                        curvePath.clear();
                    } else if (curvePath.rfind(prefix, 0) == 0) {
                        curvePath = curvePath.substr(prefix.size());
                    } else {
                        continue; // outside the clip's node
                    }
                }
                AnimationCurve& c = curves[ch.target_node];
                c.path = curvePath;
                c.step = s.interpolation == "STEP";
                // Cubic splines carry in/out tangents around each value: keep the values.
                bool cubic = s.interpolation == "CUBICSPLINE";
                size_t keys = times.size();
                auto value = [&](size_t k, int comp) {
                    size_t i = cubic ? (k * 3 + 1) : k;
                    return vals.at(i * vc + comp);
                };
                if (ch.target_path == "translation" && vc == 3) {
                    c.translationTimes = times;
                    for (size_t k = 0; k < keys; ++k) {
                        c.translations.push_back(
                            mirror(Vec3(value(k, 0), value(k, 1), value(k, 2))));
                    }
                } else if (ch.target_path == "rotation" && vc == 4) {
                    c.rotationTimes = times;
                    for (size_t k = 0; k < keys; ++k) {
                        c.rotations.push_back(glm::normalize(
                            mirror(value(k, 0), value(k, 1), value(k, 2), value(k, 3))));
                    }
                } else if (ch.target_path == "scale" && vc == 3) {
                    c.scaleTimes = times;
                    for (size_t k = 0; k < keys; ++k) {
                        c.scales.push_back(Vec3(value(k, 0), value(k, 1), value(k, 2)));
                    }
                }
            }
            for (auto& [node, c] : curves) {
                clip->curves.push_back(std::move(c));
            }
            clip->recalculateLength();
            anim->clips.push_back(clip);
        }
    }
};

} // namespace

std::shared_ptr<Template> loadGltfTemplate(Runtime& runtime, const std::string& file,
                                           const std::string& name) {
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    loader.SetStoreOriginalJSONForExtrasAndExtensions(true);
    loader.SetImageLoader(&decodeGltfImageShared, nullptr);
    std::string err, warn;
    bool binary = file.size() >= 4 && file.compare(file.size() - 4, 4, ".glb") == 0;
    bool ok = binary ? loader.LoadBinaryFromFile(&model, &err, &warn, file)
                     : loader.LoadASCIIFromFile(&model, &err, &warn, file);
    if (!ok) {
        throw std::runtime_error("cannot read " + file + ": " + err);
    }
    if (!warn.empty()) {
        log::warning("template " + name + ": " + warn);
    }
    std::string rootName = name.substr(name.find_last_of('/') + 1);
    Builder b{runtime, model, name, {}, {}, {}, {}, {}};
    auto t = std::make_shared<Template>();
    t->name = name;
    int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : 0;
    std::vector<int> roots;
    if (sceneIndex < static_cast<int>(model.scenes.size())) {
        roots = model.scenes[sceneIndex].nodes;
    }
    t->root = runtime.createTemplateObject(rootName);
    if (roots.size() == 1) {
        // One root node: it is the template's root.
        b.buildNode(roots[0], *t->root, *t->root, "", 0);
        t->root->setName(rootName);
    } else {
        for (int r : roots) {
            const std::string& childName = model.nodes.at(r).name;
            Object* co = t->root->adoptChild(runtime.createTemplateObject(childName));
            b.buildNode(r, *co, *t->root, childName, 1);
        }
    }
    b.buildAnimations(*t->root);
    for (auto& fn : b.deferred) {
        fn();
    }
    return t;
}

void registerGltfLoaders(Runtime& runtime) {
    Runtime* rt = &runtime;
    runtime.resources().registerLoader<Template>(
        {".glb", ".gltf"}, [rt](const std::string& file, const std::string& name) {
            try {
                return loadGltfTemplate(*rt, file, name);
            } catch (const std::exception& e) {
                log::error("template " + name + ": " + e.what());
                return std::shared_ptr<Template>();
            }
        });
}

} // namespace engine
