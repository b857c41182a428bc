/*
 * Keeps typed values by key in memory and moves them to and from a JSON file. Opening a store
 * reads the whole file within a size limit, parses it into the map, and moves a file it refuses
 * aside so that the program can start empty. The setters only change the map and mark it dirty;
 * nothing reaches the disk until save() turns the map into text and swaps it in through a
 * temporary file. An empty path means an in-memory store, for which saving succeeds without
 * writing.
 */
#include "engine/core/Prefs.h"

#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace engine {
namespace {

// UTC, to the second, with no characters that are awkward in a file name: it becomes part of the
// name of a refused store.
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
    // An error here is not checked: if the directory is still missing, the open below fails and
    // gives the reason.
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
    }
    std::string tmp = path + ".tmp";
    // Mode 0600 lets only the owner read a newly created store. O_TRUNC lets a leftover temporary
    // file be reused.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        whyNot = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    // write() may take fewer bytes than asked. With 5000 bytes and 4096 taken, the next turn
    // starts at offset 4096 with 904 left. A call interrupted by a signal is repeated.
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
    // The contents must be on disk before the rename; otherwise a power loss could leave the new
    // name pointing at missing data.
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
    // A bare file name has no parent path, so its directory is the current one. Failing to open or
    // sync the directory does not fail the save, as the new file is already in place.
    std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Reads a store file: only a regular file (not a device, a FIFO or a link to
// one, which could block or never end) and at most kMaxFileBytes. False with
// the reason when refused; a missing file is "" and false.
bool readStoreFile(const std::string& path, std::string& bytes, std::string& whyNot) {
    // O_NONBLOCK makes opening a FIFO return at once instead of waiting for a writer. The type is
    // then checked on the descriptor, not the path, so the file checked is the file read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // An empty reason is how open() tells a first start from a refusal, so every other failure
        // must set one.
        whyNot = errno == ENOENT ? "" : std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        whyNot = "not a regular file";
        return false;
    }
    if (st.st_size > static_cast<off_t>(Prefs::kMaxFileBytes)) {
        ::close(fd);
        whyNot = "larger than the limit of " + std::to_string(Prefs::kMaxFileBytes) + " bytes";
        return false;
    }
    bytes.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            whyNot = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        bytes.append(buf, static_cast<size_t>(n));
        if (bytes.size() > Prefs::kMaxFileBytes) { // grew while being read
            ::close(fd);
            whyNot = "larger than the limit of " + std::to_string(Prefs::kMaxFileBytes) + " bytes";
            return false;
        }
    }
    ::close(fd);
    return true;
}

// A stored number the store's types cannot hold (1e39 as a float, 2^40 as
// an int) would be written back as null: refused for its key alone.
std::optional<Prefs::Value> numberValue(const nlohmann::json& v, std::string& whyNot) {
    // The caller has already checked that "i" is an integer or "f" a number; the unchecked read of
    // "f" below relies on it. When both are present, "i" wins.
    if (v.contains("i") && v["i"].is_number_integer()) {
        const nlohmann::json& i = v["i"];
        // Large unsigned values need their own test: 18446744073709551615 read as int64_t would be
        // -1 and pass the signed range check.
        if (i.is_number_unsigned() ? i.get<uint64_t>() > uint64_t(INT_MAX)
                                   : (i.get<int64_t>() < INT_MIN || i.get<int64_t>() > INT_MAX)) {
            whyNot = "the integer " + i.dump() + " does not fit";
            return std::nullopt;
        }
        return Prefs::Value(i.get<int>());
    }
    const nlohmann::json& f = v["f"];
    const double d = f.get<double>();
    // Tested as a double, before narrowing: 1e39 is above FLT_MAX (about 3.4e38), and converting
    // it to float would be undefined.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(FLT_MAX)) {
        whyNot = "the number " + f.dump() + " does not fit a float";
        return std::nullopt;
    }
    return Prefs::Value(static_cast<float>(d));
}

} // namespace

// Built on the first call with no path, so until open() names a file, save() on it writes nothing.
Prefs& Prefs::instance() {
    static Prefs prefs;
    return prefs;
}

// The first source that is set wins, and an empty variable counts as unset. XDG_DATA_HOME must
// also be absolute: "data" is skipped in favour of HOME. The last resort is relative to the
// working directory.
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
    // Cleared before reading, because readText() sets it again when it refuses a key.
    pDirty = false;
    // A save cut short before its rename leaves its temporary file: the store
    // itself is the last whole one.
    std::error_code tmpError;
    if (fs::remove(file + ".tmp", tmpError)) {
        log::info("Preference store: removed " + file + ".tmp left by an interrupted save");
    }
    std::string text;
    std::string whyNot;
    if (!readStoreFile(file, text, whyNot)) {
        if (whyNot.empty()) {
            return; // first start: an empty store
        }
        std::string aside = (fs::path(file).parent_path() /
                             (fs::path(file).stem().string() + ".bad-" + timeStamp()))
                                .string();
        std::error_code ec;
        // Moving the file away keeps its contents from being overwritten by the next save. The
        // error code only chooses the wording of the warning.
        fs::rename(file, aside, ec);
        log::warning("Preference store " + file + " refused (" + whyNot + "); " +
                     (ec ? "left in place" : "kept as " + aside) +
                     ", starting with an empty store");
        return;
    }
    std::string whyNotRead;
    // On failure readText() has already emptied the map, so only the file is left to deal with.
    if (!readText(text, &whyNotRead)) {
        std::string aside = (fs::path(file).parent_path() /
                             (fs::path(file).stem().string() + ".bad-" + timeStamp()))
                                .string();
        std::error_code ec;
        fs::rename(file, aside, ec);
        log::warning("Preference store " + file + " could not be read (" + whyNotRead +
                     "); kept as " + aside + ", starting with an empty store");
    }
}

bool Prefs::readText(std::string_view text, std::string* whyNot) {
    pValues.clear();
    try {
        auto j = nlohmann::json::parse(text);
        // Only "values" is examined; the "format" and "version" that text() writes are not checked
        // here.
        if (!j.is_object() || !j.contains("values") || !j["values"].is_object()) {
            throw std::runtime_error("not a preference store");
        }
        for (auto& [key, v] : j["values"].items()) {
            if (!v.is_object()) {
                throw std::runtime_error("bad value for key " + key);
            }
            // The member name carries the type, so {"f": 3} becomes the float 3, not an int. An
            // entry with none of the three usable forms rejects the whole text, unlike a number
            // that is merely out of range.
            if ((v.contains("i") && v["i"].is_number_integer()) ||
                (v.contains("f") && v["f"].is_number())) {
                std::string whyNotNumber;
                if (auto number = numberValue(v, whyNotNumber)) {
                    pValues[key] = *number;
                } else {
                    log::warning("Preference store: key " + key + " refused (" + whyNotNumber +
                                 "); the other keys are kept");
                    // The map now differs from the text it came from, which still holds the
                    // refused key.
                    pDirty = true;
                }
            } else if (v.contains("s") && v["s"].is_string()) {
                pValues[key] = v["s"].get<std::string>();
            } else {
                throw std::runtime_error("bad value for key " + key);
            }
        }
    } catch (const std::exception& e) {
        // Drops the entries read before the bad one, so a failed read never leaves half a store.
        pValues.clear();
        if (whyNot != nullptr) {
            *whyNot = e.what();
        }
        return false;
    }
    return true;
}

// The stored type must match exactly and nothing is converted: a key set with setFloat(key, 2)
// gives the fallback here, although hasKey() is true. The other getters work the same way.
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

// Replaces whatever the key held, even a value of another type.
void Prefs::setInt(const std::string& key, int value) {
    pValues[key] = value;
    pDirty = true;
}

// A refused value leaves the key's earlier value and the dirty flag as they were.
void Prefs::setFloat(const std::string& key, float value) {
    if (!std::isfinite(value)) {
        // The file format has no such number: it would come back as null.
        log::warning("Preference store: " + key + " not set to " + std::to_string(value) +
                     ", which cannot be stored");
        return;
    }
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

// Deleting an absent key changes nothing and does not mark the store dirty.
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

std::string Prefs::text() const {
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, v] : pValues) {
        if (std::holds_alternative<int>(v)) {
            // The nested braces build an object with one member, such as {"i": 3}, whose name
            // records the type for readText().
            values[key] = {{"i", std::get<int>(v)}};
        } else if (std::holds_alternative<float>(v)) {
            // The float is widened to double, so 0.1f is written as 0.10000000149011612 and
            // narrows back to the same float.
            values[key] = {{"f", std::get<float>(v)}};
        } else {
            values[key] = {{"s", std::get<std::string>(v)}};
        }
    }
    nlohmann::json doc = {{"format", "pileup-prefs"}, {"version", 1}, {"values", values}};
    // Invalid UTF-8 in a string must not throw out of the save: replace it.
    return doc.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool Prefs::save() {
    if (pPath.empty()) {
        pDirty = false;
        return true;
    }
    std::string whyNot;
    // After a failure the store stays dirty, so the change is still known to be unsaved.
    if (!writeAtomically(pPath, text(), whyNot)) {
        log::error("Preference store could not be written to " + pPath + ": " + whyNot);
        return false;
    }
    pDirty = false;
    return true;
}

} // namespace engine
