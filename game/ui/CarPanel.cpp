/*
 * Lays out the car buttons in columns and makes them appear one after another, with a short wait
 * between them. UpdateCarButtons() hides every button, then starts the coroutine pSequence(),
 * which places, skins and animates each one by name. A second component shows a single car
 * picture.
 */
#include "game/ui/CarPanel.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiTween.h"
#include "game/ui/GenericFunctionsScript.h"

// The list holds pointers to this object's own columns, so it must be filled before pSequence()
// runs.
void CarPanel::awake() {
    pColumnList = {&column1, &column2, &column3, &column4, &column5, &column6};
}

void CarPanel::UpdateCarButtons() {
    engine::Object* buttons = runtime().find("CarButtons");
    if (buttons == nullptr) {
        engine::log::warning("CarPanel: no object CarButtons");
        return;
    }
    for (size_t i = 0; i < buttons->childCount(); ++i) {
        engine::Object* b = buttons->child(i);
        // Old tweens are removed so that they cannot drive the scale set to 0 below.
        for (auto* t : b->getAll<engine::UiTween>()) {
            runtime().destroy(t);
        }
        if (auto* r = b->get<engine::UiRect>()) {
            r->scale = engine::Vec2(0);
        }
    }
    startSequence(pSequence());
}

engine::Sequence CarPanel::pSequence() {
    _cNumber = 0;
    for (const std::vector<std::string>* column : pColumnList) {
        for (size_t i = 0; i < column->size(); ++i) {
            // Looked up again at each step because the coroutine waits between steps, and the
            // object may be gone by then.
            engine::Object* buttons = runtime().find("CarButtons");
            engine::Object* b =
                buttons ? GenericFunctionsScript::FindChild(buttons, (*column)[i]) : nullptr;
            if (b != nullptr) {
                _carButton = b;
                pSetSkin((*column)[i]);
                if (auto* r = b->get<engine::UiRect>()) {
                    // The grid's rows run downwards on the screen.
                    r->position =
                        engine::Vec2(_startX + static_cast<float>(_cNumber) * _columnSpacing,
                                     -(_startY + static_cast<float>(i) * _rowSpacing));
                }
                auto* pop = b->add<engine::UiTween>();
                pop->property = engine::UiTween::Property::Scale;
                pop->from = engine::Vec2(0);
                pop->to = engine::Vec2(1);
                pop->duration = 0.08f;
                pop->playForward();
            }
            co_await engine::WaitGame(_interval);
            // Counted on the last entry, so an empty column leaves no gap.
            if (i + 1 == column->size()) {
                ++_cNumber;
            }
        }
    }
}

void CarPanel::pSetSkin(const std::string& aCar) {
    _skinNumber = 1;
    engine::Object* car = runtime().find(aCar);
    engine::Object* image = car ? GenericFunctionsScript::FindChild(car, "Image") : nullptr;
    // "CarOne" gives "CarOneSkin1_Texture".
    _sprite = aCar + "Skin" + std::to_string(_skinNumber) + "_Texture";
    if (image != nullptr) {
        ui::SetSprite(image, _sprite);
    }
    engine::log::info("Skin set for " + aCar + ": " + _sprite);
}

void CarContainer_Script::awake() {
    // Without an image, target is not set and no sprite is loaded.
    if (object().get<engine::UiImage>() == nullptr) {
        engine::log::info("Component not found!");
        return;
    }
    target = &object();
    UpdateCar("CarOne1");
}

void CarContainer_Script::UpdateCar(const std::string& x) {
    newCar = x;
    ui::SetSprite(target, x);
}
