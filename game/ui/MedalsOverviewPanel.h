// MedalsOverviewPanel and MedalBox: the medals screen and one row of it. The
// list itself is the MedalsScript under "Medals", filled when the screen opens.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/ui/UiElements.h"

#include <string>

namespace engine {
class Localization;
}

class MedalsOverviewPanel : public engine::Behaviour {
    ENGINE_COMPONENT(MedalsOverviewPanel)
public:
    engine::Handle<engine::Localization> localization;
    ui::Element medalsList;
    void OnMedalsPanel() {}
};

class MedalBox : public engine::Behaviour {
    ENGINE_COMPONENT(MedalBox)
public:
    ui::Element background, medalNameText, medalDescriptionText, medalStatusText;
    void udpateMedalData(const std::string& medalName, const std::string& medalStatus,
                         const std::string& medalDescription, engine::Color _color);
};
