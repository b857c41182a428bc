/*
 * Sets a label's horizontal scale anew on each update, so a changed text needs no call; with the
 * defaults 10 characters keep the vertical scale and 11 get 0.8.
 */
#include "game/ui/ResizeText.h"

#include "engine/core/Object.h"
#include "engine/ui/Font.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiRect.h"

void ResizeText::update() {
    auto* label = object().get<engine::UiLabel>();
    auto* rect = object().get<engine::UiRect>();
    if (label == nullptr || rect == nullptr) {
        return;
    }
    pText = label->text;
    const bool tooLong = engine::utf8Length(pText) > static_cast<size_t>(maxCharLength);
    rect->scale.x = tooLong ? resizedX : rect->scale.y;
}
