/*
 * Turns field data into vectors, colours, rotations and object handles, and uses the class table
 * to create components, set their fields, re-point their references and call their operations.
 * Work on an existing component starts at the class its typeName() gives and follows base names
 * upward, ending at an empty base or one that is not registered. Object references are either
 * resolved at once or queued in the context's deferred list, which has to be run once the tree is
 * complete.
 */
#include "engine/core/Registry.h"

namespace engine {

Registry& Registry::instance() {
    static Registry r;
    return r;
}

Object* FieldContext::resolvePath(const std::string& path) const {
    // This test comes first, so without a root even a global "/" path gives null.
    if (!root) {
        return nullptr;
    }
    if (path.empty() || path == ".") {
        return root;
    }
    // A leading "/" means a global find by name in the scene.
    if (path[0] == '/') {
        return Object::find(path.substr(1));
    }
    return root->findPath(path);
}

namespace {
float num(const FieldValue::List& l, size_t i) {
    // Missing numbers read as 0, so a Vec3 from [1, 2] becomes (1, 2, 0); surplus numbers are
    // ignored.
    return i < l.size() ? static_cast<float>(l[i].asNumber()) : 0.0f;
}
} // namespace

void readField(const FieldValue& v, Vec2& out, FieldContext&) {
    const auto& l = v.asList();
    out = Vec2(num(l, 0), num(l, 1));
}

void readField(const FieldValue& v, Vec3& out, FieldContext&) {
    const auto& l = v.asList();
    out = Vec3(num(l, 0), num(l, 1), num(l, 2));
}

void readField(const FieldValue& v, Vec4& out, FieldContext&) {
    const auto& l = v.asList();
    out = Vec4(num(l, 0), num(l, 1), num(l, 2), num(l, 3));
}

void readField(const FieldValue& v, Quat& out, FieldContext&) {
    const auto& l = v.asList();
    if (l.size() == 4) {
        // The data holds w last but the Quat constructor takes it first, hence index 3 in front.
        out = glm::normalize(Quat(num(l, 3), num(l, 0), num(l, 1), num(l, 2)));
    } else {
        out = euler(num(l, 0), num(l, 1), num(l, 2));
    }
}

void readField(const FieldValue& v, Color& out, FieldContext&) {
    const auto& l = v.asList();
    // A missing alpha means opaque, unlike the other parts, which fall back to 0.
    out = Color(num(l, 0), num(l, 1), num(l, 2), l.size() > 3 ? num(l, 3) : 1.0f);
}

void readField(const FieldValue& v, Handle<Object>& out, FieldContext& ctx) {
    if (v.isNull()) {
        out.reset();
        return;
    }
    std::string path = v.asString();
    Handle<Object>* target = &out;
    if (ctx.deferred) {
        FieldContext copy = ctx;
        // The closure writes through the address of out, so that handle must stay in place until
        // the list has run. It holds its own copy of the context because ctx may be gone by then.
        ctx.deferred->push_back(
            [target, path, copy]() { *target = Handle<Object>(copy.resolvePath(path)); });
    } else {
        out = Handle<Object>(ctx.resolvePath(path));
    }
}

const Registry::ClassInfo* Registry::find(const std::string& name) const {
    auto it = pClasses.find(name);
    return it == pClasses.end() ? nullptr : &it->second;
}

std::unique_ptr<Component> Registry::create(const std::string& name) const {
    const ClassInfo* info = find(name);
    // A class can be registered without a create function: add() leaves it empty for abstract
    // types and those without a default constructor.
    if (!info || !info->create) {
        return nullptr;
    }
    return info->create();
}

void Registry::setField(Component& c, const std::string& field, const FieldValue& value,
                        FieldContext& ctx) const {
    // The derived class is asked first, so its field hides one of the same name in a base.
    for (const ClassInfo* info = find(c.typeName()); info; info = find(info->base)) {
        auto it = info->fields.find(field);
        if (it != info->fields.end()) {
            it->second(c, value, ctx);
            return;
        }
        if (info->base.empty()) {
            break;
        }
    }
    throw std::runtime_error(std::string(c.typeName()) + " has no field " + field);
}

void Registry::remap(Component& c, const ReferenceMap& map) const {
    for (const ClassInfo* info = find(c.typeName()); info; info = find(info->base)) {
        // There is no early return here as in setField, since each class in the chain holds
        // remappers for its own fields only.
        for (const auto& r : info->remappers) {
            r(c, map);
        }
        if (info->base.empty()) {
            break;
        }
    }
}

bool Registry::invoke(Component& c, const std::string& operation, const std::any& argument) const {
    for (const ClassInfo* info = find(c.typeName()); info; info = find(info->base)) {
        auto it = info->operations.find(operation);
        if (it != info->operations.end()) {
            // The operation's result is dropped, and an argument of the wrong type throws instead
            // of returning false.
            it->second(c, argument);
            return true;
        }
        if (info->base.empty()) {
            break;
        }
    }
    return false;
}

bool Registry::hasOperation(const Component& c, const std::string& operation) const {
    for (const ClassInfo* info = find(c.typeName()); info; info = find(info->base)) {
        if (info->operations.count(operation)) {
            return true;
        }
        if (info->base.empty()) {
            break;
        }
    }
    return false;
}

} // namespace engine
