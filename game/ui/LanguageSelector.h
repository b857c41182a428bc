// LanguageSelector: a button showing the current language that opens a list
// of the table's languages (one child per language, named by it); choosing
// one switches the localisation table (stored as the preference "Language")
// and relabels the button in the new language.
#pragma once

#include "engine/core/Component.h"
#include "game/ui/UiElements.h"

class LanguageSelector : public engine::Behaviour {
    ENGINE_COMPONENT(LanguageSelector)
public:
    ui::Element languages;
    ui::Element languageSelectorButtonLabel;

    void Wire(engine::Object* aRoot);
    void start() override;
    void ShowLanguages();
    void HideLanguages();
    void SelectLanguage(engine::Object* go);
};
