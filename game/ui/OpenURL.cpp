/*
 * Reads a link's address from its label at the start and again at each click, then hands it to the
 * platform.
 */
#include "game/ui/OpenURL.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UrlOpener.h"
#include "game/core/Data.h"

void OpenURL::start() {
    if (!Data::clickLinks) {
        if (auto* button = object().get<engine::UiButton>()) {
            button->interactable = false;
            button->setEnabled(false);
        }
    }
    if (label) {
        myURL = ui::Text(label);
    }
}

void OpenURL::OnClick() {
    if (label) {
        // The label's text may have changed since start().
        myURL = ui::Text(label);
    }
    lastOpened = engine::openUrl(myURL) ? myURL : std::string();
    engine::log::info("The button for the link is pressed");
}
