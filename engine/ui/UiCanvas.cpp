/*
 * Registers a canvas with the runtime's interface system each time it goes live.
 */
#include "engine/ui/UiCanvas.h"

#include "engine/core/Runtime.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void UiCanvas::onLiveChanged(bool live) {
    if (live && Runtime::exists()) {
        UiSystem::of(Runtime::current()).addCanvas(this);
    }
}

} // namespace engine
