/*
 * Converts between JSON text and FieldValue trees, and gives checked access to the kinds a value
 * can hold. parseJson() walks an ordered tree so that maps keep the order of the text, and
 * toJson() recurses the other way through toJsonValue(). The as...() accessors throw through
 * mismatch(), while find() answers null instead.
 */
#include "engine/core/Field.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace engine {
namespace {

FieldValue fromJson(const nlohmann::json& j) {
    switch (j.type()) {
    case nlohmann::json::value_t::null:
        return FieldValue();
    case nlohmann::json::value_t::boolean:
        return FieldValue(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        // All JSON numbers become doubles, so integers beyond 2^53 can lose their last digits.
        return FieldValue(j.get<double>());
    case nlohmann::json::value_t::string:
        return FieldValue(j.get<std::string>());
    case nlohmann::json::value_t::array: {
        FieldValue::List l;
        l.reserve(j.size());
        for (const auto& e : j) {
            l.push_back(fromJson(e));
        }
        return FieldValue(std::move(l));
    }
    case nlohmann::json::value_t::object: {
        FieldValue::Map m;
        for (auto it = j.begin(); it != j.end(); ++it) {
            m.emplace_back(it.key(), fromJson(it.value()));
        }
        return FieldValue(std::move(m));
    }
    default:
        return FieldValue();
    }
}

nlohmann::ordered_json toJsonValue(const FieldValue& v) {
    if (v.isNull()) {
        return nullptr;
    }
    if (v.isBool()) {
        return v.asBool();
    }
    if (v.isNumber()) {
        // A number is written as a double, so 5 read from text comes back out as 5.0.
        return v.asNumber();
    }
    if (v.isString()) {
        return v.asString();
    }
    if (v.isList()) {
        auto a = nlohmann::ordered_json::array();
        for (const auto& e : v.asList()) {
            a.push_back(toJsonValue(e));
        }
        return a;
    }
    // Only a map is left at this point. A new kind of value needs its own test above, or asMap()
    // throws here.
    auto o = nlohmann::ordered_json::object();
    for (const auto& [k, e] : v.asMap()) {
        // Assigning by key means that a key repeated in the map is written once, with its last
        // value.
        o[k] = toJsonValue(e);
    }
    return o;
}

[[noreturn]] void mismatch(const char* expected) {
    throw std::runtime_error(std::string("field value is not a ") + expected);
}

} // namespace

bool FieldValue::asBool() const {
    if (!isBool()) {
        mismatch("bool");
    }
    return std::get<bool>(pValue);
}

double FieldValue::asNumber() const {
    // A bool also reads as a number, true as 1 and false as 0. The reverse does not hold: asBool()
    // throws on a number.
    if (isBool()) {
        return std::get<bool>(pValue) ? 1.0 : 0.0;
    }
    if (!isNumber()) {
        mismatch("number");
    }
    return std::get<double>(pValue);
}

const std::string& FieldValue::asString() const {
    if (!isString()) {
        mismatch("string");
    }
    return std::get<std::string>(pValue);
}

const FieldValue::List& FieldValue::asList() const {
    if (!isList()) {
        mismatch("list");
    }
    return std::get<List>(pValue);
}

const FieldValue::Map& FieldValue::asMap() const {
    if (!isMap()) {
        mismatch("map");
    }
    return std::get<Map>(pValue);
}

const FieldValue* FieldValue::find(const std::string& key) const {
    if (!isMap()) {
        return nullptr;
    }
    // A linear scan in which the first match wins. The pointer refers into this value's own
    // storage, so changing or destroying the map can leave it dangling.
    for (const auto& [k, v] : std::get<Map>(pValue)) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

FieldValue FieldValue::parseJson(const std::string& text) {
    // Keep the data's key order: parse into an ordered tree.
    auto j = nlohmann::ordered_json::parse(text);
    // A std::function lets the lambda call itself by name. Malformed text has already thrown in
    // parse() above.
    std::function<FieldValue(const nlohmann::ordered_json&)> conv =
        [&](const nlohmann::ordered_json& e) -> FieldValue {
        if (e.is_object()) {
            Map m;
            for (auto it = e.begin(); it != e.end(); ++it) {
                m.emplace_back(it.key(), conv(it.value()));
            }
            return FieldValue(std::move(m));
        }
        if (e.is_array()) {
            List l;
            for (const auto& x : e) {
                l.push_back(conv(x));
            }
            return FieldValue(std::move(l));
        }
        // Only scalars get this far. Sending an object through plain json would sort its keys,
        // turning b, a into a, b.
        return fromJson(nlohmann::json(e));
    };
    return conv(j);
}

std::string FieldValue::toJson() const {
    return toJsonValue(*this).dump();
}

} // namespace engine
