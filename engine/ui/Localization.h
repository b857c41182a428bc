// The localisation table: key -> text for the current language. A missing key
// gives the key itself. The table is a tab-separated text: a header row
// "Key<TAB>language<TAB>language...", then one row per key.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Resources.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Localization : public Component {
    ENGINE_COMPONENT(Localization)
public:
    static constexpr const char* kDefaultLanguage = "English (US)";

    std::shared_ptr<TextAsset> table; // set from data

    std::string Get(const std::string& key) const;
    const std::string& language() const { return pLanguage; }
    // Switches the language and stores it under the preference "Language".
    void setLanguage(const std::string& language);
    // Switches without touching the preferences.
    void setLanguageQuiet(const std::string& language) { pLanguage = language; }
    std::vector<std::string> languages() const;
    bool hasKey(const std::string& key) const;
    // The key's own text in that language ("" when it has none there).
    std::string textIn(const std::string& key, const std::string& language) const;
    // Reads a table text; replaces what was loaded. Returns false (and logs) on a bad table.
    bool loadTable(const std::string& text);

    void onAttached() override;

private:
    void pEnsureLoaded() const;
    std::string pLanguage = kDefaultLanguage;
    std::vector<std::string> pLanguages;
    std::map<std::string, std::vector<std::string>> pTexts;
    mutable bool pLoaded = false;
};

} // namespace engine
