/*
 * Turns line-based text into a tree of entries and back. Reader walks the text once with a single
 * position, pProgress: each line is a comment, a property, or the begin or end of a named set, and
 * its value is read by recursive descent into the root dictionary or the open set. Plain values
 * get their kind from pMakeBaseValue, which tries the number parsers first. Writing goes through
 * pSaveProp, which recurses over the same tree and emits the syntax the reader expects.
 */
#include "game/core/TextLoader.h"

#include "engine/core/Log.h"
#include "game/core/GameError.h"

#include <charconv>
#include <cstdlib>
#include <memory>

namespace {

inline bool pIsBlank(char c) {
    return c == ' ' || c == '\t';
}

inline bool pIsDigit(char c) {
    return c >= '0' && c <= '9';
}

// [+-]? digits, fitting a 32-bit signed int.
bool pParseInt(std::string_view aText, std::int32_t& anOut) {
    const char* first = aText.data();
    const char* last = first + aText.size();
    if (first != last && *first == '+') {
        ++first;
        // from_chars takes no plus sign, so it was skipped above; without this check "+-5" would
        // then pass as -5.
        if (first != last && *first == '-') {
            return false;
        }
    }
    if (first == last) {
        return false;
    }
    auto [ptr, ec] = std::from_chars(first, last, anOut, 10);
    // The whole text must be used up and fit: "12a" stops at the a, and 3000000000 is out of
    // range, so both return false. The second then becomes a float in pMakeBaseValue.
    return ec == std::errc() && ptr == last;
}

// [+-]? (digits [. digits*] | . digits) ([eE] [+-]? digits)? ; no inf/nan, no hex.
bool pParseFloat(std::string_view aText, float& anOut) {
    // This scan checks the grammar by hand before any conversion, because from_chars on its own
    // would also accept inf and nan.
    std::size_t n = 0;
    const std::size_t len = aText.size();
    if (n < len && (aText[n] == '+' || aText[n] == '-')) {
        ++n;
    }
    std::size_t digits = 0;
    while (n < len && pIsDigit(aText[n])) {
        ++n;
        ++digits;
    }
    if (n < len && aText[n] == '.') {
        ++n;
        while (n < len && pIsDigit(aText[n])) {
            ++n;
            ++digits;
        }
    }
    // Refuses an empty text, a lone sign and a lone point. The read of aText[0] below relies on
    // this, since a text with a digit is not empty.
    if (digits == 0) {
        return false;
    }
    if (n < len && (aText[n] == 'e' || aText[n] == 'E')) {
        ++n;
        if (n < len && (aText[n] == '+' || aText[n] == '-')) {
            ++n;
        }
        std::size_t expDigits = 0;
        while (n < len && pIsDigit(aText[n])) {
            ++n;
            ++expDigits;
        }
        // An exponent mark needs digits after it, so "1e" and "1e+" are not numbers and end up as
        // strings.
        if (expDigits == 0) {
            return false;
        }
    }
    if (n != len) {
        return false;
    }
    // from_chars takes a '-' but no '+'.
    const char* first = aText.data() + (aText[0] == '+' ? 1 : 0);
    const char* last = aText.data() + len;
    auto [ptr, ec] = std::from_chars(first, last, anOut, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Overflow to infinity, underflow to zero or a denormal, as strtof does.
        std::string copy(aText);
        // strtof needs a terminated string, which a view does not promise, hence the copy. "1e50"
        // becomes infinity here.
        anOut = std::strtof(copy.c_str(), nullptr);
        return true;
    }
    return ec == std::errc() && ptr == last;
}

// The order decides the kind: every integer text is also a valid float text, so the integer parser
// must go first. "5" gives INT, "5.0" FLOAT, "True" BOOL, while "TRUE" and an empty text stay
// strings.
DicEntryPtr pMakeBaseValue(std::string_view aText) {
    std::int32_t i = 0;
    if (pParseInt(aText, i)) {
        return std::make_shared<DicEntry>(i);
    }
    float f = 0.0f;
    if (pParseFloat(aText, f)) {
        return std::make_shared<DicEntry>(f);
    }
    if (aText == "true" || aText == "True") {
        return std::make_shared<DicEntry>(true);
    }
    if (aText == "false" || aText == "False") {
        return std::make_shared<DicEntry>(false);
    }
    return std::make_shared<DicEntry>(aText);
}

// The reader's state. One per read:
// reads never nest, and a local object keeps the hot fields in registers.
class Reader {
public:
    // The text is held as a view and the dictionary by reference, so both must outlive the reader.
    Reader(std::string_view aText, EntryDict& aVarDic)
        : pText(aText), pTextLength(aText.size()), pDictionaryVar(aVarDic) {}

    void Run() {
        // Ends because pParseLine either reaches the end of the text or moves past at least one
        // CR.
        while (pProgress < pTextLength) {
            pParseLine();
        }
    }

private:
    std::string_view pText;
    std::size_t pProgress = 0;
    std::size_t pTextLength = 0;
    EntryDict& pDictionaryVar;
    std::string pCurrentParseSetName; // empty: no set open
    // Shares its entry with the root dictionary, so properties read into the open set show up
    // there at once.
    DicEntryPtr pCurrentSet;

    void pSkipBlanks() {
        while (pProgress < pTextLength && pIsBlank(pText[pProgress])) {
            ++pProgress;
        }
    }

    bool pAt(char c) const { return pProgress < pTextLength && pText[pProgress] == c; }

    [[noreturn]] void pFailLiteral(std::string_view aLiteral) const {
        // Quotes up to ten characters on either side of the position, cut off at the ends of the
        // text.
        std::size_t from = pProgress >= 10 ? pProgress - 10 : 0;
        std::size_t to = pProgress + 10 < pTextLength ? pProgress + 10 : pTextLength;
        if (from > pTextLength) {
            from = pTextLength;
        }
        std::string message = "Did not read ";
        message += aLiteral;
        message += " in the following ";
        message += pText.substr(from, to - from);
        throw GameError(message);
    }

    void pReadString(std::string_view aLiteral) {
        if (pText.substr(pProgress).starts_with(aLiteral)) {
            pProgress += aLiteral.size();
            return;
        }
        // The position has not moved, so the message shows the place where the literal was
        // expected.
        pFailLiteral(aLiteral);
    }

    // Up to the first blank, ",", aStop (when not 0), CR or the end of the text.
    std::string_view pGetIdentifier(char aStop) {
        std::size_t start = pProgress;
        while (pProgress < pTextLength) {
            char c = pText[pProgress];
            if (pIsBlank(c) || c == ',' || c == '\r' || (aStop != 0 && c == aStop)) {
                break;
            }
            ++pProgress;
        }
        // An empty identifier is an error, as for a line that starts with a comma or a "#"
        // followed directly by ":".
        if (pProgress == start) {
            throw GameError("Failed to read identifier at character " + std::to_string(pProgress));
        }
        return pText.substr(start, pProgress - start);
    }

    // Up to (not including) CR, ",", "]", "/" or the end; trailing blanks dropped.
    DicEntryPtr pGetBaseValue() {
        std::size_t start = pProgress;
        while (pProgress < pTextLength) {
            char c = pText[pProgress];
            // Stopping at a slash keeps a trailing comment out of the value: "5 // five" is cut to
            // "5 ", loses its blank and reads as INT 5.
            if (c == '\r' || c == ',' || c == ']' || c == '/') {
                break;
            }
            ++pProgress;
        }
        std::size_t end = pProgress;
        while (end > start && pIsBlank(pText[end - 1])) {
            --end;
        }
        return pMakeBaseValue(pText.substr(start, end - start));
    }

    // Reads one value at the current position and stores it under aKey. No bracket means a plain
    // value, "[" followed directly by "#" a dictionary, and any other "[" a list. aDepth counts
    // the dictionaries already open around the value.
    void pParseValue(EntryDict& anInto, std::string_view aKey, int aDepth) {
        if (!pAt('[')) {
            anInto.set(aKey, pGetBaseValue());
            return;
        }
        if (pProgress + 1 < pTextLength && pText[pProgress + 1] == '#') {
            // Bounds the recursion and so the stack use. The outermost dictionary has depth 0, so
            // 256 levels are accepted and the next one raises.
            if (aDepth >= TextLoader::kMaxNesting) {
                throw GameError("Dictionaries nested too deeply at character " +
                                std::to_string(pProgress));
            }
            auto entry = std::make_shared<DicEntry>(EntryDict{});
            // Stored before its contents are read, so an error further in leaves the part read so
            // far in place.
            anInto.set(aKey, entry);
            EntryDict& dict = entry->d();
            ++pProgress; // "["
            for (;;) {
                pSkipBlanks();
                pReadString("#");
                std::string_view key = pGetIdentifier(':');
                pSkipBlanks();
                pReadString(":");
                pSkipBlanks();
                // Only dictionary values recurse, so "[#a:1,#b:[#c:2]]" gives a as 1 and b as a
                // dictionary holding c.
                pParseValue(dict, key, aDepth + 1);
                pSkipBlanks();
                if (pAt(',')) {
                    ++pProgress;
                    continue;
                }
                break;
            }
            pSkipBlanks();
            pReadString("]");
            return;
        }
        auto entry = std::make_shared<DicEntry>(EntryList{});
        anInto.set(aKey, entry);
        EntryList& list = entry->l();
        ++pProgress; // "["
        pSkipBlanks();
        // Without this case "[]" would give a list with one empty string instead of an empty list.
        if (pAt(']')) {
            ++pProgress;
            return;
        }
        for (;;) {
            pSkipBlanks();
            // Elements are read as plain values, so neither a list nor a dictionary can open
            // inside a list.
            list.push_back(pGetBaseValue());
            pSkipBlanks();
            if (pAt(',')) {
                ++pProgress;
                continue;
            }
            break;
        }
        pSkipBlanks();
        pReadString("]");
    }

    void pParsePropertyLine(EntryDict& anInto) {
        // With no stop character, a colon may be part of a key here, unlike in a dictionary.
        std::string_view key = pGetIdentifier(0);
        pSkipBlanks();
        pParseValue(anInto, key, 0);
    }

    // "_Begin" in the rest of the line, searched up to the CR or a "//".
    bool pLineOpensSet() const {
        std::size_t eol = pText.find('\r', pProgress);
        if (eol == std::string_view::npos) {
            eol = pTextLength;
        }
        std::string_view rest = pText.substr(pProgress, eol - pProgress);
        // A "_Begin" that appears only in a trailing comment must not open a set.
        std::size_t comment = rest.find("//");
        if (comment != std::string_view::npos) {
            rest = rest.substr(0, comment);
        }
        return rest.find("_Begin") != std::string_view::npos;
    }

    void pSkipRestOfLine() {
        // Lines end at CR, with the LF after it optional here; an LF alone does not end a line.
        // Whatever follows the parsed part, such as a comment, is dropped.
        std::size_t cr = pText.find('\r', pProgress);
        if (cr == std::string_view::npos) {
            pProgress = pTextLength;
            return;
        }
        pProgress = cr + 1;
        if (pAt('\n')) {
            ++pProgress;
        }
    }

    void pParseLine() {
        pSkipBlanks();
        if (pProgress >= pTextLength) {
            return;
        }
        char c = pText[pProgress];
        if (c == '\r') {
            // Applies to blank lines only: their CR must be followed by LF. The position stays on
            // the CR, and pSkipRestOfLine steps over both.
            if (!(pProgress + 1 < pTextLength && pText[pProgress + 1] == '\n')) {
                throw GameError("No Line Feed (/n) after a Carriage Return (/r)");
            }
        } else if (c == '/' && pProgress + 1 < pTextLength && pText[pProgress + 1] == '/') {
            // comment line
        } else if (pCurrentParseSetName.empty()) {
            if (pLineOpensSet()) {
                // The name ends at the first underscore, so a set name cannot contain one:
                // "My_Set_Begin" reads "My" and then raises because "_Begin" does not follow.
                std::string_view name = pGetIdentifier('_');
                pReadString("_Begin");
                pCurrentSet = std::make_shared<DicEntry>(EntryDict{});
                pDictionaryVar.set(name, pCurrentSet);
                pCurrentParseSetName.assign(name);
            } else {
                pParsePropertyLine(pDictionaryVar);
            }
        } else {
            // Only the end mark with the open set's own name closes it. Sets do not nest: an
            // "Other_Begin" line in here is read as a property with that key.
            std::string_view rest = pText.substr(pProgress);
            if (rest.starts_with(pCurrentParseSetName) &&
                rest.substr(pCurrentParseSetName.size()).starts_with("_End")) {
                // The 4 is the length of "_End".
                pProgress += pCurrentParseSetName.size() + 4;
                pCurrentParseSetName.clear();
                pCurrentSet.reset();
            } else {
                pParsePropertyLine(pCurrentSet->d());
            }
        }
        pSkipRestOfLine();
    }
};

void pSaveProp(std::string& anOut, const DicEntry& anEntry) {
    // Large enough for any 32-bit integer and for the shortest form of a float, so the error code
    // of to_chars is not checked.
    char buf[64];
    switch (anEntry.type) {
    case DicEntry::BOOL:
        anOut += anEntry.b() ? "true" : "false";
        return;
    case DicEntry::INT: {
        auto r = std::to_chars(buf, buf + sizeof buf, anEntry.i());
        anOut.append(buf, r.ptr);
        return;
    }
    case DicEntry::FLOAT: {
        // Writes the shortest text that converts back to the same float. A whole value loses its
        // point: 5.0 is written as "5", which reads back as INT.
        auto r = std::to_chars(buf, buf + sizeof buf, anEntry.f());
        anOut.append(buf, r.ptr);
        return;
    }
    case DicEntry::STRING:
        anOut += anEntry.s();
        return;
    case DicEntry::DICT: {
        const EntryDict& dict = anEntry.d();
        // Written out, an empty dictionary would be "[]", which the reader takes for an empty
        // list, so it is refused.
        if (dict.empty()) {
            throw GameError(
                "Attempted to write an empty dictionary, this is currently not possible.");
        }
        anOut += '[';
        bool first = true;
        for (const auto& [key, value] : dict) {
            if (!first) {
                anOut += ',';
            }
            first = false;
            anOut += '#';
            anOut += key;
            anOut += ':';
            pSaveProp(anOut, *value);
        }
        anOut += ']';
        return;
    }
    // An empty list is written as "[]" and reads back as an empty list.
    case DicEntry::LIST: {
        anOut += '[';
        bool first = true;
        for (const DicEntryPtr& value : anEntry.l()) {
            if (!first) {
                anOut += ',';
            }
            first = false;
            pSaveProp(anOut, *value);
        }
        anOut += ']';
        return;
    }
    }
}

} // namespace

TextLoader::TextLoader() {
    throw GameError(
        "There's no need to create an instance of this class. Use TextLoader.loadText instead.");
}

void TextLoader::LoadText(std::string_view aTextFileData, EntryDict& aVarDic) {
    Reader reader(aTextFileData, aVarDic);
    reader.Run();
}

std::string TextLoader::SaveText(const EntryDict& aVarDic) {
    const DicEntry* list = aVarDic.find("SaveList");
    if (list == nullptr) {
        throw GameError("TextLoader::saveText, no save list was given or found");
    }
    std::vector<std::string> names;
    for (const DicEntryPtr& name : list->l()) {
        names.push_back(name->s());
    }
    return SaveText(aVarDic, names);
}

std::string TextLoader::SaveText(const EntryDict& aVarDic,
                                 const std::vector<std::string>& aSaveList) {
    std::string pSaveString;
    for (const std::string& name : aSaveList) {
        const DicEntry* entry = aVarDic.find(name);
        if (entry == nullptr) {
            engine::log::error(
                "TextLoader::saveText, property " + name +
                " was not found in given dictionary! Saving of this property is skipped.");
            continue;
        }
        pSaveString += name;
        pSaveString += ' ';
        // An empty dictionary anywhere inside the entry raises here, and the caller then gets no
        // text at all, not even the lines already built.
        pSaveProp(pSaveString, *entry);
        // The CR is required, since the reader splits lines on it.
        pSaveString += "\r\n";
    }
    return pSaveString;
}

// Gives the value without name or line end, and raises on an empty dictionary just as saving does.
std::string TextLoader::ValueText(const DicEntry& anEntry) {
    std::string out;
    pSaveProp(out, anEntry);
    return out;
}
