// DicEntry: one typed value of the game's data tree: BOOL, INT,
// FLOAT, STRING, DICT or LIST. Reading it through the property of another kind
// raises GameError ("Got uninitialized int", ...); there is no conversion.
// Writing a property stores into its slot and never changes `type`.
// Entries are shared by reference (DicEntryPtr). EntryDict is the insertion-
// ordered, case-sensitive map from key to entry used for DICT values and for
// the root dictionaries (Data::Globals, Data::Shared). Not a general variant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class DicEntry;
using DicEntryPtr = std::shared_ptr<DicEntry>;
using EntryList = std::vector<DicEntryPtr>;

// Insertion-ordered map string -> entry. Replacing a key keeps its place;
// lookups are linear for small maps and hashed once a map grows.
class EntryDict {
public:
    using value_type = std::pair<std::string, DicEntryPtr>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    std::size_t size() const { return pItems.size(); }
    bool empty() const { return pItems.empty(); }
    iterator begin() { return pItems.begin(); }
    iterator end() { return pItems.end(); }
    const_iterator begin() const { return pItems.begin(); }
    const_iterator end() const { return pItems.end(); }

    // The entry under aKey, or nullptr.
    DicEntry* find(std::string_view aKey) const;
    // The shared entry under aKey, or an empty pointer.
    DicEntryPtr get(std::string_view aKey) const;
    bool contains(std::string_view aKey) const { return pIndexOf(aKey) >= 0; }
    // The entry under aKey; a missing key raises GameError
    // "The given key 'KEY' was not present in the dictionary."
    const DicEntryPtr& at(std::string_view aKey) const;
    // Stores anEntry under aKey: replaces in place, or appends a new key.
    void set(std::string_view aKey, DicEntryPtr anEntry);
    void set(std::string&& aKey, DicEntryPtr anEntry);
    void set(const char* aKey, DicEntryPtr anEntry) {
        set(std::string_view(aKey), std::move(anEntry));
    }
    bool erase(std::string_view aKey);
    void clear();
    std::vector<std::string> keys() const;

private:
    static constexpr std::size_t kIndexFrom = 8; // maps larger than this get a hash index

    std::ptrdiff_t pIndexOf(std::string_view aKey) const;
    void pRebuildIndex();
    void pIndexInsert(std::uint32_t anItem);

    std::vector<value_type> pItems;
    // Open-addressing index: slot = item position + 1, 0 = empty; a power of
    // two at least twice the item count; empty until kIndexFrom items.
    std::vector<std::uint32_t> pIndex;
};

class DicEntry {
public:
    enum EntryType : std::int32_t { BOOL = 1, INT = 2, FLOAT = 3, STRING = 4, DICT = 5, LIST = 6 };

    explicit DicEntry(bool aValue) : type(BOOL), _b(aValue) {}
    explicit DicEntry(std::int32_t aValue) : type(INT), _i(aValue) {}
    explicit DicEntry(float aValue) : type(FLOAT), _f(aValue) {}
    explicit DicEntry(std::string aValue) : type(STRING), _s(std::move(aValue)) {}
    explicit DicEntry(std::string_view aValue) : type(STRING), _s(aValue) {}
    explicit DicEntry(const char* aValue) : type(STRING), _s(aValue) {}
    explicit DicEntry(EntryDict aValue) : type(DICT), _d(std::move(aValue)) {}
    explicit DicEntry(EntryList aValue) : type(LIST), _l(std::move(aValue)) {}
    // No silent narrowing: write 5.0f for a FLOAT, 5 for an INT.
    DicEntry(double) = delete;
    DicEntry(long) = delete;
    DicEntry(unsigned) = delete;

    // Set once by the constructor.
    const EntryType type;

    // Typed properties: reading checks the kind, writing does not.
    bool b() const;
    std::int32_t i() const;
    float f() const;
    const std::string& s() const;
    EntryDict& d();
    const EntryDict& d() const;
    EntryList& l();
    const EntryList& l() const;

    void setB(bool aValue) { _b = aValue; }
    void setI(std::int32_t aValue) { _i = aValue; }
    void setF(float aValue) { _f = aValue; }
    void setS(std::string aValue) { _s = std::move(aValue); }
    void setD(EntryDict aValue) { _d = std::move(aValue); }
    void setL(EntryList aValue) { _l = std::move(aValue); }

    // True for DICT and LIST.
    bool IsComplexProp() const { return type == DICT || type == LIST; }

    // "BOOL", "INT", "FLOAT", "STRING", "DICT", "LIST" ("?" otherwise).
    static const char* KindName(EntryType aType);

private:
    bool _b = false;
    std::int32_t _i = 0;
    float _f = 0.0f;
    std::string _s;
    EntryDict _d;
    EntryList _l;
};
