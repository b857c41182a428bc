/*
 * Finds the user's pictures folder and makes up file names for new pictures in it. Candidates are
 * tried in order, environment first, then the desktop's config file, then a default under the home
 * folder, and each configured value must pass the same expansion and checks before it is accepted.
 */
#include "engine/core/UserDirs.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

namespace engine {

namespace {

std::string env(const char* aName) {
    const char* v = std::getenv(aName);
    return v ? std::string(v) : std::string();
}

// "$HOME/Pictures" or "/abs/path" from a user-dirs.dirs value; none otherwise.
std::optional<std::string> expand(std::string aValue, const std::string& aHome) {
    if (aValue.size() >= 2 && aValue.front() == '"' && aValue.back() == '"') {
        aValue = aValue.substr(1, aValue.size() - 2);
    }
    // The character after "$HOME" must be a slash or the end, so "$HOMEWORK/x" is not expanded.
    if (aValue.rfind("$HOME", 0) == 0 && (aValue.size() == 5 || aValue[5] == '/')) {
        if (aHome.empty()) {
            return std::nullopt;
        }
        aValue = aHome + aValue.substr(5);
    }
    // Refuses relative paths and any variable still left after the one expansion above.
    if (aValue.empty() || aValue.front() != '/' || aValue.find('$') != std::string::npos) {
        return std::nullopt;
    }
    // Trailing slashes go so that "/home/u/" and "/home/u" compare equal below; a lone "/" is
    // kept.
    while (aValue.size() > 1 && aValue.back() == '/') {
        aValue.pop_back();
    }
    // The home folder itself means the desktop has no pictures folder set.
    std::string home = aHome;
    while (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
    if (std::filesystem::path(aValue).lexically_normal() ==
        std::filesystem::path(home).lexically_normal()) {
        return std::nullopt;
    }
    return aValue;
}

} // namespace

std::string userPicturesDirectory() {
    const std::string home = env("HOME");
    if (auto v = expand(env("XDG_PICTURES_DIR"), home)) {
        return *v;
    }
    std::string config = env("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is treated as unset.
    if (config.empty() || config.front() != '/') {
        config = home.empty() ? std::string() : home + "/.config";
    }
    if (!config.empty()) {
        std::ifstream in(config + "/user-dirs.dirs");
        std::string line;
        while (in && std::getline(in, line)) {
            const std::string key = "XDG_PICTURES_DIR=";
            if (line.rfind(key, 0) == 0) {
                // A refused value doesn't end the search; a later line with the same key may still
                // supply the folder.
                if (auto v = expand(line.substr(key.size()), home)) {
                    return *v;
                }
            }
        }
    }
    return home.empty() ? std::string() : home + "/Pictures";
}

std::string newPictureName(const std::string& aFolder, const std::string& aStem) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    const std::filesystem::path folder(aFolder);
    std::error_code ec;
    // Tries the plain name first, then "-2" up to "-999". A failed existence check counts as free,
    // because the error code overload returns false instead of throwing.
    for (int n = 1; n < 1000; ++n) {
        std::string name = aStem + "-" + stamp + (n > 1 ? "-" + std::to_string(n) : "") + ".png";
        if (!std::filesystem::exists(folder / name, ec)) {
            return (folder / name).string();
        }
    }
    return (folder / (aStem + "-" + stamp + "-last.png")).string();
}

} // namespace engine
