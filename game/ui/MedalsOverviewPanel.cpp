/*
 * Fills one medal row from ready-made values; texts are shown as given, so the caller does any
 * translating beforehand.
 */
#include "game/ui/MedalsOverviewPanel.h"

void MedalBox::udpateMedalData(const std::string& medalName, const std::string& medalStatus,
                               const std::string& medalDescription, engine::Color _color) {
    ui::SetText(medalNameText, medalName);
    ui::SetText(medalStatusText, medalStatus);
    ui::SetText(medalDescriptionText, medalDescription);
    ui::SetImageColor(background, _color);
}
