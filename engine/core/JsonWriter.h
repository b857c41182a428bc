// A small streaming JSON writer for the game's reports: objects and arrays
// opened and closed in order, keys in the order written, two-space indents.
// Numbers are written so that they read back exactly (shortest form); a
// whole-valued double keeps a ".0". Text that is not valid UTF-8 is written
// with U+FFFD in place of the bad bytes, so a report always parses. Not a
// reader and not a document model.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // The next value's key (inside an object).
    JsonWriter& key(std::string_view aKey);

    JsonWriter& value(std::string_view aText);
    JsonWriter& value(const char* aText) { return value(std::string_view(aText)); }
    JsonWriter& value(const std::string& aText) { return value(std::string_view(aText)); }
    JsonWriter& value(bool aValue);
    JsonWriter& value(int aValue) { return value(static_cast<long long>(aValue)); }
    JsonWriter& value(long aValue) { return value(static_cast<long long>(aValue)); }
    JsonWriter& value(long long aValue);
    JsonWriter& value(unsigned long long aValue);
    JsonWriter& value(unsigned long aValue) {
        return value(static_cast<unsigned long long>(aValue));
    }
    JsonWriter& value(double aValue); // NaN and infinity are written as null
    JsonWriter& null();

    // Shorthands: key then value.
    template <class T> JsonWriter& field(std::string_view aKey, const T& aValue) {
        key(aKey);
        return value(aValue);
    }
    JsonWriter& nullField(std::string_view aKey) {
        key(aKey);
        return null();
    }

    // The text so far (complete once every container is closed).
    const std::string& str() const { return pOut; }

    // aText as a JSON string literal, quotes included.
    static std::string quote(std::string_view aText);

private:
    void pBeforeValue();
    void pNewLine(size_t aDepth);
    void pClose(char aBracket);

    struct Level {
        bool isObject = false;
        int count = 0;
    };
    std::string pOut;
    std::vector<Level> pStack;
    bool pHaveKey = false;
};

} // namespace engine
