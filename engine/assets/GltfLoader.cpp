/*
 * Turns a glTF or GLB file into a Template: a tree of objects with meshes, materials, cameras and
 * animation clips. The bytes pass a JSON depth check, then tinygltf parses them through file and
 * image callbacks that share one ReadContext, which holds the memory budget and the allowed
 * folders. A Builder then walks the nodes and makes meshes, materials and pictures when a node
 * first needs them, keeping them by index. Animations follow the nodes because they need the child
 * paths recorded on the way, and deferred functions run last. Broken structure throws, while a
 * missing picture costs a warning.
 */
#include "engine/assets/GltfLoader.h"

#include "engine/anim/Animation.h"
#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/internal/ColorSpace.h"
#include "engine/render/internal/GltfImages.h"

#include <glm/gtx/matrix_decompose.hpp>
#include <stb_image.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>

namespace engine {

namespace {

namespace fs = std::filesystem;

// Extensions the import reads; a file that requires any other is refused by name.
const std::set<std::string> kReadExtensions = {"KHR_texture_transform",
                                               "KHR_materials_emissive_strength",
                                               "KHR_materials_unlit", "KHR_mesh_quantization"};

// Rounds up, so that a size just over a limit does not read as the limit itself: 1 byte gives "1
// MB" and 3,145,729 bytes give "4 MB".
std::string megabytes(uint64_t bytes) {
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

// What one load may still take, and where its external files may come from.
struct ReadContext {
    // Goes down only: nothing gives bytes back, not even for a vector that is freed right after it
    // was read. It therefore limits the sum of what a load takes, not the most it holds at one
    // time.
    uint64_t budget = kGltfMemoryBudget;
    fs::path baseDir; // relative URIs start here; empty: no external files
    // Held in canonical form, because resolve() compares paths part by part; a folder with a link
    // or ".." left in it would not match a file that was resolved to its real place.
    std::vector<fs::path> allowed;
    std::vector<std::string> refused; // why a URI was not read, for the messages
    const tinygltf::Model* model = nullptr;
    const Resources* resources = nullptr; // where the pictures' raw files are looked up

    bool tryTake(uint64_t bytes) {
        // Compared before subtracting, since an unsigned budget would wrap round to a huge one. A
        // refusal leaves the budget as it was, so a smaller request can still succeed later.
        if (bytes > budget) {
            return false;
        }
        budget -= bytes;
        return true;
    }
    // For data the model cannot do without: this one throws, where tryTake() lets the caller carry
    // on without a picture or report the failure in its own way. The text in what opens the
    // message.
    void take(uint64_t bytes, const std::string& what) {
        if (!tryTake(bytes)) {
            throw std::runtime_error(what + " needs more memory than one model may use (" +
                                     megabytes(kGltfMemoryBudget) + ")");
        }
    }
    void refuse(const std::string& why) {
        // The library may ask for the same URI through fileExists() and again through readFile(),
        // and both go through resolve(); one reason is listed once.
        if (std::find(refused.begin(), refused.end(), why) == refused.end()) {
            refused.push_back(why);
        }
    }

    // The file a URI names, when it lies inside an allowed folder.
    std::optional<fs::path> resolve(const std::string& uri) {
        if (uri.empty()) {
            return std::nullopt;
        }
        fs::path u(uri);
        // A backslash separates folders on Windows but is a plain character elsewhere, so a URI
        // with one is turned down on every platform and a model loads the same way on each.
        if (u.is_absolute() || uri.find('\\') != std::string::npos) {
            refuse("URI " + uri + " is absolute: only paths relative to the model are read");
            return std::nullopt;
        }
        if (baseDir.empty()) {
            refuse("URI " + uri + " names an external file, which this model may not read");
            return std::nullopt;
        }
        std::error_code ec;
        // Links and ".." are worked out before the folder test, so the test sees where the file
        // really lies. From /assets/models, "../tex/a.png" becomes /assets/tex/a.png, which passes
        // when /assets is an allowed folder and fails when only /assets/models is. The file need
        // not exist for this step.
        fs::path p = fs::weakly_canonical(baseDir / u, ec);
        if (ec) {
            return std::nullopt;
        }
        for (const fs::path& dir : allowed) {
            fs::path rel = p.lexically_relative(dir);
            // For the folder /assets, the file /assets/tex/a.png gives "tex/a.png" and passes.
            // /other/a.png gives "../other/a.png" and fails on its first part, the folder itself
            // gives ".", and paths with different roots give an empty result.
            if (!rel.empty() && rel != "." && *rel.begin() != "..") {
                return p;
            }
        }
        refuse("URI " + uri + " is outside the asset folders");
        return std::nullopt;
    }
};

// The library's file access, confined to the allowed folders and the budget.
bool fileExists(const std::string& path, void* user) {
    auto* c = static_cast<ReadContext*>(user);
    // A path outside the allowed folders is answered as if there were no such file, and resolve()
    // keeps the reason for the messages.
    std::optional<fs::path> p = c->resolve(path);
    std::error_code ec;
    return p && fs::is_regular_file(*p, ec);
}
std::string expandPath(const std::string& path, void*) {
    return path; // no "~" or variables: a URI is a plain relative path
}
bool readFile(std::vector<unsigned char>* out, std::string* err, const std::string& path,
              void* user) {
    auto* c = static_cast<ReadContext*>(user);
    std::optional<fs::path> p = c->resolve(path);
    std::error_code ec;
    uintmax_t size = p ? fs::file_size(*p, ec) : 0;
    if (!p || ec) {
        *err = "not readable";
        return false;
    }
    // Charged before the vector grows, so the size of a file alone cannot make the import allocate
    // more than its share. The refusal is noted in the context because the final error message is
    // put together from there; the library only gets false and a short text.
    if (!c->tryTake(size)) {
        c->refuse("file " + path + " (" + megabytes(size) + ") is more than one model may use");
        *err = "too large";
        return false;
    }
    std::ifstream in(*p, std::ios::binary);
    out->resize(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(size))) {
        *err = "read failed";
        return false;
    }
    return true;
}
// Fails without looking at its arguments, so no path through the library can write to the disk
// during an import.
bool writeFile(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    *err = "the import never writes";
    return false;
}

// Images stay encoded until a texture needs them; a missing or broken picture then costs
// the model its texture, not the model itself.
bool keepEncoded(tinygltf::Image* img, const int, std::string*, std::string*, int, int,
                 const unsigned char* bytes, int size, void* user) {
    auto* c = static_cast<ReadContext*>(user);
    // Marks the bytes as still encoded. decodeImage() looks at this flag to tell them from
    // finished pixels.
    img->as_is = true;
    if (img->bufferView >= 0) {
        // The library hands over a picture's buffer view unchecked.
        const tinygltf::Model& m = *c->model;
        const auto& bv = m.bufferViews[static_cast<size_t>(img->bufferView)];
        const auto& data = m.buffers[static_cast<size_t>(bv.buffer)].data;
        // The sum of offset and length could wrap, so the length is compared with what is left
        // after the offset. In a buffer of 100 bytes, offset 90 allows a length of up to 10. The
        // last test keeps the length within an int, the type in which the size arrives here.
        if (bv.byteOffset > data.size() || bv.byteLength > data.size() - bv.byteOffset ||
            bv.byteLength > static_cast<size_t>(INT32_MAX)) {
            return true; // no bytes: reported as missing
        }
    }
    // When the budget is used up the image stays empty and the result is still true: the load goes
    // on, and decodeImage() later reports the picture as missing.
    if (size > 0 && c->tryTake(static_cast<uint64_t>(size))) {
        img->image.assign(bytes, bytes + size);
    }
    return true;
}

// Deepest nesting of arrays and objects, counted outside strings; stops past limit.
int jsonDepth(std::string_view s, int limit) {
    // One pass without building anything, so its own cost does not grow with the nesting.
    // {"a":[1,"]"]} gives 2, because the bracket inside the string is passed over. Past the limit
    // it returns at once with limit + 1, which is enough for the caller's comparison.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char ch : s) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (ch == '\\') {
                // The character after a backslash is skipped whatever it is, so an escaped quote
                // does not end the string and an escaped backslash does not hide the quote after
                // it.
                escaped = true;
            } else if (ch == '"') {
                inString = false;
            }
            continue;
        }
        if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) {
                return deepest;
            }
        } else if ((ch == ']' || ch == '}') && depth > 0) {
            // A stray closing bracket must not take the depth below zero, or the levels opened
            // after it would be counted too low.
            --depth;
        }
    }
    return deepest;
}

// The JSON of a file: all of a .gltf, the first chunk of a .glb.
std::string_view jsonOf(const uint8_t* data, size_t size, bool binary) {
    if (!binary) {
        return {reinterpret_cast<const char*>(data), size};
    }
    // A GLB starts with a 12-byte header, followed by the first chunk's length and type of 4 bytes
    // each, so the JSON begins at byte 20. Anything shorter or without the magic word gives an
    // empty view, which has depth 0, and is left to the parser.
    if (size < 20 || std::memcmp(data, "glTF", 4) != 0) {
        return {};
    }
    uint32_t length = 0;
    // Copied rather than read through a cast pointer, since the bytes need not be aligned for an
    // integer. The length comes from the file and is cut to what is there: 1000 claimed in a file
    // of 220 bytes gives a view of 200.
    std::memcpy(&length, data + 12, 4);
    return {reinterpret_cast<const char*>(data + 20), std::min<size_t>(length, size - 20)};
}

// glTF to engine space: mirror X. Positions, normals, translations.
Vec3 mirror(Vec3 v) {
    // Flipping one axis changes the handedness of the space. Everything with a direction has to
    // follow it: rotations, tangents and the order of a triangle's corners are changed to match
    // elsewhere in this import.
    return Vec3(-v.x, v.y, v.z);
}
// Quaternions (x, y, z, w) -> (x, -y, -z, w).
Quat mirror(float x, float y, float z, float w) {
    // A mirror along X keeps turns about X and reverses turns about Y and Z. A quarter turn about
    // Y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707). The constructor takes w first,
    // unlike glTF's order.
    return Quat(w, x, -y, -z);
}

// Zero stands for a type the import does not read, such as a 2 x 2 or 3 x 3 matrix; viewOf() turns
// it into an error. Callers can therefore divide by the count without testing it.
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

int componentSize(int componentType) {
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return 4;
    default:
        return 0; // INT and DOUBLE are not glTF accessor types
    }
}

// Where an accessor's elements are, checked against its buffer view and buffer.
struct AccessorView {
    const unsigned char* data = nullptr; // null: no buffer view, all zeros
    size_t count = 0;
    // Bytes from the start of one element to the start of the next. It stays 0 when there is no
    // buffer view, where data is null and no element is read.
    size_t stride = 0;
    int comps = 0;
    int csize = 0;
    int componentType = 0;
    bool normalized = false;
};

// Follows the chain from accessor to buffer view to buffer and throws at the first link that does
// not hold, so that callers can walk the elements without further range checks. The returned
// pointer leads into the model's own buffer and is good only while the model lives unchanged.
AccessorView viewOf(const tinygltf::Model& m, int index) {
    std::string what = "accessor " + std::to_string(index);
    if (index < 0 || static_cast<size_t>(index) >= m.accessors.size()) {
        throw std::runtime_error(what + " does not exist");
    }
    const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
    AccessorView v;
    v.comps = componentCount(a.type);
    v.csize = componentSize(a.componentType);
    v.componentType = a.componentType;
    v.normalized = a.normalized;
    v.count = a.count;
    if (v.comps <= 0 || v.csize <= 0) {
        throw std::runtime_error(what + " has an unsupported type");
    }
    // The count has not been held against any buffer here and can be any number; a caller has to
    // hold it against the budget before allocating.
    if (a.bufferView < 0) {
        return v;
    }
    if (static_cast<size_t>(a.bufferView) >= m.bufferViews.size()) {
        throw std::runtime_error(what + ": buffer view " + std::to_string(a.bufferView) +
                                 " does not exist");
    }
    const tinygltf::BufferView& bv = m.bufferViews[static_cast<size_t>(a.bufferView)];
    if (bv.buffer < 0 || static_cast<size_t>(bv.buffer) >= m.buffers.size()) {
        throw std::runtime_error(what + ": buffer " + std::to_string(bv.buffer) +
                                 " does not exist");
    }
    const std::vector<unsigned char>& buf = m.buffers[static_cast<size_t>(bv.buffer)].data;
    if (bv.byteOffset > buf.size() || bv.byteLength > buf.size() - bv.byteOffset) {
        throw std::runtime_error(what + ": its buffer view lies past the end of its buffer");
    }
    size_t element = static_cast<size_t>(v.csize) * static_cast<size_t>(v.comps);
    // A stride of 0 in the file means tightly packed: three floats give 12 bytes. A larger stride
    // is used when several attributes are interleaved in one view.
    v.stride = bv.byteStride ? bv.byteStride : element;
    if (v.stride < element) {
        throw std::runtime_error(what + ": its elements overlap (stride " +
                                 std::to_string(v.stride) + ")");
    }
    // Every element inside the view, without any product that could wrap.
    size_t room = bv.byteLength >= a.byteOffset ? bv.byteLength - a.byteOffset : 0;
    // The last element needs only its own bytes, not a full stride. With 3 elements of 12 bytes
    // and a stride of 16, a view of 44 bytes is enough: (44 - 12) / 16 = 2 steps after the first.
    // With 43 bytes only 1 step fits and the accessor is refused.
    if (a.byteOffset > bv.byteLength ||
        (v.count > 0 && (room < element || (v.count - 1) > (room - element) / v.stride))) {
        throw std::runtime_error(what + " reads past its buffer (" + std::to_string(v.count) +
                                 " elements)");
    }
    v.data = buf.data() + bv.byteOffset + a.byteOffset;
    return v;
}

// Multi-byte values are copied out with memcpy because an element may start at any address.
// Normalised signed values are held at -1, as their range has one more step below zero than above:
// the byte -128 would give -1.008. Values that are not normalised keep their number, so the byte
// 200 becomes 200.0.
float component(const AccessorView& v, const unsigned char* q) {
    switch (v.componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        std::memcpy(&f, q, 4);
        return f;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return v.normalized ? *q / 255.0f : *q;
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
        auto s = static_cast<int8_t>(*q);
        return v.normalized ? std::max(s / 127.0f, -1.0f) : s;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t s;
        std::memcpy(&s, q, 2);
        return v.normalized ? s / 65535.0f : s;
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        int16_t s;
        std::memcpy(&s, q, 2);
        return v.normalized ? std::max(s / 32767.0f, -1.0f) : s;
    }
    // Unsigned 32-bit integers end up here. A float holds whole numbers exactly only up to
    // 16,777,216, which is why readIndices() does not go through this function.
    default: {
        uint32_t s;
        std::memcpy(&s, q, 4);
        return static_cast<float>(s);
    }
    }
}

// The working state of one load. It holds references to the runtime, the model and the context, so
// it must not outlive any of them, and it is used for a single model because its maps are keyed by
// that model's indices.
struct Builder {
    Builder(Runtime& r, const tinygltf::Model& m, ReadContext& c, std::string n)
        : rt(r), model(m), ctx(c), name(std::move(n)) {}

    Runtime& rt;
    const tinygltf::Model& model;
    ReadContext& ctx;
    std::string name;
    // An entry may hold null: it records that the texture was tried and failed, so later users
    // neither try nor warn again.
    std::map<int, std::shared_ptr<Texture>> textures;
    std::map<int, std::shared_ptr<Material>> materials;
    // Decoded pictures by image index; null when missing or broken (warned once).
    std::map<int, std::shared_ptr<Texture>> images;
    std::map<std::pair<int, int>, std::shared_ptr<Texture>> sampled; // by image and sampler
    struct MeshEntry {
        std::shared_ptr<Mesh> mesh;
        std::vector<std::shared_ptr<Material>> materials;
    };
    // mesh() hands out pointers to these entries; a std::map leaves them in place while others are
    // added.
    std::map<int, MeshEntry> meshes;
    std::map<int, std::vector<size_t>> nodeIndexPaths; // child indices from the template root
    // Filled through the FieldContext in applyNodeExtras() and run once the whole tree and its
    // animations exist. Nothing in Builder runs them, so whoever drives it has to do so before the
    // template is handed out.
    std::vector<std::function<void()>> deferred;
    std::set<std::string> warned;

    void warn(const std::string& what) { log::warning("template " + name + ": " + what); }
    // The whole text is the key: the same trouble on two meshes gives two lines, while a hundred
    // primitives of one mesh give one.
    void warnOnce(const std::string& what) {
        if (warned.insert(what).second) {
            warn(what);
        }
    }
    void fail(const std::string& what) { log::error("template " + name + ": " + what); }

    // An accessor as floats (normalised integers scaled to 0..1 or -1..1).
    std::vector<float> readFloats(int index, int& comps) {
        AccessorView v = viewOf(model, index);
        comps = v.comps;
        const tinygltf::Accessor& a = model.accessors[static_cast<size_t>(index)];
        // Checked against the budget before the vector exists: count alone can be anything.
        if (v.count > ctx.budget / (sizeof(float) * static_cast<size_t>(v.comps))) {
            // Asking for one byte more than is left cannot succeed, so this throws with the usual
            // message. The test divides because the product could wrap: 2^62 single floats would
            // need 2^64 bytes, which comes out as 0 in 64 bits and would be granted by take().
            ctx.take(ctx.budget + 1, "accessor " + std::to_string(index));
        }
        ctx.take(v.count * v.comps * sizeof(float), "accessor " + std::to_string(index));
        // Starting from zeros covers the accessor without a buffer view, whose elements glTF
        // defines as zero.
        std::vector<float> out(v.count * static_cast<size_t>(v.comps), 0.0f);
        if (v.data) {
            for (size_t i = 0; i < v.count; ++i) {
                const unsigned char* p = v.data + v.stride * i;
                for (int c = 0; c < v.comps; ++c) {
                    out[i * v.comps + c] = component(v, p + static_cast<size_t>(c) * v.csize);
                }
            }
        }
        // Has to come after the plain elements are in place, since the sparse values overwrite
        // some of them.
        if (a.sparse.isSparse) {
            applySparse(index, v, out);
        }
        return out;
    }

    // The bytes [offset, offset + length) of a buffer view, or null when they are not in it.
    const unsigned char* viewBytes(int view, int64_t offset, uint64_t length) const {
        if (view < 0 || static_cast<size_t>(view) >= model.bufferViews.size() || offset < 0) {
            return nullptr;
        }
        const tinygltf::BufferView& bv = model.bufferViews[static_cast<size_t>(view)];
        if (bv.buffer < 0 || static_cast<size_t>(bv.buffer) >= model.buffers.size()) {
            return nullptr;
        }
        const std::vector<unsigned char>& buf = model.buffers[static_cast<size_t>(bv.buffer)].data;
        // Each subtraction follows a test that its result cannot go below zero. In a view of 100
        // bytes, offset 90 with length 10 passes and with length 11 gives null.
        if (bv.byteOffset > buf.size() || bv.byteLength > buf.size() - bv.byteOffset ||
            static_cast<uint64_t>(offset) > bv.byteLength ||
            length > bv.byteLength - static_cast<uint64_t>(offset)) {
            return nullptr;
        }
        return buf.data() + bv.byteOffset + offset;
    }

    // Sparse values replace the elements their indices name (morph targets, edited vertices).
    void applySparse(int index, const AccessorView& v, std::vector<float>& out) {
        const tinygltf::Accessor& a = model.accessors[static_cast<size_t>(index)];
        std::string what = "accessor " + std::to_string(index) + ": sparse ";
        const auto& sp = a.sparse;
        // The limit also keeps the byte counts below from wrapping: readFloats() has already
        // charged this many elements to the budget before it calls here.
        if (sp.count < 0 || static_cast<size_t>(sp.count) > v.count) {
            throw std::runtime_error(what + "count " + std::to_string(sp.count) +
                                     " is more than the accessor has");
        }
        uint64_t n = static_cast<uint64_t>(sp.count);
        int isize = sp.indices.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? 1
                    : sp.indices.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2
                    : sp.indices.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT   ? 4
                                                                                         : 0;
        if (isize == 0) {
            throw std::runtime_error(what + "indices are not unsigned integers");
        }
        // Sparse values have the accessor's own type and lie packed, so their step is the element
        // size and not the stride of the base view.
        size_t element = static_cast<size_t>(v.csize) * static_cast<size_t>(v.comps);
        const unsigned char* idx =
            viewBytes(sp.indices.bufferView, sp.indices.byteOffset, n * isize);
        const unsigned char* vals =
            viewBytes(sp.values.bufferView, sp.values.byteOffset, n * element);
        if (!idx || !vals) {
            throw std::runtime_error(what + "data lies outside its buffer");
        }
        for (uint64_t k = 0; k < n; ++k) {
            uint32_t at = 0;
            if (isize == 1) {
                at = idx[k];
            } else if (isize == 2) {
                uint16_t s16;
                std::memcpy(&s16, idx + k * 2, 2);
                at = s16;
            } else {
                std::memcpy(&at, idx + k * 4, 4);
            }
            // Tested before the write, because the index comes from the file and out has room for
            // v.count elements only. Indices need not be in order here; if one comes twice, the
            // later value stays.
            if (at >= v.count) {
                throw std::runtime_error(what + "index " + std::to_string(at) + " is out of range");
            }
            for (int c = 0; c < v.comps; ++c) {
                out[static_cast<size_t>(at) * v.comps + c] =
                    component(v, vals + k * element + static_cast<size_t>(c) * v.csize);
            }
        }
    }

    // Reads the indices as whole numbers instead of going through readFloats(), which would round
    // large ones and make triangles point to neighbouring vertices. An accessor number out of
    // range is passed on to viewOf(), which throws for it.
    std::vector<uint32_t> readIndices(int index) {
        std::string what = "index accessor " + std::to_string(index);
        if (index >= 0 && static_cast<size_t>(index) < model.accessors.size()) {
            const tinygltf::Accessor& a = model.accessors[static_cast<size_t>(index)];
            if (a.type != TINYGLTF_TYPE_SCALAR ||
                (a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                 a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
                 a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)) {
                throw std::runtime_error(what + " is not unsigned integers");
            }
        }
        AccessorView v = viewOf(model, index);
        // Zeros in place of missing data would make every triangle a single point, so this is an
        // error here, unlike in readFloats().
        if (!v.data) {
            throw std::runtime_error(what + " has no data");
        }
        // The same guard as in readFloats(): compare by division first, so that the product
        // charged below cannot wrap.
        if (v.count > ctx.budget / sizeof(uint32_t)) {
            ctx.take(ctx.budget + 1, what);
        }
        ctx.take(v.count * sizeof(uint32_t), what);
        std::vector<uint32_t> out(v.count);
        for (size_t i = 0; i < v.count; ++i) {
            const unsigned char* p = v.data + v.stride * i;
            if (v.csize == 1) {
                out[i] = *p;
            } else if (v.csize == 2) {
                uint16_t s;
                std::memcpy(&s, p, 2);
                out[i] = s;
            } else {
                std::memcpy(&out[i], p, 4);
            }
        }
        return out;
    }

    // The caller must have checked the index. A URI that starts with "data:" carries the whole
    // encoded picture and is left out, as it would flood the log.
    std::string imageName(int source) const {
        const tinygltf::Image& img = model.images[static_cast<size_t>(source)];
        std::string label = "image " + std::to_string(source);
        if (!img.name.empty()) {
            label += " \"" + img.name + "\"";
        }
        if (!img.uri.empty() && img.uri.rfind("data:", 0) != 0) {
            label += " (" + img.uri + ")";
        }
        return label;
    }

    // Every picture of the file is decoded here, once.
    std::shared_ptr<Texture> decodeImage(int source) {
        auto it = images.find(source);
        if (it != images.end()) {
            return it->second;
        }
        // Creates the entry as null before anything can fail. Each early return below therefore
        // leaves a remembered failure, and the picture's warning appears once however many
        // textures use it.
        std::shared_ptr<Texture>& out = images[source];
        const tinygltf::Image& img = model.images[static_cast<size_t>(source)];
        const std::vector<unsigned char>& bytes = img.image;
        std::string label = imageName(source);
        std::string texName = img.name.empty() ? name + "#" + std::to_string(source) : img.name;
        if (bytes.empty()) {
            warn(label + " is missing; the model is drawn untextured");
            return out;
        }
        if (!img.as_is) { // decoded already (a file written by a caller of the library)
            // The byte count must match exactly, since the pixels are later read by width, height
            // and channels: 2 x 2 with 3 channels has to be 12 bytes.
            if (img.width > 0 && img.height > 0 && img.bits == 8 && img.component >= 1 &&
                img.component <= 4 &&
                bytes.size() == static_cast<size_t>(img.width) * img.height * img.component) {
                out = sharedGltfTexture(img, texName);
            } else {
                warn(label + " has pixel data the game cannot use; the model is drawn untextured");
            }
            return out;
        }
        int w = 0, h = 0, n = 0;
        // Reads only the picture's header. That gives the size to hold against the budget before
        // any pixels are decoded, because a small file can unpack to a very large picture. The
        // library takes the length as an int, hence the first test.
        if (bytes.size() > static_cast<size_t>(INT32_MAX) ||
            !stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n) ||
            w <= 0 || h <= 0) {
            warn(label + " cannot be decoded; the model is drawn untextured");
            return out;
        }
        // Counted as 4 bytes a pixel whatever the file's channels: 1024 x 1024 costs 4,194,304
        // bytes. The charge is made before the cache is asked, so a picture that is already
        // decoded counts as well.
        uint64_t pixels = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4;
        if (!ctx.tryTake(pixels)) {
            warn(label + " (" + std::to_string(w) + " x " + std::to_string(h) +
                 ") is larger than one model may use; the model is drawn untextured");
            return out;
        }
        try {
            // Through the game-wide cache: a picture many templates embed decodes once,
            // or not at all when the content build wrote its pixels beside the PNG.
            std::string raw;
            // The name is text from the file and is about to be used for a file lookup, so it has
            // to pass the name test first. When nothing is found, raw stays empty and the encoded
            // bytes are all that decode() gets.
            if (ctx.resources && Resources::isSafeName(img.name)) {
                raw = ctx.resources->locate(img.name, {".ktx"}).value_or("");
            }
            out = texture_cache::decode(bytes.data(), bytes.size(), texName, raw);
        } catch (const std::exception& e) {
            warn(label + " cannot be decoded (" + e.what() + "); the model is drawn untextured");
        }
        return out;
    }

    // Repeat is also what glTF lays down for a sampler that names no mode.
    static Texture::Wrap wrapOf(int mode) {
        switch (mode) {
        case TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE:
            return Texture::Wrap::Clamp;
        case TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT:
            return Texture::Wrap::MirroredRepeat;
        default:
            return Texture::Wrap::Repeat;
        }
    }

    // Resolves a texture in three steps, each with its own map: the texture index, the picture it
    // names, and the pair of picture and sampler. Two textures with the same pair get the same
    // object. Null means "draw without a picture" and comes back for an absent reference as well
    // as for a broken one; user only names the owner in the warning.
    std::shared_ptr<Texture> texture(int index, const std::string& user) {
        if (index < 0) {
            return nullptr;
        }
        if (static_cast<size_t>(index) >= model.textures.size()) {
            warnOnce(user + ": texture " + std::to_string(index) +
                     " does not exist; drawn untextured");
            return nullptr;
        }
        auto it = textures.find(index);
        if (it != textures.end()) {
            return it->second;
        }
        // Entered as null first, so a failure below is remembered for this index.
        std::shared_ptr<Texture>& t = textures[index];
        const tinygltf::Texture& src = model.textures[static_cast<size_t>(index)];
        if (src.source < 0 || static_cast<size_t>(src.source) >= model.images.size()) {
            warn("texture " + std::to_string(index) + ": image " + std::to_string(src.source) +
                 " does not exist; drawn untextured");
            return t;
        }
        std::shared_ptr<Texture> picture = decodeImage(src.source);
        if (!picture) {
            return t;
        }
        // A texture is a picture with a sampler: one picture may be drawn two ways.
        int sampler = src.sampler;
        if (sampler >= 0 && static_cast<size_t>(sampler) >= model.samplers.size()) {
            warn("texture " + std::to_string(index) + ": sampler " + std::to_string(sampler) +
                 " does not exist; it repeats");
            // Textures without a sampler use -1 too, so this one shares their entry in the map
            // below.
            sampler = -1;
        }
        std::shared_ptr<Texture>& drawn = sampled[{src.source, sampler}];
        if (!drawn) {
            tinygltf::Sampler s; // repeats, filtered and mipmapped
            if (sampler >= 0) {
                s = model.samplers[static_cast<size_t>(sampler)];
            }
            Texture::Wrap wrapU = wrapOf(s.wrapS), wrapV = wrapOf(s.wrapT);
            bool linear = s.magFilter != TINYGLTF_TEXTURE_FILTER_NEAREST;
            // Only the two filters that name no mipmap mode turn mipmaps off. An unset filter
            // matches neither, so it leaves them on, just as an unset magFilter leaves linear
            // filtering on.
            bool mipmaps = s.minFilter != TINYGLTF_TEXTURE_FILTER_NEAREST &&
                           s.minFilter != TINYGLTF_TEXTURE_FILTER_LINEAR;
            // The picture is shared game-wide: one drawn another way is a copy of its own.
            bool asShared = wrapU == picture->wrap &&
                            wrapV == picture->wrapV.value_or(picture->wrap) &&
                            linear == picture->linearFilter && mipmaps == picture->mipmaps;
            // An empty wrapV on the shared picture means that it wraps the same way in both
            // directions, so it is compared through wrap.
            if (asShared) {
                drawn = picture;
            } else {
                // Changing the picture itself would change how other templates draw it, as the
                // cache hands the same object to them.
                drawn = std::make_shared<Texture>(*picture);
                drawn->wrap = wrapU;
                drawn->wrapV = wrapV;
                drawn->linearFilter = linear;
                drawn->mipmaps = mipmaps;
            }
        }
        t = drawn;
        return t;
    }

    // Text, a missing number, infinity and NaN all give the fallback, so one bad entry in an
    // extension does not spread into the uvs or colours.
    static double number(const tinygltf::Value& v, double fallback) {
        return v.IsNumber() && std::isfinite(v.GetNumberAsDouble()) ? v.GetNumberAsDouble()
                                                                    : fallback;
    }

    // A texture reference's KHR_texture_transform, in glTF's picture space.
    struct UvTransform {
        Vec2 offset{0, 0};
        float rotation = 0;
        Vec2 scale{1, 1};
        int texCoord = 0;
        // The UV set is left out on purpose of the comparison: choosing another set needs no scale
        // or offset, because mesh() reads the chosen set into the uvs.
        bool identity() const { return offset == Vec2(0) && rotation == 0 && scale == Vec2(1); }
    };
    // Without the extension the result is the identity with the reference's own UV set, so callers
    // need not ask whether it was there.
    static UvTransform uvTransform(const tinygltf::ExtensionMap& ext, int texCoord) {
        UvTransform t;
        t.texCoord = texCoord;
        auto it = ext.find("KHR_texture_transform");
        if (it == ext.end() || !it->second.IsObject()) {
            return t;
        }
        const tinygltf::Value& x = it->second;
        // Takes a two-number array; with another shape the whole pair falls back, and a single bad
        // number falls back alone.
        auto pair = [&](const char* key, Vec2 fallback) {
            if (!x.Has(key) || !x.Get(key).IsArray() || x.Get(key).ArrayLen() != 2) {
                return fallback;
            }
            return Vec2(static_cast<float>(number(x.Get(key).Get(0), fallback.x)),
                        static_cast<float>(number(x.Get(key).Get(1), fallback.y)));
        };
        t.offset = pair("offset", Vec2(0));
        t.scale = pair("scale", Vec2(1));
        if (x.Has("rotation")) {
            t.rotation = static_cast<float>(number(x.Get("rotation"), 0));
        }
        // The extension may name a UV set of its own, which then replaces the one from the texture
        // reference.
        if (x.Has("texCoord") && x.Get("texCoord").IsInt()) {
            t.texCoord = x.Get("texCoord").GetNumberAsInt();
        }
        return t;
    }

    // A transform without rotation is the slot's scale and offset. glTF's v runs down the
    // picture and ours up: v' = v s + o becomes V' = V s + (1 - s - o).
    static void setSlotTransform(Material& m, const std::string& slot, const UvTransform& t) {
        // With a scale of 0.5 and an offset of 0.25 the new V offset is 1 - 0.5 - 0.25 = 0.25. The
        // picture's bottom, V = 0, is then read at 0.25; in glTF's terms v = 1 goes to 0.75, which
        // is the same place.
        m.setTextureScale(slot, t.scale);
        m.setTextureOffset(slot, Vec2(t.offset.x, 1.0f - t.scale.y - t.offset.y));
    }

    // What a mesh has to know about its material beyond the Material itself. A slot holds only a
    // scale and an offset, so a rotation cannot be stored there and has to go into the vertices'
    // uvs.
    struct MaterialInfo {
        UvTransform baseUv; // the base colour's: a rotated one is baked into the uvs
        bool bakeBaseUv = false;
    };
    std::map<int, MaterialInfo> materialInfos;

    // Returns null for no material and for an index that does not exist; buildNode() replaces it
    // with a default one. The result is shared by the primitives that name the same index.
    std::shared_ptr<Material> material(int index, const std::string& user) {
        if (index < 0) {
            return nullptr;
        }
        if (static_cast<size_t>(index) >= model.materials.size()) {
            warnOnce(user + ": material " + std::to_string(index) +
                     " does not exist; drawn with the default material");
            return nullptr;
        }
        auto it = materials.find(index);
        if (it != materials.end()) {
            return it->second;
        }
        const tinygltf::Material& src = model.materials[static_cast<size_t>(index)];
        std::string label = "material " + (src.name.empty() ? std::to_string(index) : src.name);
        auto m = std::make_shared<Material>(src.name);
        // Written before the textures are loaded and kept even when they fail. mesh() looks it up
        // after calling this method, so the chosen UV set is known there in either case.
        MaterialInfo& info = materialInfos[index];
        const auto& f = src.pbrMetallicRoughness.baseColorFactor;
        if (f.size() == 4) {
            // glTF factors are linear; materials hold display colours.
            m->setMainColor(
                linearToSrgb(Color(static_cast<float>(f[0]), static_cast<float>(f[1]),
                                   static_cast<float>(f[2]), static_cast<float>(f[3]))));
        }
        const tinygltf::TextureInfo& base = src.pbrMetallicRoughness.baseColorTexture;
        info.baseUv = uvTransform(base.extensions, base.texCoord);
        if (auto t = texture(base.index, label)) {
            // The same picture and, below, the same transform go into both slots, so it does not
            // matter which of the two names is used to read the base picture.
            m->setTexture("_BaseMap", t);
            m->setTexture("_MainTex", t);
            // Scale and offset are baked together with the rotation, so the slots keep their own
            // transform unset here; setting it as well would apply both twice.
            if (info.baseUv.rotation != 0) {
                info.bakeBaseUv = true;
            } else if (!info.baseUv.identity()) {
                setSlotTransform(*m, "_BaseMap", info.baseUv);
                setSlotTransform(*m, "_MainTex", info.baseUv);
            }
        }
        // Emission: factor times picture, plus KHR_materials_emissive_strength.
        const auto& e = src.emissiveFactor;
        // The strength lifts the factor beyond 1: a factor of 0.5 with a strength of 4 gives 2.
        // Without the extension it stays 1 and changes nothing.
        float strength = 1;
        if (auto s = src.extensions.find("KHR_materials_emissive_strength");
            s != src.extensions.end() && s->second.IsObject() &&
            s->second.Has("emissiveStrength")) {
            strength = static_cast<float>(number(s->second.Get("emissiveStrength"), 1));
        }
        Color emission(0, 0, 0, 1);
        if (e.size() == 3) {
            emission =
                Color(static_cast<float>(e[0]) * strength, static_cast<float>(e[1]) * strength,
                      static_cast<float>(e[2]) * strength, 1);
        }
        // A black factor makes the product with any picture black, so the slots stay unset and the
        // emissive picture is not loaded for this material.
        if (emission.r > 0 || emission.g > 0 || emission.b > 0) {
            m->setColor("_EmissionColor", emission);
            const tinygltf::TextureInfo& et = src.emissiveTexture;
            if (auto t = texture(et.index, label)) {
                m->setTexture("_EmissionMap", t);
                UvTransform uv = uvTransform(et.extensions, et.texCoord);
                // A mesh carries one set of uvs, and the base colour's choice decides which.
                // Without a base colour texture there is nothing to differ from, hence the second
                // test.
                if (uv.texCoord != info.baseUv.texCoord && base.index >= 0) {
                    warn(label + ": the emissive picture uses another UV set than the base "
                                 "colour; it is drawn with the base colour's");
                }
                // The uvs already contain the base colour's transform and this picture is read
                // with the same uvs, so its own transform cannot be added; a warning is due when
                // the two differ.
                if (info.bakeBaseUv) {
                    if (uv.rotation != info.baseUv.rotation || uv.offset != info.baseUv.offset ||
                        uv.scale != info.baseUv.scale) {
                        warn(label + ": the emissive picture's texture transform differs from "
                                     "the rotated base colour's; the base colour's is used");
                    }
                } else if (uv.rotation != 0) {
                    warn(label + ": a rotated emissive texture transform is drawn unrotated");
                    // Scale and offset can still go to the slot; only the rotation has no place
                    // there.
                    setSlotTransform(*m, "_EmissionMap", uv);
                } else if (!uv.identity()) {
                    setSlotTransform(*m, "_EmissionMap", uv);
                }
            }
        }
        for (auto [used, what] :
             {std::pair{src.normalTexture.index >= 0, "normal map"},
              std::pair{src.occlusionTexture.index >= 0, "occlusion map"},
              std::pair{src.pbrMetallicRoughness.metallicRoughnessTexture.index >= 0,
                        "metal and roughness map"}}) {
            if (used) {
                warnOnce(std::string(what) + "s are not drawn (" + label + " has one)");
            }
        }
        // Other alpha modes leave blend as the Material was created.
        if (src.alphaMode == "BLEND") {
            m->blend = Material::Blend::Alpha;
        }
        if (src.extensions.count("KHR_materials_unlit")) {
            m->shader = Material::Shader::Unlit;
        }
        m->doubleSided = src.doubleSided;
        // Applied last, so that extras win over what the standard glTF fields and extensions set.
        // If a key throws, those handled before it stay applied and the material is still used.
        if (!src.extras_json_string.empty()) {
            try {
                applyMaterialExtras(*m, FieldValue::parseJson(src.extras_json_string));
            } catch (const std::exception& ex) {
                fail(label + ": " + ex.what());
            }
        }
        materials[index] = m;
        return m;
    }

    // Throws for any other length; material() catches it and reports it with the material's label.
    static Vec2 vec2(const FieldValue& v) {
        const auto& l = v.asList();
        if (l.size() != 2) {
            throw std::runtime_error("expected two numbers");
        }
        return Vec2(static_cast<float>(l[0].asNumber()), static_cast<float>(l[1].asNumber()));
    }

    void applyMaterialExtras(Material& m, const FieldValue& x) {
        if (!x.isMap()) {
            return;
        }
        if (const FieldValue* s = x.find("shader")) {
            const std::string& v = s->asString();
            // A word that is not known means Lit. Since the key is present, this also replaces the
            // Unlit that the extension may have set.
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
                // A colour without a fourth number gets alpha 1. Slots set before the failing one
                // keep their new colours.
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

    // Builds one Mesh from all usable primitives: each adds its vertices to shared arrays and
    // becomes a submesh with its own material. The caller must have checked the index. The entry
    // is stored only at the end, so a mesh that throws leaves nothing half-built behind, and nodes
    // that name the same mesh share the result.
    MeshEntry* mesh(int index) {
        auto it = meshes.find(index);
        if (it != meshes.end()) {
            return &it->second;
        }
        const tinygltf::Mesh& src = model.meshes[static_cast<size_t>(index)];
        std::string label = "mesh " + (src.name.empty() ? std::to_string(index) : src.name);
        auto out = std::make_shared<Mesh>();
        out->name = src.name;
        MeshEntry entry;
        // Each flag starts true and falls at the first kept primitive that lacks the attribute.
        // One primitive without it is enough to drop the attribute for the whole mesh after the
        // loop.
        bool anyNormals = true, anyTangents = true, anyColors = true, anyUvs = true;
        for (const tinygltf::Primitive& p : src.primitives) {
            if (p.mode != TINYGLTF_MODE_TRIANGLES) {
                warnOnce(label + ": only triangle lists are imported");
                continue;
            }
            if (!p.targets.empty()) {
                warnOnce(label + ": morph targets are not imported; drawn in its base shape");
            }
            auto pos = p.attributes.find("POSITION");
            if (pos == p.attributes.end()) {
                warnOnce(label + ": a primitive without positions is skipped");
                continue;
            }
            // Comes before the vertices because it fills materialInfos, which decides the UV set
            // and whether the uvs are rotated.
            std::shared_ptr<Material> mat = material(p.material, label);
            const MaterialInfo* info = nullptr;
            if (auto mi = materialInfos.find(p.material); mi != materialInfos.end()) {
                info = &mi->second;
            }
            int comps = 0;
            std::vector<float> v = readFloats(pos->second, comps);
            if (comps != 3) {
                throw std::runtime_error(label + ": positions are not three numbers");
            }
            // Indices in the file count from the primitive's own first vertex. If 24 vertices are
            // there already, the next primitive's index 0 becomes 24. The test below keeps these
            // sums within 32 bits.
            uint32_t baseVertex = static_cast<uint32_t>(out->positions.size());
            size_t n = v.size() / 3;
            if (n > UINT32_MAX - baseVertex) {
                throw std::runtime_error(label + ": too many vertices");
            }
            for (size_t i = 0; i < n; ++i) {
                out->positions.push_back(mirror(Vec3(v[i * 3], v[i * 3 + 1], v[i * 3 + 2])));
            }
            // Missing, or of the wrong shape or length: the attribute is left out.
            auto attr = [&](const std::string& key, int lo, int hi) -> std::vector<float> {
                auto a = p.attributes.find(key);
                if (a == p.attributes.end()) {
                    return {};
                }
                int c = 0;
                std::vector<float> d = readFloats(a->second, c);
                // The component count is bounded first, so the loop below cannot write past an
                // element of e. The vertex count has to equal n, as the arrays are read side by
                // side with the positions.
                if (c < lo || c > hi || d.size() / c != n) {
                    warnOnce(label + ": " + key + " does not match the positions; ignored");
                    return {};
                }
                std::vector<float> e(n * hi, 1.0f); // colours as RGB: alpha 1
                for (size_t i = 0; i < n; ++i) {
                    for (int k = 0; k < c; ++k) {
                        e[i * hi + k] = d[i * c + k];
                    }
                }
                return e;
            };
            std::vector<float> nrm = attr("NORMAL", 3, 3);
            std::vector<float> tan = attr("TANGENT", 4, 4);
            // The UV set the base colour picture names is the mesh's.
            int uvSet = info ? info->baseUv.texCoord : 0;
            // Falls back to set 0 when the named one is not on this primitive. If set 0 is missing
            // as well, attr() returns an empty list and the mesh has no uvs.
            if (uvSet < 0 ||
                p.attributes.find("TEXCOORD_" + std::to_string(uvSet)) == p.attributes.end()) {
                if (uvSet != 0) {
                    warnOnce(label + ": UV set " + std::to_string(uvSet) +
                             " is missing; the first is used");
                }
                uvSet = 0;
            }
            std::vector<float> uv = attr("TEXCOORD_" + std::to_string(uvSet), 2, 2);
            if (!uv.empty() && info && info->bakeBaseUv) {
                // T * R * S in glTF's picture space, the rotation counter-clockwise.
                const UvTransform& t = info->baseUv;
                // Worked in glTF's space, before V is flipped below. With a quarter turn, scale 1
                // and no offset, (1, 0) becomes (0, -1): c is 0 and s is 1, so u = 0 and v = -1.
                // Flipping V first would turn the picture the other way.
                float c = std::cos(t.rotation), s = std::sin(t.rotation);
                for (size_t i = 0; i < n; ++i) {
                    float x = uv[i * 2] * t.scale.x, y = uv[i * 2 + 1] * t.scale.y;
                    uv[i * 2] = c * x + s * y + t.offset.x;
                    uv[i * 2 + 1] = -s * x + c * y + t.offset.y;
                }
            }
            std::vector<float> col = attr("COLOR_0", 3, 4);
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
                    // x is mirrored like a normal's. w is negated too, because a mirror reverses
                    // the sign of the cross product of normal and tangent that w multiplies.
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
                idx = readIndices(p.indices);
            } else {
                // Without indices the vertices are taken in their order, three to a triangle.
                for (uint32_t i = 0; i < n; ++i) {
                    idx.push_back(i);
                }
            }
            // Counted in indices, not in triangles: after 12 triangles the next submesh starts at
            // 36.
            uint32_t first = static_cast<uint32_t>(out->triangles.size());
            // One or two indices left over at the end form no triangle and are dropped.
            for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                // Compared with this primitive's own count, not with the whole mesh, so an index
                // cannot reach into the vertices of another primitive.
                if (idx[i] >= n || idx[i + 1] >= n || idx[i + 2] >= n) {
                    throw std::runtime_error(label + ": index out of range");
                }
                // Mirroring flips the winding back to clockwise fronts: reverse each triangle.
                out->triangles.push_back(baseVertex + idx[i]);
                // The corners 0, 1, 2 are stored as 0, 2, 1.
                out->triangles.push_back(baseVertex + idx[i + 2]);
                out->triangles.push_back(baseVertex + idx[i + 1]);
            }
            out->submeshes.push_back({first, static_cast<uint32_t>(out->triangles.size()) - first});
            // Added together with the submesh, and skipped primitives add neither, so material i
            // belongs to submesh i. It may be null.
            entry.materials.push_back(mat);
        }
        size_t nv = out->positions.size();
        // An attribute array must be empty or exactly as long as the positions, since both are
        // read with the same vertex number. If a primitive of 100 vertices has normals and one of
        // 50 has none, 100 normals face 150 positions; they are dropped here and computed anew for
        // all below.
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
        // A single submesh covers the whole triangle list, so it is stored as none; the one
        // material stays in the entry.
        if (out->submeshes.size() == 1) {
            out->submeshes.clear();
        }
        out->recalculateBounds();
        entry.mesh = out;
        return &(meshes[index] = std::move(entry));
    }

    // Keeps NaN and infinity from a file out of transforms and cameras, where they would spread to
    // whatever is computed from them.
    static float fin(double v, float fallback) {
        return std::isfinite(v) ? static_cast<float>(v) : fallback;
    }

    // Takes either the matrix or the separate parts; with a matrix of 16 numbers the parts are not
    // looked at. Parts that are absent or of the wrong length leave the object's own value.
    void setTransform(Object& o, const tinygltf::Node& n) {
        Transform& t = o.transform();
        if (n.matrix.size() == 16) {
            Mat4 m;
            for (int c = 0; c < 4; ++c) {
                for (int r = 0; r < 4; ++r) {
                    // glTF stores matrices by columns, as GLM does, so element c * 4 + r is column
                    // c, row r. A bad number takes the identity's value for that place.
                    m[c][r] = fin(n.matrix[static_cast<size_t>(c * 4 + r)], c == r ? 1.0f : 0.0f);
                }
            }
            // Mirror X on both sides: S M S with S = diag(-1, 1, 1).
            Mat4 s(1);
            s[0][0] = -1;
            // The mirror negates the first row and then the first column. A translation of (2, 0,
            // 0) becomes (-2, 0, 0), while the X scale in the corner is negated twice and stays,
            // as in the branch with separate parts.
            m = s * m * s;
            Vec3 scale(1), translation(0), skew;
            Vec4 persp;
            Quat rot = identityQuat();
            // Skew and perspective are computed but dropped, as a Transform has no place for them.
            // If the split fails, the object keeps the transform it was created with.
            if (!glm::decompose(m, scale, rot, translation, skew, persp)) {
                warn("node " + o.name() + ": its matrix cannot be split into a transform");
                return;
            }
            t.setLocalPosition(translation);
            t.setLocalRotation(glm::normalize(rot));
            t.setLocalScale(scale);
            return;
        }
        if (n.translation.size() == 3) {
            t.setLocalPosition(mirror(Vec3(fin(n.translation[0], 0), fin(n.translation[1], 0),
                                           fin(n.translation[2], 0))));
        }
        if (n.rotation.size() == 4) {
            Quat q = mirror(fin(n.rotation[0], 0), fin(n.rotation[1], 0), fin(n.rotation[2], 0),
                            fin(n.rotation[3], 1));
            // Files may hold rotations that are not quite of unit length. One close to zero cannot
            // be scaled to unit length without dividing by almost nothing, so it counts as no
            // turn.
            float len = glm::length(q);
            t.setLocalRotation(len > 1e-6f && std::isfinite(len) ? q / len : identityQuat());
        }
        if (n.scale.size() == 3) {
            // Scale is not mirrored: it runs along the node's own axes, and the flip on both sides
            // cancels out.
            t.setLocalScale(Vec3(fin(n.scale[0], 1), fin(n.scale[1], 1), fin(n.scale[2], 1)));
        }
    }

    // Applies the node's layer, active state and components from its extras. buildNode() calls it
    // after the mesh, camera and children are made, so fields go to components that exist already.
    // Bad JSON throws to buildNode(), which reports it and keeps the node; a single bad component
    // or field is reported here and skipped.
    void applyNodeExtras(Object& o, Object& root, const std::string& json) {
        FieldValue x = FieldValue::parseJson(json);
        if (!x.isMap()) {
            return;
        }
        if (const FieldValue* layer = x.find("layer")) {
            int l = -1;
            if (layer->isNumber()) {
                double v = layer->asNumber();
                // Layers run from 0 to 31. A fraction is cut off, so 3.7 is layer 3; a number
                // outside becomes -1 and is reported below, leaving the object's layer as it was.
                l = v >= 0 && v <= 31 ? static_cast<int>(v) : -1;
            } else {
                l = rt.layerOf(layer->asString());
            }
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
        // Gives the field setters what a value may refer to: the resources for files, the
        // template's root for other objects, and the list for work that has to wait until the tree
        // is complete.
        FieldContext fctx;
        fctx.resources = &rt.resources();
        fctx.root = &root;
        fctx.deferred = &deferred;
        for (const FieldValue& c : comps->asList()) {
            const FieldValue* type = c.isMap() ? c.find("type") : nullptr;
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
                // Ownership passes to the object. A null result is taken to mean that it does not
                // accept a second component of this type, and the fields are skipped with it.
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
                // Caught for each field, so one wrong value does not keep the others from being
                // set.
                try {
                    Registry::instance().setField(*target, field, value, fctx);
                } catch (const std::exception& e) {
                    fail("node " + o.name() + ": " + typeName + "." + field + ": " + e.what());
                }
            }
        }
    }

    // Fills an object that the caller has already created and placed in the tree, then does the
    // same for its children, depth first. path holds the child numbers from the template's root
    // down to this object and must match its real place, because the animations find their nodes
    // by it.
    void buildNode(int index, Object& o, Object& root, const std::vector<size_t>& path) {
        // The JSON depth check does not cover this: nodes are a flat list that refer to each other
        // by index, so a shallow file can describe a very long chain. 256 levels below the root
        // pass; the next one throws.
        if (path.size() > 256) {
            throw std::runtime_error("node tree too deep");
        }
        const tinygltf::Node& n = model.nodes[static_cast<size_t>(index)];
        std::string label = "node " + (n.name.empty() ? std::to_string(index) : n.name);
        // Recorded before the children are visited; the check for two parents below depends on it.
        nodeIndexPaths[index] = path;
        setTransform(o, n);
        if (n.skin >= 0) {
            warnOnce("skins are not imported: " + label +
                     " is drawn in its bind pose and its joints move alone");
        }
        if (n.mesh >= 0) {
            if (static_cast<size_t>(n.mesh) >= model.meshes.size()) {
                warn(label + ": mesh " + std::to_string(n.mesh) + " does not exist; ignored");
            } else {
                MeshEntry* e = mesh(n.mesh);
                o.add<MeshHolder>()->mesh = e->mesh;
                auto* r = o.add<MeshRenderer>();
                r->materials = e->materials;
                // The renderer has its own copy of the list, so filling a gap here leaves the
                // shared mesh entry untouched, and every gap gets a Material of its own.
                for (auto& m : r->materials) {
                    if (!m) {
                        m = std::make_shared<Material>("Default");
                    }
                }
            }
        }
        if (n.camera >= 0 && static_cast<size_t>(n.camera) >= model.cameras.size()) {
            warn(label + ": camera " + std::to_string(n.camera) + " does not exist; ignored");
        } else if (n.camera >= 0) {
            const tinygltf::Camera& c = model.cameras[static_cast<size_t>(n.camera)];
            auto* cam = o.add<Camera>();
            if (c.type == "perspective") {
                // glTF gives the angle in radians and the camera takes degrees: 0.7854 becomes 45.
                // A value that is not finite counts as 1 radian, about 57.3 degrees.
                cam->fieldOfView = fin(c.perspective.yfov, 1) * kRad2Deg;
                cam->nearClip = fin(c.perspective.znear, cam->nearClip);
                // glTF leaves zfar out for a view without an end. The camera then keeps the far
                // distance it was created with.
                if (c.perspective.zfar > 0) {
                    cam->farClip = fin(c.perspective.zfar, cam->farClip);
                }
            } else {
                cam->orthographic = true;
                cam->orthographicSize = fin(c.orthographic.ymag, cam->orthographicSize);
                cam->nearClip = fin(c.orthographic.znear, cam->nearClip);
                cam->farClip = fin(c.orthographic.zfar, cam->farClip);
            }
        }
        for (int child : n.children) {
            if (child < 0 || static_cast<size_t>(child) >= model.nodes.size()) {
                throw std::runtime_error(label + ": child node " + std::to_string(child) +
                                         " does not exist");
            }
            // Catches loops as well: a node that lists itself or one of its ancestors finds that
            // index recorded already. Without this the recursion would run on to the depth limit.
            if (nodeIndexPaths.count(child)) {
                throw std::runtime_error("node " + std::to_string(child) + " has two parents");
            }
            const std::string& childName = model.nodes[static_cast<size_t>(child)].name;
            Object* co = o.adoptChild(rt.createTemplateObject(childName));
            std::vector<size_t> childPath = path;
            // Relies on adoptChild() putting the new object last among the children, so its number
            // is the count less one.
            childPath.push_back(o.childCount() - 1);
            buildNode(child, *co, root, childPath);
        }
        if (!n.extras_json_string.empty()) {
            // An error in the extras is reported and the node stays, together with its mesh and
            // its children.
            try {
                applyNodeExtras(o, root, n.extras_json_string);
            } catch (const std::exception& e) {
                fail(label + ": " + e.what());
            }
        }
    }

    // Walks up from the object and puts each child number in front, so the result reads from the
    // root down. The second child of the root's first child gives {0, 1}; the root itself gives an
    // empty path.
    static std::vector<size_t> indexPathOf(const Object& root, const Object& o) {
        std::vector<size_t> path;
        for (const Object* at = &o; at && at != &root; at = at->parent()) {
            const Object* up = at->parent();
            if (!up) {
                break;
            }
            for (size_t i = 0; i < up->childCount(); ++i) {
                if (up->child(i) == at) {
                    path.insert(path.begin(), i);
                    break;
                }
            }
        }
        return path;
    }

    // Makes one clip for each animation in the file and hangs it on the Animation component of its
    // owner. Must run after the nodes are built, since channels are matched through nodeIndexPaths
    // and the owner is looked up by name in the finished tree.
    void buildAnimations(Object& root) {
        for (size_t ai = 0; ai < model.animations.size(); ++ai) {
            const tinygltf::Animation& a = model.animations[ai];
            std::string label = "animation " + (a.name.empty() ? std::to_string(ai) : a.name);
            // The clip plays on the node its extras name ("node"), else on the root;
            // curves reach the nodes below it by child index.
            Object* owner = &root;
            FieldValue x;
            if (!a.extras_json_string.empty()) {
                try {
                    x = FieldValue::parseJson(a.extras_json_string);
                } catch (const std::exception& e) {
                    fail(label + ": " + e.what());
                }
            }
            // An owner named like the root needs no search, as the root is the starting value. If
            // the extras could not be parsed, x is not a map and the clip plays on the root too.
            if (const FieldValue* n = x.isMap() ? x.find("node") : nullptr;
                n && n->isString() && n->asString() != root.name()) {
                Object* target = root.findInDescendants(n->asString());
                if (!target) {
                    warn(label + ": node " + n->asString() + " not found; played on the root");
                } else {
                    owner = target;
                }
            }
            std::vector<size_t> ownerPath = indexPathOf(root, *owner);
            Animation* anim = owner->get<Animation>();
            // The component may be there already, from the node's extras or from an earlier clip
            // with the same owner; its clips are then added to.
            if (!anim) {
                anim = owner->add<Animation>();
            }
            auto clip = std::make_shared<AnimationClip>();
            // A clip without a name is called after the number of clips its owner has so far: the
            // first is "Take 0".
            clip->name = a.name.empty() ? "Take " + std::to_string(anim->clips.size()) : a.name;
            if (const FieldValue* w = x.isMap() ? x.find("wrapMode") : nullptr;
                w && w->isString()) {
                const std::string& v = w->asString();
                clip->wrapMode = v == "Loop"           ? WrapMode::Loop
                                 : v == "PingPong"     ? WrapMode::PingPong
                                 : v == "ClampForever" ? WrapMode::ClampForever
                                                       : WrapMode::Once;
            }
            // Keyed by node, so that the separate channels for a node's position, rotation and
            // scale end up in one curve.
            std::map<int, AnimationCurve> curves;
            for (const tinygltf::AnimationChannel& ch : a.channels) {
                auto path = nodeIndexPaths.find(ch.target_node);
                if (path == nodeIndexPaths.end()) {
                    warnOnce(label + ": a channel targets node " + std::to_string(ch.target_node) +
                             ", which is not in the scene; ignored");
                    continue;
                }
                if (ch.sampler < 0 || static_cast<size_t>(ch.sampler) >= a.samplers.size()) {
                    warnOnce(label + ": a channel names sampler " + std::to_string(ch.sampler) +
                             ", which does not exist; ignored");
                    continue;
                }
                if (ch.target_path == "weights") {
                    warnOnce(label + ": morph target weights are not imported");
                    continue;
                }
                const std::vector<size_t>& nodePath = path->second;
                // The owner's path must be the beginning of the node's path. For an owner at {0,
                // 2}, a node at {0, 2, 1} is below it and one at {0, 3} is not. The length is
                // tested first so that std::equal does not read past the shorter path.
                if (nodePath.size() < ownerPath.size() ||
                    !std::equal(ownerPath.begin(), ownerPath.end(), nodePath.begin())) {
                    continue; // outside the clip's node
                }
                const tinygltf::AnimationSampler& s = a.samplers[static_cast<size_t>(ch.sampler)];
                int tc = 0, vc = 0;
                // Read and charged to the budget for each channel, even when several channels
                // share one accessor of key times.
                std::vector<float> times = readFloats(s.input, tc);
                std::vector<float> vals = readFloats(s.output, vc);
                // Cubic splines carry in/out tangents around each value: keep the values.
                bool cubic = s.interpolation == "CUBICSPLINE";
                size_t keys = times.size();
                // Ten cubic keys need thirty values. More values than needed are accepted and the
                // rest is ignored; fewer would make value() below read past the end.
                size_t need = cubic ? keys * 3 : keys;
                if (tc != 1 || vals.size() / static_cast<size_t>(vc) < need) {
                    warnOnce(label + ": a channel has fewer values than key times; ignored");
                    continue;
                }
                AnimationCurve& c = curves[ch.target_node];
                c.byIndex = true;
                // The path is stored from the owner down: {0, 2, 1} below an owner at {0, 2}
                // leaves {1}. An empty path is the owner itself.
                c.indexPath.assign(nodePath.begin() + static_cast<std::ptrdiff_t>(ownerPath.size()),
                                   nodePath.end());
                c.step = s.interpolation == "STEP";
                auto value = [&](size_t k, int comp) {
                    // In a cubic channel each key has an in-tangent, a value and an out-tangent in
                    // this order, so the value of key 1 is element 4.
                    size_t i = cubic ? (k * 3 + 1) : k;
                    return vals[i * static_cast<size_t>(vc) + static_cast<size_t>(comp)];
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
                        // Animated positions and rotations need the same mirror as the nodes' own,
                        // or a node would jump to the other side when its clip starts.
                        Quat q = mirror(value(k, 0), value(k, 1), value(k, 2), value(k, 3));
                        float len = glm::length(q);
                        c.rotations.push_back(len > 1e-6f && std::isfinite(len) ? q / len
                                                                                : identityQuat());
                    }
                } else if (ch.target_path == "scale" && vc == 3) {
                    c.scaleTimes = times;
                    for (size_t k = 0; k < keys; ++k) {
                        // Taken as it stands, like a node's scale in setTransform().
                        c.scales.push_back(Vec3(value(k, 0), value(k, 1), value(k, 2)));
                    }
                } else {
                    warnOnce(label + ": a channel animates " + ch.target_path +
                             " with values of the wrong shape; ignored");
                }
            }
            for (auto& [node, c] : curves) {
                clip->curves.push_back(std::move(c));
            }
            // Comes after the curves are in, since the length depends on them.
            clip->recalculateLength();
            anim->clips.push_back(clip);
        }
    }
};

// An exporter's axis fix: a rotation or a scale on the root node.
bool carriesAxisFix(const Transform& t) {
    const float eps = 1e-5f;
    Quat q = t.localRotation();
    // w is the cosine of half the angle, and a quaternion and its negative are the same turn,
    // hence the inner abs. The tolerance of 0.00001 lets turns of up to about half a degree count
    // as none.
    bool turned = std::abs(std::abs(q.w) - 1.0f) > eps;
    Vec3 s = t.localScale();
    bool scaled = glm::any(glm::greaterThan(glm::abs(s - Vec3(1)), Vec3(eps)));
    return turned || scaled;
}

} // namespace

std::shared_ptr<Template> loadGltfTemplateFromMemory(Runtime& runtime, const uint8_t* data,
                                                     size_t size, bool binary,
                                                     const std::string& baseDir,
                                                     const std::string& name) {
    ReadContext ctx;
    // The file, and the library's copy of its buffers.
    ctx.take(static_cast<uint64_t>(size) * 2, "the file");
    std::error_code ec;
    if (!baseDir.empty()) {
        ctx.baseDir = fs::weakly_canonical(fs::absolute(baseDir, ec), ec);
        // The model's own folder is allowed along with the asset roots below, so a model may use
        // pictures from another asset folder. With an empty baseDir no external file is read at
        // all, whatever the roots are.
        ctx.allowed.push_back(ctx.baseDir);
    }
    for (const std::string& root : runtime.resources().roots()) {
        fs::path p = fs::weakly_canonical(fs::absolute(root, ec), ec);
        // A root that cannot be resolved is left out, because a path that is not canonical is no
        // use for the comparison in resolve().
        if (!ec) {
            ctx.allowed.push_back(p);
        }
    }
    // The library parses JSON recursively: refuse deep nesting before it starts.
    std::string_view json = jsonOf(data, size, binary);
    // The count stops one level past the limit, so a hugely nested file is turned down early.
    if (jsonDepth(json, kGltfMaxJsonDepth) > kGltfMaxJsonDepth) {
        throw std::runtime_error("JSON nested deeper than " + std::to_string(kGltfMaxJsonDepth) +
                                 " levels");
    }

    tinygltf::Model model;
    ctx.model = &model;
    ctx.resources = &runtime.resources();
    tinygltf::TinyGLTF loader;
    // Without this, extras_json_string stays empty and the engine's own settings for nodes,
    // materials and animations would be lost without a message.
    loader.SetStoreOriginalJSONForExtrasAndExtensions(true);
    // The context is passed as the user pointer of the callbacks and must stay alive through the
    // load. The base folder given to the library below is empty, because resolve() puts its own in
    // front of each URI.
    loader.SetFsCallbacks({&fileExists, &expandPath, &readFile, &writeFile, &ctx});
    loader.SetImageLoader(&keepEncoded, &ctx);
    std::string err, warn;
    auto length = static_cast<unsigned int>(size);
    bool ok = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, data, length, "")
                     : loader.LoadASCIIFromString(&model, &err, &warn,
                                                  reinterpret_cast<const char*>(data), length, "");
    // A file that needs what the game cannot read says so, whatever else failed.
    for (const std::string& ext : model.extensionsRequired) {
        if (!kReadExtensions.count(ext)) {
            throw std::runtime_error("the file requires the extension " + ext +
                                     ", which the game does not read");
        }
    }
    if (!ok) {
        std::string why;
        // The library only knows that a file could not be had; the reasons noted by the callbacks
        // say why.
        for (const std::string& r : ctx.refused) {
            why += "; " + r;
        }
        while (!err.empty() && (err.back() == '\n' || err.back() == '\r')) {
            err.pop_back();
        }
        throw std::runtime_error(err + why);
    }
    // "props/crate" gives "crate". Without a slash, find_last_of() returns npos, adding 1 wraps to
    // 0, and the whole name is kept.
    std::string rootName = name.substr(name.find_last_of('/') + 1);
    Builder b{runtime, model, ctx, name};
    // Also after a load that succeeded: a refused picture does not stop it, and this tells why the
    // model is drawn without one.
    for (const std::string& r : ctx.refused) {
        b.warn(r);
    }
    if (!warn.empty()) {
        while (warn.back() == '\n') {
            warn.pop_back();
        }
        b.warn(warn);
    }
    for (const std::string& ext : model.extensionsUsed) {
        if (!kReadExtensions.count(ext)) {
            b.warn("extension " + ext + " is not read; what it adds is ignored");
        }
    }
    if (!model.skins.empty()) {
        b.warnOnce("skins are not imported: skinned meshes are drawn in their bind pose");
    }

    auto t = std::make_shared<Template>();
    t->name = name;
    std::vector<int> roots;
    // The first scene stands in when the file names no default.
    int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : 0;
    if (model.defaultScene >= 0 && static_cast<size_t>(model.defaultScene) >= model.scenes.size()) {
        b.warn("default scene " + std::to_string(model.defaultScene) +
               " does not exist; the first scene is used");
        sceneIndex = 0;
    }
    if (static_cast<size_t>(sceneIndex) < model.scenes.size()) {
        roots = model.scenes[static_cast<size_t>(sceneIndex)].nodes;
    } else if (!model.nodes.empty()) {
        // No scene at all: every node without a parent is a root.
        std::vector<bool> hasParent(model.nodes.size(), false);
        for (const tinygltf::Node& n : model.nodes) {
            for (int c : n.children) {
                if (c >= 0 && static_cast<size_t>(c) < model.nodes.size()) {
                    hasParent[static_cast<size_t>(c)] = true;
                }
            }
        }
        for (size_t i = 0; i < model.nodes.size(); ++i) {
            if (!hasParent[i]) {
                roots.push_back(static_cast<int>(i));
            }
        }
        b.warn("the file has no scene; its " + std::to_string(roots.size()) +
               " top nodes are used");
    }
    for (size_t i = 0; i < roots.size(); ++i) {
        if (roots[i] < 0 || static_cast<size_t>(roots[i]) >= model.nodes.size()) {
            throw std::runtime_error("scene node " + std::to_string(roots[i]) + " does not exist");
        }
        // A repeated root would be built twice, and its entry in nodeIndexPaths could name only
        // one of the two objects.
        if (std::count(roots.begin(), roots.end(), roots[i]) > 1) {
            throw std::runtime_error("node " + std::to_string(roots[i]) + " is in the scene twice");
        }
    }
    if (roots.empty()) {
        b.warn("the scene is empty");
    }
    t->root = runtime.createTemplateObject(rootName);
    if (roots.size() == 1) {
        const tinygltf::Node& node = model.nodes[static_cast<size_t>(roots[0])];
        // A throwaway object that takes the node's transform, so that a matrix and separate parts
        // can be judged in the same way before the tree's shape is decided.
        auto probe = runtime.createTemplateObject(node.name);
        b.setTransform(*probe, node);
        // A root with components of its own (an emitter pointing its particles) keeps its turn.
        bool ownComponents = false;
        if (!node.extras_json_string.empty()) {
            try {
                FieldValue x = FieldValue::parseJson(node.extras_json_string);
                const FieldValue* c = x.isMap() ? x.find("components") : nullptr;
                ownComponents = c && c->isList() && !c->asList().empty();
            } catch (const std::exception&) {
                // reported when the node is built
            }
        }
        if (!ownComponents && carriesAxisFix(probe->transform())) {
            // The node becomes the root's only child: the root keeps its place, the child
            // its turn and scale, so spawning turns the model instead of undoing the fix.
            std::string childName = node.name.empty() ? rootName + "_Model" : node.name;
            Object* inner = t->root->adoptChild(runtime.createTemplateObject(childName));
            // The path is {0} because inner is the first child of a fresh root. Animation channels
            // for this node then reach it one level below the root.
            b.buildNode(roots[0], *inner, *t->root, {0});
            // The position moves up and the child is set to zero, so the two together still give
            // the node's original place. A node at (0, 1, 0) with a quarter turn gives a root at
            // (0, 1, 0) and a turned child at its origin.
            t->root->transform().setLocalPosition(inner->transform().localPosition());
            inner->transform().setLocalPosition(Vec3(0));
            log::info("template " + name + ": the root node's rotation and scale are kept on " +
                      childName + " under a plain root");
        } else {
            // One plain root node: it is the template's root.
            b.buildNode(roots[0], *t->root, *t->root, {});
            t->root->setName(rootName);
        }
    } else {
        for (int r : roots) {
            const std::string& childName = model.nodes[static_cast<size_t>(r)].name;
            Object* co = t->root->adoptChild(runtime.createTemplateObject(childName));
            // With several top nodes the root is a plain holder without a transform from the file,
            // and each node's path starts with its place among the root's children.
            b.buildNode(r, *co, *t->root, {t->root->childCount() - 1});
        }
    }
    b.buildAnimations(*t->root);
    // Run last, when references can be looked up in the finished tree, and while b and the context
    // that the functions may use are still alive.
    for (auto& fn : b.deferred) {
        fn();
    }
    return t;
}

std::shared_ptr<Template> loadGltfTemplate(Runtime& runtime, const std::string& file,
                                           const std::string& name) {
    std::error_code ec;
    uintmax_t size = fs::file_size(file, ec);
    if (ec) {
        throw std::runtime_error("cannot read " + file + ": " + ec.message());
    }
    // Half the budget, because loadGltfTemplateFromMemory() charges a file at twice its size.
    // Testing it here avoids reading a file that would be refused there.
    if (size > kGltfMemoryBudget / 2) {
        throw std::runtime_error("cannot read " + file + ": " + megabytes(size) +
                                 " is more than one model may use");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        throw std::runtime_error("cannot read " + file);
    }
    // Decided by the ending alone and in lower case; any other name is read as JSON text.
    bool binary = file.size() >= 4 && file.compare(file.size() - 4, 4, ".glb") == 0;
    std::string dir = fs::path(file).parent_path().string();
    try {
        // A bare file name has an empty folder, which would forbid external files altogether; "."
        // stands for the same folder and keeps them readable.
        return loadGltfTemplateFromMemory(runtime, bytes.data(), bytes.size(), binary,
                                          dir.empty() ? "." : dir, name);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot read " + file + ": " + e.what());
    }
}

void registerGltfLoaders(Runtime& runtime) {
    // The loader keeps this pointer, so the runtime has to outlive its use. It is captured by
    // value, as the reference parameter ends with this call.
    Runtime* rt = &runtime;
    runtime.resources().registerLoader<Template>(
        {".glb", ".gltf"}, [rt](const std::string& file, const std::string& name) {
            try {
                return loadGltfTemplate(*rt, file, name);
            } catch (const std::exception& e) {
                log::error("template " + name + ": " + e.what());
                // A model that cannot be read gives a null template and an error in the log
                // instead of an exception, so callers of the loader have to test the result.
                return std::shared_ptr<Template>();
            }
        });
}

} // namespace engine
