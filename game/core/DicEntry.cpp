/*
 * Implements a string-keyed map that keeps insertion order, and the kind-checked reads of the
 * values it holds. A vector of items decides the order; above eight items a hash index of
 * positions is kept beside it to speed up lookups. Lookups by key share one search, and a change
 * to the vector must leave the index either matching it or empty. The typed reads compare the kind
 * first and raise GameError on a mismatch.
 */
#include "game/core/DicEntry.h"

#include "game/core/GameError.h"

// ---- EntryDict ----

namespace {
inline std::size_t pHash(std::string_view aKey) {
    return std::hash<std::string_view>{}(aKey);
}
} // namespace

std::ptrdiff_t EntryDict::pIndexOf(std::string_view aKey) const {
    if (!pIndex.empty()) {
        // The size is a power of two, so 32 slots give mask 31 and a probe past slot 31 wraps to
        // 0. For a missing key the loop ends only at an empty slot, which exists because at least
        // half the slots stay free.
        const std::size_t mask = pIndex.size() - 1;
        for (std::size_t slot = pHash(aKey) & mask;; slot = (slot + 1) & mask) {
            std::uint32_t item = pIndex[slot];
            if (item == 0) {
                return -1;
            }
            if (pItems[item - 1].first == aKey) {
                return static_cast<std::ptrdiff_t>(item - 1);
            }
        }
    }
    for (std::size_t n = 0; n < pItems.size(); ++n) {
        if (pItems[n].first == aKey) {
            return static_cast<std::ptrdiff_t>(n);
        }
    }
    return -1;
}

// Needs a non-empty index with a free slot and an item not indexed yet, since duplicates are not
// looked for.
void EntryDict::pIndexInsert(std::uint32_t anItem) {
    const std::size_t mask = pIndex.size() - 1;
    std::size_t slot = pHash(pItems[anItem].first) & mask;
    while (pIndex[slot] != 0) {
        slot = (slot + 1) & mask;
    }
    pIndex[slot] = anItem + 1;
}

void EntryDict::pRebuildIndex() {
    pIndex.clear();
    // An empty index sends pIndexOf to the linear scan. Above the limit, 9 items get 32 slots,
    // while 17 items need 34 and so get 64.
    if (pItems.size() <= kIndexFrom) {
        return;
    }
    std::size_t slots = 32;
    while (slots < pItems.size() * 2) {
        slots *= 2;
    }
    pIndex.assign(slots, 0);
    for (std::size_t n = 0; n < pItems.size(); ++n) {
        pIndexInsert(static_cast<std::uint32_t>(n));
    }
}

DicEntry* EntryDict::find(std::string_view aKey) const {
    std::ptrdiff_t n = pIndexOf(aKey);
    return n < 0 ? nullptr : pItems[static_cast<std::size_t>(n)].second.get();
}

DicEntryPtr EntryDict::get(std::string_view aKey) const {
    std::ptrdiff_t n = pIndexOf(aKey);
    return n < 0 ? DicEntryPtr() : pItems[static_cast<std::size_t>(n)].second;
}

const DicEntryPtr& EntryDict::at(std::string_view aKey) const {
    std::ptrdiff_t n = pIndexOf(aKey);
    if (n < 0) {
        throw GameError("The given key '" + std::string(aKey) +
                        "' was not present in the dictionary.");
    }
    return pItems[static_cast<std::size_t>(n)].second;
}

// aKey is moved from only when appended; replacing keeps the stored key, its place and its index
// slot.
void EntryDict::set(std::string&& aKey, DicEntryPtr anEntry) {
    std::ptrdiff_t n = pIndexOf(aKey);
    if (n >= 0) {
        pItems[static_cast<std::size_t>(n)].second = std::move(anEntry);
        return;
    }
    if (pItems.empty()) {
        pItems.reserve(4);
    }
    pItems.emplace_back(std::move(aKey), std::move(anEntry));
    // Both branches hash the key from pItems, so the append comes first. The 9th item builds the
    // index, the 10th to 16th are inserted, and the 17th forces a larger one.
    if (pItems.size() > kIndexFrom && pItems.size() * 2 > pIndex.size()) {
        pRebuildIndex();
    } else if (!pIndex.empty()) {
        pIndexInsert(static_cast<std::uint32_t>(pItems.size() - 1));
    }
}

void EntryDict::set(std::string_view aKey, DicEntryPtr anEntry) {
    std::ptrdiff_t n = pIndexOf(aKey);
    if (n >= 0) {
        pItems[static_cast<std::size_t>(n)].second = std::move(anEntry);
        return;
    }
    set(std::string(aKey), std::move(anEntry));
}

bool EntryDict::erase(std::string_view aKey) {
    std::ptrdiff_t n = pIndexOf(aKey);
    if (n < 0) {
        return false;
    }
    pItems.erase(pItems.begin() + n);
    // Items behind the erased one moved down a place, so their indexed positions no longer hold.
    pRebuildIndex();
    return true;
}

void EntryDict::clear() {
    pItems.clear();
    pIndex.clear();
}

std::vector<std::string> EntryDict::keys() const {
    std::vector<std::string> out;
    out.reserve(pItems.size());
    for (const auto& item : pItems) {
        out.push_back(item.first);
    }
    return out;
}

// ---- DicEntry ----

bool DicEntry::b() const {
    // Setters leave the type alone, so setB on an INT entry stores a value this read still
    // refuses.
    if (type != BOOL) {
        throw GameError("Got uninitialized boolean");
    }
    return _b;
}

std::int32_t DicEntry::i() const {
    if (type != INT) {
        throw GameError("Got uninitialized int");
    }
    return _i;
}

float DicEntry::f() const {
    if (type != FLOAT) {
        throw GameError("Got uninitialized float");
    }
    return _f;
}

const std::string& DicEntry::s() const {
    if (type != STRING) {
        throw GameError("Got uninitialized string");
    }
    return _s;
}

EntryDict& DicEntry::d() {
    if (type != DICT) {
        throw GameError("Got uninitialized dictionary");
    }
    return _d;
}

const EntryDict& DicEntry::d() const {
    if (type != DICT) {
        throw GameError("Got uninitialized dictionary");
    }
    return _d;
}

EntryList& DicEntry::l() {
    if (type != LIST) {
        throw GameError("Got uninitialized list");
    }
    return _l;
}

const EntryList& DicEntry::l() const {
    if (type != LIST) {
        throw GameError("Got uninitialized list");
    }
    return _l;
}

const char* DicEntry::KindName(EntryType aType) {
    switch (aType) {
    case BOOL:
        return "BOOL";
    case INT:
        return "INT";
    case FLOAT:
        return "FLOAT";
    case STRING:
        return "STRING";
    case DICT:
        return "DICT";
    case LIST:
        return "LIST";
    }
    return "?";
}
