// Resources by name through an asset index: "Prefabs/Traffic/Traffic_Taxi" is
// looked up under the asset roots with the extensions of the requested kind.
// Loading is typed and cached. A name with "..", an absolute path or a
// backslash is refused, so no name from data reaches outside the asset roots.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

class Object;

// A text file as it stands (bytes kept exactly, CR LF included).
struct TextAsset {
    std::string name;
    std::string text;
};

// An object tree outside the scene, copied into it by Runtime::instantiate.
struct Template {
    std::string name;
    std::unique_ptr<Object> root;
    Template();
    ~Template();
    Template(Template&&) noexcept;
    Template& operator=(Template&&) noexcept;
};

class Resources {
public:
    static bool isSafeName(std::string_view name);

    // Later roots win over earlier ones (an artist's file can replace a generated one).
    void addRoot(const std::string& directory);
    const std::vector<std::string>& roots() const { return pRoots; }

    template <class T>
    using Loader =
        std::function<std::shared_ptr<T>(const std::string& file, const std::string& name)>;

    // Registers how files of these extensions (".txt", ".glb", ...) become a T.
    template <class T> void registerLoader(std::vector<std::string> extensions, Loader<T> loader) {
        auto& entry = pLoaders[std::type_index(typeid(T))];
        entry.push_back(
            {std::move(extensions), [loader](const std::string& f, const std::string& n) {
                 return std::static_pointer_cast<void>(loader(f, n));
             }});
    }

    // The cached T of that name, loading it on first use; null when missing or refused.
    template <class T> std::shared_ptr<T> load(const std::string& name) {
        return std::static_pointer_cast<T>(pLoad(std::type_index(typeid(T)), name));
    }
    // Puts an asset made in code under a name (C++ scene builders, tests).
    template <class T> void add(const std::string& name, std::shared_ptr<T> asset) {
        pCache[{std::type_index(typeid(T)), name}] = std::static_pointer_cast<void>(asset);
    }
    template <class T> bool has(const std::string& name) { return load<T>(name) != nullptr; }
    // Full path of the file for a name with one of the extensions, if any.
    std::optional<std::string> locate(const std::string& name,
                                      const std::vector<std::string>& extensions) const;
    // Every resource name the index knows (files under the roots with a
    // registered extension, and assets added in code), sorted, no duplicates.
    std::vector<std::string> listNames() const;
    // Forgets what was loaded (tests).
    void clearCache() { pCache.clear(); }
    // Told the name of each file loaded from now on (the start-up's progress bar);
    // an empty function stops it.
    void setLoadObserver(std::function<void(const std::string& name)> observer) {
        pLoadObserver = std::move(observer);
    }

private:
    struct LoaderEntry {
        std::vector<std::string> extensions;
        std::function<std::shared_ptr<void>(const std::string&, const std::string&)> load;
    };
    std::shared_ptr<void> pLoad(std::type_index type, const std::string& name);

    std::vector<std::string> pRoots;
    std::map<std::type_index, std::vector<LoaderEntry>> pLoaders;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> pCache;
    std::map<std::pair<std::type_index, std::string>, bool> pMissing;
    std::function<void(const std::string&)> pLoadObserver;
};

} // namespace engine
