// The preference store: ints, floats and strings by key, kept in one file in
// the user's data directory. Saved atomically, so a crash mid-save leaves the
// old or the new store, never a broken one. Not a database.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Prefs {
public:
    using Value = std::variant<int, float, std::string>;

    // Reads the store from FILE; a file that cannot be read, that is not a
    // regular file or that is larger than kMaxFileBytes is moved aside
    // ("<name>.bad-<time>": "prefs.bad-..." for prefs.json), logged as a warning, and the store starts empty.
    // A number that does not fit its type is refused for its key alone. A
    // leftover FILE.tmp of an interrupted save is removed.
    void open(const std::string& file);
    // The largest store file read: the save of a whole game is a few KB.
    static constexpr size_t kMaxFileBytes = 4u << 20;
    // An in-memory store that never touches the disk (tests, tools).
    void openInMemory();
    // Replaces the values with those of a store's text, as open() reads a
    // file; false (with the reason) and an empty store when it cannot be read.
    bool readText(std::string_view text, std::string* whyNot = nullptr);
    // The store as save() writes it.
    std::string text() const;

    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0.0f) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);
    bool hasKey(const std::string& key) const;
    void deleteKey(const std::string& key);
    void deleteAll();

    // Writes the store now when it changed since the last write; returns false
    // (and logs) when the write failed, keeping the old file.
    bool save();
    bool dirty() const { return pDirty; }
    const std::string& path() const { return pPath; }
    // Directory of the store file ("" in memory); save copies go next to it.
    std::string directory() const;

    // The store's directory: --data-dir, else PILEUP_DATA_DIR, else
    // $XDG_DATA_HOME/pileup, else ~/.local/share/pileup.
    static std::string defaultDirectory(const std::string& dataDirOption);

    // The process-wide store the game uses.
    static Prefs& instance();

private:
    std::map<std::string, Value> pValues;
    std::string pPath;
    bool pDirty = false;
};

} // namespace engine
