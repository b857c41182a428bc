/*
 * Turns JSON descriptions into object trees in two passes. The first creates the objects, places
 * them and attaches their components, noting each component's field data in a pending list. The
 * second sets those fields once the whole tree stands, then runs the work that setting them put
 * off. Scene objects and templates share both passes and differ in who creates and owns the root.
 * The registration function ties this to the runtime: files are read when an asset or scene is
 * loaded, but the scene folders are listed just once, during registration.
 */
#include "engine/core/SceneData.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace engine {
namespace {

// Reads in binary mode so the bytes arrive without newline translation. A file that can't be
// opened throws, and the loaders and scene callbacks below let that pass to whoever asked for the
// load.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Both pointers are borrowed: the component belongs to its object, and the fields point into the
// parsed description, which must outlive applyFields. A component described without "fields" has a
// null here.
struct Pending {
    Component* component;
    const FieldValue* fields;
};

// Handles one object without its children. Keys missing from the description leave the object's
// own values alone, and component fields are only queued in pending.
void fillObject(Runtime& rt, Object& obj, const FieldValue& d, std::vector<Pending>& pending) {
    FieldContext none;
    // A layer given by name must be known to the runtime, otherwise the build stops with an
    // exception; a number is cast to int and used directly.
    if (const FieldValue* v = d.find("layer")) {
        if (v->isString()) {
            int l = rt.layerOf(v->asString());
            if (l < 0) {
                throw std::runtime_error("unknown layer " + v->asString());
            }
            obj.setLayer(l);
        } else {
            obj.setLayer(static_cast<int>(v->asNumber()));
        }
    }
    if (const FieldValue* v = d.find("position")) {
        Vec3 p;
        readField(*v, p, none);
        obj.transform().setLocalPosition(p);
    }
    if (const FieldValue* v = d.find("rotation")) {
        Quat q;
        readField(*v, q, none);
        obj.transform().setLocalRotation(q);
    }
    if (const FieldValue* v = d.find("scale")) {
        Vec3 s;
        // Scale may be a lone number instead of a vector, so this case is told apart before
        // readField is used.
        if (v->isNumber()) {
            s = Vec3(static_cast<float>(v->asNumber()));
        } else {
            readField(*v, s, none);
        }
        obj.transform().setLocalScale(s);
    }
    if (const FieldValue* comps = d.find("components")) {
        for (const FieldValue& c : comps->asList()) {
            const std::string& type = c.find("type")->asString();
            std::unique_ptr<Component> comp = Registry::instance().create(type);
            if (!comp) {
                throw std::runtime_error("unknown component class " + type);
            }
            // Set before the component is attached, so the object receives it already in its
            // described state.
            if (const FieldValue* en = c.find("enabled")) {
                comp->setEnabled(en->asBool());
            }
            // Ownership moves to the object here, so only the returned pointer may be used from
            // now on. When it is null, nothing is queued and the described fields are dropped.
            Component* raw = obj.addComponent(std::move(comp));
            if (raw) {
                pending.push_back({raw, c.find("fields")});
            }
        }
    }
}

// Walks the description depth first, so pending lists a parent's components before those of its
// children. The root's own data must already have been filled in by the caller.
Object* buildChildren(Runtime& rt, Object& parent, const FieldValue& d,
                      std::vector<Pending>& pending) {
    if (const FieldValue* children = d.find("children")) {
        for (const FieldValue& c : children->asList()) {
            const FieldValue* n = c.find("name");
            // Children start as template objects even in a scene tree; they join it through
            // adoptChild, which takes over ownership.
            auto child = rt.createTemplateObject(n ? n->asString() : "Object");
            if (const FieldValue* a = c.find("active")) {
                child->setActive(a->asBool());
            }
            Object* raw = parent.adoptChild(std::move(child));
            fillObject(rt, *raw, c, pending);
            buildChildren(rt, *raw, c, pending);
        }
    }
    return &parent;
}

// Runs once per tree, after every object and component in it exists, so that a field can refer to
// any part of the tree through ctx.root whatever the order in the file.
void applyFields(Runtime& rt, Object& root, std::vector<Pending>& pending) {
    std::vector<std::function<void()>> deferred;
    FieldContext ctx;
    ctx.resources = &rt.resources();
    ctx.root = &root;
    ctx.deferred = &deferred;
    for (const Pending& p : pending) {
        if (!p.fields) {
            continue;
        }
        for (const auto& [name, value] : p.fields->asMap()) {
            Registry::instance().setField(*p.component, name, value, ctx);
        }
    }
    // Runs after the last field of the last component is set, so deferred work sees the complete
    // field data. The list is local, so it has to be run before returning.
    for (auto& fn : deferred) {
        fn();
    }
}

} // namespace

Object* buildObject(Runtime& rt, const FieldValue& d) {
    // Lives until the function returns, which keeps the build open until the fields are applied;
    // the header promises the object is awake only when the build ends.
    Runtime::BuildScope scope(rt);
    const FieldValue* n = d.find("name");
    Object* obj = rt.createObject(n ? n->asString() : "Object");
    if (const FieldValue* a = d.find("active")) {
        obj->setActive(a->asBool());
    }
    std::vector<Pending> pending;
    fillObject(rt, *obj, d, pending);
    buildChildren(rt, *obj, d, pending);
    applyFields(rt, *obj, pending);
    return obj;
}

// Takes the same steps as buildObject but opens no BuildScope, and the caller owns the result.
std::unique_ptr<Object> buildTemplate(Runtime& rt, const FieldValue& d) {
    const FieldValue* n = d.find("name");
    auto obj = rt.createTemplateObject(n ? n->asString() : "Object");
    if (const FieldValue* a = d.find("active")) {
        obj->setActive(a->asBool());
    }
    std::vector<Pending> pending;
    fillObject(rt, *obj, d, pending);
    buildChildren(rt, *obj, d, pending);
    applyFields(rt, *obj, pending);
    return obj;
}

void buildScene(Runtime& rt, const FieldValue& d) {
    // Spans the whole list, so the scope of each buildObject call nests inside this one.
    Runtime::BuildScope scope(rt);
    if (const FieldValue* objects = d.find("objects")) {
        for (const FieldValue& o : objects->asList()) {
            buildObject(rt, o);
        }
    }
}

void registerCoreLoaders(Runtime& rt) {
    Resources& res = rt.resources();
    res.registerLoader<TextAsset>({".txt", ".tsv", ""},
                                  [](const std::string& file, const std::string& name) {
                                      auto t = std::make_shared<TextAsset>();
                                      t->name = name;
                                      t->text = readFile(file);
                                      return t;
                                  });
    // The template loader keeps this pointer, so the runtime must still exist whenever a template
    // is loaded.
    Runtime* rtp = &rt;
    res.registerLoader<Template>(
        {".prefab.json"}, [rtp](const std::string& file, const std::string& name) {
            auto t = std::make_shared<Template>();
            t->name = name;
            // The parsed value is a temporary that lives to the end of this statement, long enough
            // for the pending field pointers used inside buildTemplate.
            t->root = buildTemplate(*rtp, FieldValue::parseJson(readFile(file)));
            // Copies are named after the template.
            std::string leaf = name.substr(name.find_last_of('/') + 1);
            // Replaces any name given in the file. "props/crate" becomes "crate"; without a slash,
            // npos + 1 wraps to 0 and the full name is kept.
            t->root->setName(leaf);
            return t;
        });
    // Data scenes found under the asset roots.
    for (const std::string& root : res.roots()) {
        std::error_code ec;
        std::filesystem::path dir = std::filesystem::path(root) / "Scenes";
        if (!std::filesystem::is_directory(dir, ec)) {
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            std::string fname = entry.path().filename().string();
            const std::string suffix = ".scene.json";
            // The length test keeps the subtraction from wrapping and rejects a file called just
            // ".scene.json", which would give an empty scene name. "Level1.scene.json" has 17
            // characters, the suffix 11, so the name is the first 6: "Level1".
            if (fname.size() <= suffix.size() ||
                fname.compare(fname.size() - suffix.size(), suffix.size(), suffix) != 0) {
                continue;
            }
            std::string sceneName = fname.substr(0, fname.size() - suffix.size());
            // The first registration wins: a scene already known, or found under an earlier root,
            // hides later ones of that name.
            if (rt.hasScene(sceneName)) {
                continue;
            }
            std::string path = entry.path().string();
            rt.registerScene(sceneName, [path](Runtime& r) {
                buildScene(r, FieldValue::parseJson(readFile(path)));
            });
        }
    }
}

} // namespace engine
