/*
 * Builds ten medal rows from a template and later writes the player's progress into them. The two
 * halves are tied together by the rows' names, "Medal1" to "Medal10", which BuildRows gives and
 * UpdateMedals searches for. UpdateMedals calls BuildRows itself, so a template set after awake
 * still leads to a filled list.
 */
#include "game/ui/MedalsScript.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiLocalizedLabel.h"
#include "engine/ui/UiRect.h"
#include "game/core/Scripts.h"
#include "game/progression/MedalsManager.h"

void MedalsScript::awake() {
    BuildRows();
}

void MedalsScript::BuildRows() {
    engine::Object* prefab = medalPrefab.get();
    // Without a template pBuilt stays false, so a later call can still build the rows.
    if (pBuilt || prefab == nullptr) {
        return;
    }
    pBuilt = true;
    for (int n = 1; n <= 10; ++n) {
        engine::Object* medals = runtime().find("Medals");
        if (medals == nullptr) {
            return;
        }
        parent = medals;
        engine::Object* row = runtime().instantiate(*prefab, medals);
        clonedRow = row;
        row->setName("Medal" + std::to_string(n));
        row->setActive(true);
        // Two columns of five, from the top down (the rows' y counts upwards).
        const float x = n <= 5 ? -350.0f : 50.0f;
        const float y = n <= 5 ? 140.0f - 50.0f * n : 390.0f - 50.0f * n;
        if (auto* r = row->get<engine::UiRect>()) {
            r->anchorMin = r->anchorMax = engine::Vec2(0.5f);
            r->pivot = engine::Vec2(0, 0.5f);
            // Row 1 gets y = 140 - 50 = 90 and is placed at -90, row 5 at 110. Rows 6 and 10 use
            // 390 and come out at the same two heights in the other column.
            r->position = engine::Vec2(x, -y);
            r->scale = engine::Vec2(1);
        }
        _headerLocalize = "Medal" + std::to_string(n) + "HeaderText";
        _descriptionLocalize = "Medal" + std::to_string(n) + "DescriptionText";
        if (engine::Object* h = ui::Find(row, "MedalHeader")) {
            if (auto* l = h->get<engine::UiLocalizedLabel>()) {
                // Only the key is set here; the label component turns it into text.
                l->key = _headerLocalize;
            }
        }
        if (engine::Object* d = ui::Find(row, "MedalDescription")) {
            if (auto* l = d->get<engine::UiLocalizedLabel>()) {
                l->key = _descriptionLocalize;
            }
        }
    }
}

void MedalsScript::UpdateMedals() {
    BuildRows();
    MedalsManager* medals = Scripts::medalManager.get();
    if (medals == nullptr) {
        return;
    }
    for (int n = 1; n <= 10; ++n) {
        engine::Object* row =
            parent ? parent->findInDescendants("Medal" + std::to_string(n)) : nullptr;
        if (row == nullptr) {
            continue;
        }
        _valueLabel = ui::Find(row, "MedalValue");
        // Rows are numbered from 1 but the manager counts from 0, so "Medal1" asks for medal 0.
        if (medals->isMedalObtained(n - 1)) {
            ui::SetSprite(ui::Find(row, "MedalImage"), "MedalOn");
            for (const char* name : {"MedalHeader", "MedalDescription", "MedalValue"}) {
                ui::SetTextColor(ui::Find(row, name), engine::Color(1, 1, 1, 1));
            }
        }
        // Progress is written for held and unheld medals alike.
        ui::SetText(_valueLabel, medals->getMedalProgression(n - 1));
    }
}
