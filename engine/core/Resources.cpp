/*
 * Finds assets by name under a list of root directories, loads them through the loaders registered
 * for their type and caches the results. A request goes through the cache, the name check, the
 * record of earlier misses and then the loaders in order, each with the file that locate finds for
 * its extensions. Cache and misses are keyed by type and name together, so one name can stand for
 * assets of different types.
 */
#include "engine/core/Resources.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace engine {

Template::Template() = default;
Template::~Template() = default;
Template::Template(Template&&) noexcept = default;
Template& Template::operator=(Template&&) noexcept = default;

bool Resources::isSafeName(std::string_view name) {
    // Backslashes and colons are refused on every platform, which covers Windows separators and
    // drive prefixes.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos || name.find(':') != std::string_view::npos) {
        return false;
    }
    // No ".." step anywhere; single "." steps are harmless but refused too for clarity.
    size_t start = 0;
    // The <= lets the empty part after a trailing slash be seen: for "a/" start becomes 2, the
    // size, and the name is refused.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string_view part = name.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part == ".." || part == "." || part.empty()) {
            return false;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return true;
}

void Resources::addRoot(const std::string& directory) {
    pRoots.push_back(directory);
}

std::optional<std::string> Resources::locate(const std::string& name,
                                             const std::vector<std::string>& extensions) const {
    if (!isSafeName(name)) {
        return std::nullopt;
    }
    // The root added last wins, and a root outranks an extension: the second extension in a later
    // root beats the first one in an earlier root.
    for (auto root = pRoots.rbegin(); root != pRoots.rend(); ++root) {
        for (const std::string& ext : extensions) {
            fs::path p = fs::path(*root) / (name + ext);
            std::error_code ec;
            if (fs::is_regular_file(p, ec)) {
                return p.string();
            }
        }
    }
    return std::nullopt;
}

std::vector<std::string> Resources::listNames() const {
    std::vector<std::string> extensions;
    for (const auto& [type, entries] : pLoaders) {
        for (const LoaderEntry& e : entries) {
            for (const std::string& ext : e.extensions) {
                // An empty extension would match every file, so such loaders add nothing to the
                // scan.
                if (!ext.empty()) {
                    extensions.push_back(ext);
                }
            }
        }
    }
    // Longest first, so ".prefab.json" wins over ".json".
    std::sort(extensions.begin(), extensions.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    // The set drops names found under several roots and returns the rest sorted.
    std::set<std::string> names;
    for (const std::string& root : pRoots) {
        std::error_code ec;
        if (!fs::is_directory(root, ec)) {
            continue;
        }
        for (auto it = fs::recursive_directory_iterator(root, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec || !it->is_regular_file(ec)) {
                continue;
            }
            std::string rel = fs::relative(it->path(), root, ec).generic_string();
            for (const std::string& ext : extensions) {
                // The strict > passes over a file named just ".json", which would leave an empty
                // name.
                if (rel.size() > ext.size() &&
                    rel.compare(rel.size() - ext.size(), ext.size(), ext) == 0) {
                    std::string name = rel.substr(0, rel.size() - ext.size());
                    if (isSafeName(name)) {
                        names.insert(name);
                    }
                    // Stopping at the first match lists "hero.prefab.json" as "hero" and not also
                    // as "hero.prefab".
                    break;
                }
            }
        }
    }
    // Cached assets can have names the scan does not give, such as those loaded with an empty
    // extension.
    for (const auto& [key, asset] : pCache) {
        if (asset) {
            names.insert(key.second);
        }
    }
    return {names.begin(), names.end()};
}

std::shared_ptr<void> Resources::pLoad(std::type_index type, const std::string& name) {
    auto key = std::make_pair(type, name);
    if (auto it = pCache.find(key); it != pCache.end()) {
        return it->second;
    }
    if (!isSafeName(name)) {
        log::error("Resource name refused: " + name);
        return nullptr;
    }
    // A miss is remembered, so a file added later is not looked for while its entry stands.
    if (pMissing.count(key)) {
        return nullptr;
    }
    auto loaders = pLoaders.find(type);
    if (loaders != pLoaders.end()) {
        // A loader that throws a standard exception or returns null gives way to the next; the
        // miss is recorded only when none succeeds.
        for (const LoaderEntry& entry : loaders->second) {
            if (auto file = locate(name, entry.extensions)) {
                std::shared_ptr<void> asset;
                try {
                    asset = entry.load(*file, name);
                } catch (const std::exception& e) {
                    log::error("Resource " + name + " could not be loaded: " + e.what());
                }
                if (asset) {
                    // Stored before the observer runs, so a request for the same asset from inside
                    // it is met from the cache. Cache hits do not notify the observer.
                    pCache[key] = asset;
                    if (pLoadObserver) {
                        pLoadObserver(name);
                    }
                    return asset;
                }
            }
        }
    }
    pMissing[key] = true;
    return nullptr;
}

} // namespace engine
