/*
 * Gives the screens one tolerant way to reach labels and images through element handles. Each
 * setter looks up the object, then its label or image, and does nothing if either is missing; each
 * getter returns a default value in that case. Callers can therefore use elements a layout lacks
 * without testing them first.
 */
#include "game/ui/UiElements.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiLabel.h"
#include "game/ui/GenericFunctionsScript.h"

namespace ui {

void Show(const Element& anElement, bool aShown) {
    if (engine::Object* o = anElement.get()) {
        o->setActive(aShown);
    }
}

// Reads the object's own active flag; an empty handle counts as hidden.
bool Shown(const Element& anElement) {
    engine::Object* o = anElement.get();
    return o != nullptr && o->activeSelf();
}

void SetText(const Element& anElement, const std::string& aText) {
    if (engine::Object* o = anElement.get()) {
        if (auto* l = o->get<engine::UiLabel>()) {
            l->text = aText;
        }
    }
}

// An empty result can mean an empty label as well as no label at all.
std::string Text(const Element& anElement) {
    engine::Object* o = anElement.get();
    auto* l = o ? o->get<engine::UiLabel>() : nullptr;
    return l ? l->text : std::string();
}

void SetTextColor(const Element& anElement, engine::Color aColor) {
    if (engine::Object* o = anElement.get()) {
        if (auto* l = o->get<engine::UiLabel>()) {
            l->color = aColor;
        }
    }
}

engine::Color TextColor(const Element& anElement) {
    engine::Object* o = anElement.get();
    auto* l = o ? o->get<engine::UiLabel>() : nullptr;
    return l ? l->color : engine::Color();
}

void SetSprite(const Element& anElement, const std::string& aSprite) {
    if (engine::Object* o = anElement.get()) {
        if (auto* i = o->get<engine::UiImage>()) {
            i->sprite = aSprite;
        }
    }
}

std::string Sprite(const Element& anElement) {
    engine::Object* o = anElement.get();
    auto* i = o ? o->get<engine::UiImage>() : nullptr;
    return i ? i->sprite : std::string();
}

void SetImageColor(const Element& anElement, engine::Color aColor) {
    if (engine::Object* o = anElement.get()) {
        if (auto* i = o->get<engine::UiImage>()) {
            i->color = aColor;
        }
    }
}

engine::Color ImageColor(const Element& anElement) {
    engine::Object* o = anElement.get();
    auto* i = o ? o->get<engine::UiImage>() : nullptr;
    return i ? i->color : engine::Color();
}

// The amount is stored as given, so callers whose value can leave 0 to 1 clamp it beforehand.
void SetFill(const Element& anElement, float anAmount) {
    if (engine::Object* o = anElement.get()) {
        if (auto* i = o->get<engine::UiImage>()) {
            i->fillAmount = anAmount;
        }
    }
}

// Returns 0 without an image, which looks the same as an empty bar.
float Fill(const Element& anElement) {
    engine::Object* o = anElement.get();
    auto* i = o ? o->get<engine::UiImage>() : nullptr;
    return i ? i->fillAmount : 0.0f;
}

// A null root is accepted: it gives null and is logged with "?" in place of the root's name.
engine::Object* Find(engine::Object* aRoot, const std::string& aName) {
    engine::Object* o = aRoot ? GenericFunctionsScript::FindChild(aRoot, aName) : nullptr;
    if (o == nullptr) {
        engine::log::error("Layout element not found: " +
                           (aRoot ? aRoot->name() : std::string("?")) + "/" + aName);
    }
    return o;
}

} // namespace ui

namespace ui {

// Null here is an ordinary answer, whether the root or the element is absent.
engine::Object* FindQuiet(engine::Object* aRoot, const std::string& aName) {
    return aRoot ? GenericFunctionsScript::FindChild(aRoot, aName) : nullptr;
}

} // namespace ui
