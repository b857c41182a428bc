// The engine started for a test or a benchmark: no window and no sound,
// either offscreen (it draws into a surface of a given size, readable with
// RenderSystem::readPixels) or headless (it draws nothing); and the built
// assets with the game's behaviours, for tests that load the shipped content.
#pragma once

#include "engine/app/App.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneData.h"
#include "game/GameBehaviours.h"

#include <memory>

namespace testsupport {

// Options for an app without a window or sound. The size only matters offscreen.
inline engine::AppOptions QuietAppOptions(engine::AppOptions::Mode aMode,
                                          int aWidth = engine::AppOptions().width,
                                          int aHeight = engine::AppOptions().height) {
    engine::AppOptions options;
    options.mode = aMode;
    options.width = aWidth;
    options.height = aHeight;
    options.audio = "none";
    return options;
}

// An offscreen app of aWidth x aHeight pixels, started on aRuntime. Destroy it
// before the runtime.
inline std::unique_ptr<engine::App> StartOffscreen(engine::Runtime& aRuntime, int aWidth,
                                                   int aHeight) {
    auto app = std::make_unique<engine::App>(
        QuietAppOptions(engine::AppOptions::Mode::Offscreen, aWidth, aHeight));
    app->start(aRuntime);
    return app;
}

// The content build's assets (models, sounds, pictures, scenes) and their
// loaders on aRuntime, and the game's behaviours registered.
inline void UseBuiltAssets(engine::Runtime& aRuntime) {
    aRuntime.resources().addRoot(PILEUP_BUILD_DIR "/assets");
    engine::registerCoreLoaders(aRuntime);
    RegisterGameBehaviours();
}

} // namespace testsupport
