/*
 * Builds indented JSON text in pOut while checking that the calls form a valid document. pStack
 * holds one level for each open container with its count of entries, and pHaveKey marks a key
 * still waiting for its value. Values pass through pBeforeValue(), which places separators and
 * throws std::logic_error on misuse; key() and pClose() make their own checks.
 */
#include "engine/core/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace engine {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
size_t pUtf8Length(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + n > s.size()) {
        return 0;
    }
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not text.
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The minimum for each length catches overlong forms: C0 80 decodes to 0, below the 0x80 that
    // two bytes must reach.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return n;
}

} // namespace

std::string JsonWriter::quote(std::string_view aText) {
    std::string out = "\"";
    for (size_t i = 0; i < aText.size();) {
        const unsigned char c = static_cast<unsigned char>(aText[i]);
        const size_t n = pUtf8Length(aText, i);
        if (n == 0) {
            // Only one byte is skipped, so a valid character right after a bad byte is still
            // found.
            out += "\xEF\xBF\xBD"; // U+FFFD
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(aText.substr(i, n));
            i += n;
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
    out += "\"";
    return out;
}

void JsonWriter::pNewLine(size_t aDepth) {
    pOut += '\n';
    pOut.append(aDepth * 2, ' ');
}

void JsonWriter::pBeforeValue() {
    // With no container open, text already in pOut means the single top-level value has been
    // started.
    if (pStack.empty()) {
        if (!pOut.empty()) {
            throw std::logic_error("JsonWriter: a second value at the top");
        }
        return;
    }
    Level& level = pStack.back();
    if (level.isObject) {
        if (!pHaveKey) {
            throw std::logic_error("JsonWriter: a value in an object needs a key");
        }
        pHaveKey = false;
        return; // the key wrote the separator
    }
    pOut += level.count > 0 ? "," : "";
    pNewLine(pStack.size());
    ++level.count;
}

JsonWriter& JsonWriter::key(std::string_view aKey) {
    // pHaveKey refuses a second key while the first still lacks its value.
    if (pStack.empty() || !pStack.back().isObject || pHaveKey) {
        throw std::logic_error("JsonWriter: a key outside an object");
    }
    Level& level = pStack.back();
    pOut += level.count > 0 ? "," : "";
    pNewLine(pStack.size());
    ++level.count;
    pOut += quote(aKey);
    pOut += ": ";
    // Tells pBeforeValue() to let the next value follow on the same line, with no comma or new
    // line of its own.
    pHaveKey = true;
    return *this;
}

JsonWriter& JsonWriter::beginObject() {
    pBeforeValue();
    pOut += '{';
    // Pushed only after pBeforeValue(), so the container is counted and indented as an entry of
    // its parent.
    pStack.push_back({true, 0});
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    pBeforeValue();
    pOut += '[';
    pStack.push_back({false, 0});
    return *this;
}

void JsonWriter::pClose(char aBracket) {
    const bool isObject = aBracket == '}';
    // A pending key also blocks the close, since the object would end in a key with no value.
    if (pStack.empty() || pStack.back().isObject != isObject || pHaveKey) {
        throw std::logic_error("JsonWriter: a close that does not match");
    }
    // Read before the level is popped. An empty container stays on one line as {} or [], and
    // otherwise the bracket is indented to the parent's depth.
    const bool any = pStack.back().count > 0;
    pStack.pop_back();
    if (any) {
        pNewLine(pStack.size());
    }
    pOut += aBracket;
}

JsonWriter& JsonWriter::endObject() {
    pClose('}');
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    pClose(']');
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view aText) {
    pBeforeValue();
    pOut += quote(aText);
    return *this;
}

JsonWriter& JsonWriter::value(bool aValue) {
    pBeforeValue();
    pOut += aValue ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::value(long long aValue) {
    pBeforeValue();
    pOut += std::to_string(aValue);
    return *this;
}

JsonWriter& JsonWriter::value(unsigned long long aValue) {
    pBeforeValue();
    pOut += std::to_string(aValue);
    return *this;
}

JsonWriter& JsonWriter::value(double aValue) {
    if (!std::isfinite(aValue)) {
        // Infinities and NaN have no JSON form. Returning before pBeforeValue() matters, because
        // null() calls it and a second call would add another separator or throw for a missing
        // key.
        return null();
    }
    pBeforeValue();
    char buf[64];
    // Gives the shortest text that reads back as the same double, whatever the locale. 3.0 comes
    // out as 3 and gains .0 below, while 1e+30 already has its e.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, aValue);
    std::string text(buf, ec == std::errc() ? end : buf);
    // A whole number still reads as a double.
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    pOut += text;
    return *this;
}

JsonWriter& JsonWriter::null() {
    pBeforeValue();
    pOut += "null";
    return *this;
}

} // namespace engine
