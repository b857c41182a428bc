// OrderedMap<V>: a small insertion-ordered, case-sensitive map from string to
// V, for the player-data maps of Data (equippedPimps, queuedGadgets,
// upgradedLevels), whose order is the order written to the save text.
// Linear lookups: these maps hold a handful of keys. Not for big tables.
#pragma once

#include "game/core/GameError.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

template <typename V> class OrderedMap {
public:
    using value_type = std::pair<std::string, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> anItems) {
        for (const auto& item : anItems) {
            set(item.first, item.second);
        }
    }

    std::size_t size() const { return pItems.size(); }
    bool empty() const { return pItems.empty(); }
    iterator begin() { return pItems.begin(); }
    iterator end() { return pItems.end(); }
    const_iterator begin() const { return pItems.begin(); }
    const_iterator end() const { return pItems.end(); }

    V* find(std::string_view aKey) {
        for (auto& item : pItems) {
            if (item.first == aKey) {
                return &item.second;
            }
        }
        return nullptr;
    }
    const V* find(std::string_view aKey) const { return const_cast<OrderedMap*>(this)->find(aKey); }
    bool contains(std::string_view aKey) const { return find(aKey) != nullptr; }

    // Raises GameError "The given key 'KEY' was not present in the dictionary."
    V& at(std::string_view aKey) {
        if (V* v = find(aKey)) {
            return *v;
        }
        throw GameError("The given key '" + std::string(aKey) +
                        "' was not present in the dictionary.");
    }
    const V& at(std::string_view aKey) const { return const_cast<OrderedMap*>(this)->at(aKey); }

    // The value under aKey, appended default-made when missing.
    V& operator[](std::string_view aKey) {
        if (V* v = find(aKey)) {
            return *v;
        }
        pItems.emplace_back(std::string(aKey), V{});
        return pItems.back().second;
    }
    void set(std::string_view aKey, V aValue) { (*this)[aKey] = std::move(aValue); }
    bool erase(std::string_view aKey) {
        for (auto it = pItems.begin(); it != pItems.end(); ++it) {
            if (it->first == aKey) {
                pItems.erase(it);
                return true;
            }
        }
        return false;
    }
    void clear() { pItems.clear(); }

    bool operator==(const OrderedMap& anOther) const { return pItems == anOther.pItems; }

private:
    std::vector<value_type> pItems;
};
