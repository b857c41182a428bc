// Small helpers the screens use on their elements (objects of a layout):
// show or hide, set a label's text or colour, an image's picture or fill, and
// find an element by name under a panel.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

#include <string>

namespace engine {
class Object;
class UiLabel;
class UiButton;
} // namespace engine

namespace ui {

using Element = engine::Handle<engine::Object>;

void Show(const Element& anElement, bool aShown);
bool Shown(const Element& anElement);
void SetText(const Element& anElement, const std::string& aText);
std::string Text(const Element& anElement);
void SetTextColor(const Element& anElement, engine::Color aColor);
engine::Color TextColor(const Element& anElement);
void SetSprite(const Element& anElement, const std::string& aSprite);
std::string Sprite(const Element& anElement);
void SetImageColor(const Element& anElement, engine::Color aColor);
engine::Color ImageColor(const Element& anElement);
void SetFill(const Element& anElement, float anAmount);
float Fill(const Element& anElement);
// The element of that name under aRoot (depth-first, as FindChild); logs an
// error naming the layout's missing element when there is none.
engine::Object* Find(engine::Object* aRoot, const std::string& aName);
// The same without the error line, for elements a screen may not have.
engine::Object* FindQuiet(engine::Object* aRoot, const std::string& aName);

} // namespace ui
