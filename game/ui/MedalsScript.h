// MedalsScript: the medals list. When created it builds ten rows (two
// columns of five) under the object "Medals", each with the medal's name and
// what wins it; UpdateMedals fills in each medal's progress and lights the
// ones the player holds.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/ui/UiElements.h"

#include <string>

class MedalsScript : public engine::Behaviour {
    ENGINE_COMPONENT(MedalsScript)
public:
    ui::Element medalPrefab; // the row template
    ui::Element parent;
    ui::Element clonedRow; // the last row made ("clone": the engine's components own that name)
    engine::Vec3 _pos{0};
    float _t = 0;
    std::string _headerLocalize, _descriptionLocalize;
    ui::Element _valueLabel;
    int goal = 0;

    void awake() override;
    void UpdateMedals();
    // Builds the rows (once); awake does it when the template is set by then.
    void BuildRows();

private:
    bool pBuilt = false;
};
