/*
 * Looks up interface texts by key in a tab-separated table whose header row names the languages
 * and whose other rows hold a key and its texts in the same column order. Attaching reads the
 * language from Prefs; the table is parsed only at the first lookup, through pEnsureLoaded. Get
 * picks the column of the current language and falls back when it has no text there.
 */
#include "engine/ui/Localization.h"

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

#include <sstream>

namespace engine {
namespace {
// Empty cells are kept so that columns stay lined up with the header: "a\t\tb" gives "a", "" and
// "b". There is at least one cell, even for an empty line, which loadTable relies on when it takes
// cells[0].
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        out.push_back(
            line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) {
            break;
        }
        start = tab + 1;
    }
    return out;
}
} // namespace

void Localization::onAttached() {
    pLoaded = false;
    // Every scene's table starts in the player's language.
    pLanguage = Prefs::instance().getString("Language", kDefaultLanguage);
}

void Localization::pEnsureLoaded() const {
    if (pLoaded) {
        return;
    }
    // Set even when there is no table, so a table assigned after the first lookup is not read
    // until the component is attached again.
    pLoaded = true;
    if (table) {
        const_cast<Localization*>(this)->loadTable(table->text);
    }
}

// Replaces what was loaded before; a bad header leaves the table empty. Marking it loaded keeps a
// later lookup from overwriting this text with the table's own. When a key occurs twice, the later
// row wins.
bool Localization::loadTable(const std::string& text) {
    pLoaded = true;
    pLanguages.clear();
    pTexts.clear();
    std::istringstream in(text);
    std::string line;
    bool header = true;
    int row = 0;
    while (std::getline(in, line)) {
        ++row;
        // getline leaves the "\r" of Windows line ends, which would otherwise stick to the last
        // language name or text.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.rfind("//", 0) == 0) {
            continue;
        }
        auto cells = splitTabs(line);
        if (header) {
            header = false;
            if (cells.size() < 2) {
                log::error("Localisation table has no languages in its header row");
                return false;
            }
            pLanguages.assign(cells.begin() + 1, cells.end());
            continue;
        }
        // Rows may be shorter than the header, so readers must check the index against the row as
        // well.
        std::vector<std::string> texts(cells.begin() + 1, cells.end());
        // Text cells may carry "\n" for a line break.
        for (std::string& t : texts) {
            std::string out;
            out.reserve(t.size());
            for (size_t i = 0; i < t.size(); ++i) {
                if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == 'n') {
                    out.push_back('\n');
                    ++i;
                } else {
                    out.push_back(t[i]);
                }
            }
            t = std::move(out);
        }
        pTexts[cells[0]] = std::move(texts);
    }
    return true;
}

std::string Localization::Get(const std::string& key) const {
    pEnsureLoaded();
    auto it = pTexts.find(key);
    if (it == pTexts.end()) {
        return key;
    }
    for (size_t i = 0; i < pLanguages.size(); ++i) {
        if (pLanguages[i] == pLanguage) {
            if (i < it->second.size() && !it->second[i].empty()) {
                return it->second[i];
            }
            // The language's column was found but has no text here, so go straight to the
            // fallback.
            break;
        }
    }
    // No text in this language: the first language's text, else the key.
    if (!it->second.empty() && !it->second[0].empty()) {
        return it->second[0];
    }
    return key;
}

bool Localization::hasKey(const std::string& key) const {
    pEnsureLoaded();
    return pTexts.count(key) != 0;
}

// Unlike Get, it doesn't fall back: an unknown key, an unknown language or a missing cell gives an
// empty string.
std::string Localization::textIn(const std::string& key, const std::string& language) const {
    pEnsureLoaded();
    auto it = pTexts.find(key);
    if (it == pTexts.end()) {
        return "";
    }
    for (size_t i = 0; i < pLanguages.size() && i < it->second.size(); ++i) {
        if (pLanguages[i] == language) {
            return it->second[i];
        }
    }
    return "";
}

std::vector<std::string> Localization::languages() const {
    pEnsureLoaded();
    return pLanguages;
}

// The name isn't checked against the table; with an unknown one Get uses the first language.
// Components attached later start with the saved value, while those already attached keep theirs.
void Localization::setLanguage(const std::string& language) {
    pLanguage = language;
    Prefs::instance().setString("Language", language);
}

} // namespace engine
