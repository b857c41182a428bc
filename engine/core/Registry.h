// The component factory: creates components by class name and sets their
// fields by name from scene and template data; calls operations by name.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Field.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

// What a field setter may need while a tree is built from data.
struct FieldContext {
    Resources* resources = nullptr;
    Object* root = nullptr; // object paths in the data are relative to it
    // Object references are resolved once the whole tree exists.
    std::vector<std::function<void()>>* deferred = nullptr;
    Object* resolvePath(const std::string& path) const;
};

// ---- converting field data into C++ members
inline void readField(const FieldValue& v, bool& out, FieldContext&) {
    out = v.asBool();
}
inline void readField(const FieldValue& v, int& out, FieldContext&) {
    out = static_cast<int>(v.asNumber());
}
inline void readField(const FieldValue& v, float& out, FieldContext&) {
    out = static_cast<float>(v.asNumber());
}
inline void readField(const FieldValue& v, double& out, FieldContext&) {
    out = v.asNumber();
}
inline void readField(const FieldValue& v, std::string& out, FieldContext&) {
    out = v.asString();
}
void readField(const FieldValue& v, Vec2& out, FieldContext&);
void readField(const FieldValue& v, Vec3& out, FieldContext&);
void readField(const FieldValue& v, Vec4& out, FieldContext&);
// Three numbers are Euler degrees; four are a quaternion (x, y, z, w).
void readField(const FieldValue& v, Quat& out, FieldContext&);
void readField(const FieldValue& v, Color& out, FieldContext&);
template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
void readField(const FieldValue& v, E& out, FieldContext&) {
    out = static_cast<E>(static_cast<int>(v.asNumber()));
}
template <class T> void readField(const FieldValue& v, std::vector<T>& out, FieldContext& ctx) {
    out.clear();
    for (const FieldValue& e : v.asList()) {
        T t{};
        readField(e, t, ctx);
        out.push_back(std::move(t));
    }
}
// An object reference: a path from the root of the tree being built ("" is the root).
void readField(const FieldValue& v, Handle<Object>& out, FieldContext& ctx);
// A component reference: {"object": path, "type": class name} or just a path (first of type T).
template <class T> void readField(const FieldValue& v, Handle<T>& out, FieldContext& ctx) {
    if (v.isNull()) {
        out.reset();
        return;
    }
    std::string path = v.isMap() && v.find("object") ? v.find("object")->asString() : v.asString();
    auto resolve = [&out, path](const FieldContext& c) {
        Object* o = c.resolvePath(path);
        out = o ? Handle<T>(o->get<T>()) : Handle<T>();
    };
    if (ctx.deferred) {
        FieldContext copy = ctx;
        ctx.deferred->push_back([resolve, copy]() { resolve(copy); });
    } else {
        resolve(ctx);
    }
}
// An asset reference by resource name.
template <class A> void readField(const FieldValue& v, std::shared_ptr<A>& out, FieldContext& ctx) {
    if (v.isNull()) {
        out = nullptr;
        return;
    }
    if (!ctx.resources) {
        throw std::runtime_error("no resources to load " + v.asString());
    }
    out = ctx.resources->load<A>(v.asString());
}

// ---- re-pointing references after a template copy
template <class M> void remapField(M&, const ReferenceMap&) {}
inline void remapField(Handle<Object>& h, const ReferenceMap& map) {
    if (Object* o = h.get()) {
        h = Handle<Object>(map.map(o));
    }
}
template <class T> void remapField(Handle<T>& h, const ReferenceMap& map) {
    if (T* c = h.get()) {
        h = Handle<T>(dynamic_cast<T*>(map.map(static_cast<const Component*>(c))));
    }
}
template <class T> void remapField(std::vector<T>& list, const ReferenceMap& map) {
    for (T& t : list) {
        remapField(t, map);
    }
}

// ---- converting an operation's argument
template <class A> A argumentAs(const std::any& a) {
    using D = std::decay_t<A>;
    if (!a.has_value()) {
        return D{};
    }
    if (const D* p = std::any_cast<D>(&a)) {
        return *p;
    }
    if constexpr (std::is_same_v<D, int>) {
        if (const std::string* s = std::any_cast<std::string>(&a)) {
            return std::stoi(*s);
        }
    }
    throw std::runtime_error("operation argument of the wrong type");
}

class Registry {
public:
    using Setter = std::function<void(Component&, const FieldValue&, FieldContext&)>;
    using Remapper = std::function<void(Component&, const ReferenceMap&)>;
    using Invoker = std::function<void(Component&, const std::any&)>;

    struct ClassInfo {
        std::string name;
        std::string base;
        std::function<std::unique_ptr<Component>()> create;
        std::map<std::string, Setter> fields;
        std::vector<Remapper> remappers;
        std::map<std::string, Invoker> operations;
    };

    template <class T> class Builder {
    public:
        explicit Builder(ClassInfo& info) : pInfo(info) {}
        // Fields and operations of this base class apply too.
        Builder& base(const std::string& baseName) {
            pInfo.base = baseName;
            return *this;
        }
        template <class M> Builder& field(const std::string& name, M T::*member) {
            pInfo.fields[name] = [member](Component& c, const FieldValue& v, FieldContext& ctx) {
                readField(v, static_cast<T&>(c).*member, ctx);
            };
            pInfo.remappers.push_back([member](Component& c, const ReferenceMap& map) {
                remapField(static_cast<T&>(c).*member, map);
            });
            return *this;
        }
        template <class R> Builder& operation(const std::string& name, R (T::*fn)()) {
            pInfo.operations[name] = [fn](Component& c, const std::any&) {
                (static_cast<T&>(c).*fn)();
            };
            return *this;
        }
        template <class R, class A> Builder& operation(const std::string& name, R (T::*fn)(A)) {
            pInfo.operations[name] = [fn](Component& c, const std::any& a) {
                (static_cast<T&>(c).*fn)(argumentAs<std::decay_t<A>>(a));
            };
            return *this;
        }

    private:
        ClassInfo& pInfo;
    };

    static Registry& instance();

    template <class T> Builder<T> add(const std::string& name) {
        ClassInfo& info = pClasses[name];
        info.name = name;
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            info.create = [] { return std::make_unique<T>(); };
        }
        return Builder<T>(info);
    }
    const ClassInfo* find(const std::string& name) const;
    // A new component of that class, or null when no such class is registered.
    std::unique_ptr<Component> create(const std::string& name) const;
    // Sets a field (searching base classes); throws std::runtime_error for an unknown field.
    void setField(Component& c, const std::string& field, const FieldValue& value,
                  FieldContext& ctx) const;
    void remap(Component& c, const ReferenceMap& map) const;
    // False when the component's class has no such operation.
    bool invoke(Component& c, const std::string& operation, const std::any& argument) const;
    bool hasOperation(const Component& c, const std::string& operation) const;

private:
    std::map<std::string, ClassInfo> pClasses;
};

} // namespace engine
