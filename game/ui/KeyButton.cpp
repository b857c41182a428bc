/*
 * Checks every frame for the release of its key and, if its object carries a UiButton, hands that
 * object to the InterfaceScript on "Interface".
 */
#include "game/ui/KeyButton.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/UiButton.h"
#include "game/ui/InterfaceScript.h"

void KeyButton::update() {
    auto* input = runtime().subsystem<engine::InputSystem>();
    if (input == nullptr || !input->keyUp(key) || object().get<engine::UiButton>() == nullptr) {
        return;
    }
    engine::log::info("Keybutton: " + object().name());
    engine::Object* iface = runtime().find("Interface");
    // Looked up afresh on each release; without an "Interface" object the handle is cleared and
    // the release does nothing more.
    interfaceScript = iface ? iface->get<InterfaceScript>() : nullptr;
    if (InterfaceScript* s = interfaceScript.get()) {
        s->OnButton(&object());
    }
}
