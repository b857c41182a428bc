// Field values as scene and template data carry them: a small JSON-like value.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class FieldValue {
public:
    using List = std::vector<FieldValue>;
    using Map = std::vector<std::pair<std::string, FieldValue>>; // keeps the data's order

    FieldValue() = default;
    FieldValue(std::nullptr_t) {}
    FieldValue(bool b) : pValue(b) {}
    FieldValue(int i) : pValue(static_cast<double>(i)) {}
    FieldValue(double d) : pValue(d) {}
    FieldValue(float f) : pValue(static_cast<double>(f)) {}
    FieldValue(const char* s) : pValue(std::string(s)) {}
    FieldValue(std::string s) : pValue(std::move(s)) {}
    FieldValue(List l) : pValue(std::move(l)) {}
    FieldValue(Map m) : pValue(std::move(m)) {}

    bool isNull() const { return pValue.index() == 0; }
    bool isBool() const { return std::holds_alternative<bool>(pValue); }
    bool isNumber() const { return std::holds_alternative<double>(pValue); }
    bool isString() const { return std::holds_alternative<std::string>(pValue); }
    bool isList() const { return std::holds_alternative<List>(pValue); }
    bool isMap() const { return std::holds_alternative<Map>(pValue); }

    // Each throws std::runtime_error naming the expected kind on a mismatch.
    bool asBool() const;
    double asNumber() const;
    const std::string& asString() const;
    const List& asList() const;
    const Map& asMap() const;
    // Map lookup; null when absent or not a map.
    const FieldValue* find(const std::string& key) const;

    // JSON text in and out (scene and template files, glTF extras).
    static FieldValue parseJson(const std::string& text);
    std::string toJson() const;

private:
    std::variant<std::monostate, bool, double, std::string, List, Map> pValue;
};

} // namespace engine
