#include "engine/core/Prefs.h"

#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace engine {
namespace {

std::string timeStamp() {
    using namespace std::chrono;
    auto now = system_clock::to_time_t(system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Writes bytes to a temporary file beside PATH, flushes it to disk and renames
// it over PATH; the directory is synced so the rename itself survives a power loss.
bool writeAtomically(const std::string& path, const std::string& bytes, std::string& whyNot) {
    fs::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
    }
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        whyNot = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            whyNot = std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        whyNot = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        whyNot = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace

Prefs& Prefs::instance() {
    static Prefs prefs;
    return prefs;
}

std::string Prefs::defaultDirectory(const std::string& dataDirOption) {
    if (!dataDirOption.empty()) {
        return dataDirOption;
    }
    if (const char* env = std::getenv("PILEUP_DATA_DIR"); env && *env) {
        return env;
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/') {
        return std::string(xdg) + "/pileup";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::string(home) + "/.local/share/pileup";
    }
    return ".pileup";
}

void Prefs::openInMemory() {
    pValues.clear();
    pPath.clear();
    pDirty = false;
}

void Prefs::open(const std::string& file) {
    pValues.clear();
    pPath = file;
    pDirty = false;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return; // first start: an empty store
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    try {
        auto j = nlohmann::json::parse(text);
        if (!j.is_object() || !j.contains("values") || !j["values"].is_object()) {
            throw std::runtime_error("not a preference store");
        }
        for (auto& [key, v] : j["values"].items()) {
            if (v.contains("i") && v["i"].is_number_integer()) {
                pValues[key] = v["i"].get<int>();
            } else if (v.contains("f") && v["f"].is_number()) {
                pValues[key] = v["f"].get<float>();
            } else if (v.contains("s") && v["s"].is_string()) {
                pValues[key] = v["s"].get<std::string>();
            } else {
                throw std::runtime_error("bad value for key " + key);
            }
        }
    } catch (const std::exception& e) {
        pValues.clear();
        std::string aside = (fs::path(file).parent_path() / ("prefs.bad-" + timeStamp())).string();
        std::error_code ec;
        fs::rename(file, aside, ec);
        log::warning("Preference store " + file + " could not be read (" + e.what() +
                     "); kept as " + aside + ", starting with an empty store");
    }
}

int Prefs::getInt(const std::string& key, int fallback) const {
    auto it = pValues.find(key);
    if (it == pValues.end() || !std::holds_alternative<int>(it->second)) {
        return fallback;
    }
    return std::get<int>(it->second);
}

float Prefs::getFloat(const std::string& key, float fallback) const {
    auto it = pValues.find(key);
    if (it == pValues.end() || !std::holds_alternative<float>(it->second)) {
        return fallback;
    }
    return std::get<float>(it->second);
}

std::string Prefs::getString(const std::string& key, const std::string& fallback) const {
    auto it = pValues.find(key);
    if (it == pValues.end() || !std::holds_alternative<std::string>(it->second)) {
        return fallback;
    }
    return std::get<std::string>(it->second);
}

void Prefs::setInt(const std::string& key, int value) {
    pValues[key] = value;
    pDirty = true;
}

void Prefs::setFloat(const std::string& key, float value) {
    pValues[key] = value;
    pDirty = true;
}

void Prefs::setString(const std::string& key, const std::string& value) {
    pValues[key] = value;
    pDirty = true;
}

bool Prefs::hasKey(const std::string& key) const {
    return pValues.count(key) != 0;
}

void Prefs::deleteKey(const std::string& key) {
    if (pValues.erase(key) != 0) {
        pDirty = true;
    }
}

void Prefs::deleteAll() {
    pValues.clear();
    pDirty = true;
}

std::string Prefs::directory() const {
    if (pPath.empty()) {
        return "";
    }
    return fs::path(pPath).parent_path().string();
}

bool Prefs::save() {
    if (pPath.empty()) {
        pDirty = false;
        return true;
    }
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, v] : pValues) {
        if (std::holds_alternative<int>(v)) {
            values[key] = {{"i", std::get<int>(v)}};
        } else if (std::holds_alternative<float>(v)) {
            values[key] = {{"f", std::get<float>(v)}};
        } else {
            values[key] = {{"s", std::get<std::string>(v)}};
        }
    }
    nlohmann::json doc = {{"format", "pileup-prefs"}, {"version", 1}, {"values", values}};
    std::string whyNot;
    // Invalid UTF-8 in a string must not throw out of the save: replace it.
    std::string bytes = doc.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (!writeAtomically(pPath, bytes, whyNot)) {
        log::error("Preference store could not be written to " + pPath + ": " + whyNot);
        return false;
    }
    pDirty = false;
    return true;
}

} // namespace engine
