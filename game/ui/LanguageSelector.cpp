/*
 * Keeps the language list and the button's label in step with the Localization component, which is
 * looked up by object name each time. Wire has to run before start, since start hides the list and
 * labels the button through the elements found there.
 */
#include "game/ui/LanguageSelector.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Localization.h"

void LanguageSelector::Wire(engine::Object* r) {
    languages = ui::Find(r, "languages");
    languageSelectorButtonLabel = ui::Find(r, "languageSelectorButtonLabel");
}

void LanguageSelector::start() {
    ui::Show(languages, false);
    if (engine::Object* lo = runtime().find("Localization")) {
        if (auto* loc = lo->get<engine::Localization>()) {
            // The language's name doubles as the key of its own label.
            ui::SetText(languageSelectorButtonLabel, loc->Get(loc->language()));
        }
    }
}

void LanguageSelector::ShowLanguages() {
    ui::Show(languages, true);
}

void LanguageSelector::HideLanguages() {
    ui::Show(languages, false);
}

void LanguageSelector::SelectLanguage(engine::Object* go) {
    engine::log::info("LanguageSelector received " + (go ? go->name() : std::string("nothing")));
    if (go == nullptr) {
        return;
    }
    engine::Object* lo = runtime().find("Localization");
    auto* loc = lo ? lo->get<engine::Localization>() : nullptr;
    if (loc == nullptr) {
        return;
    }
    // The switch comes first, so the label below is read in the new language.
    loc->setLanguage(go->name());
    ui::SetText(languageSelectorButtonLabel, loc->Get(go->name()));
    HideLanguages();
}
