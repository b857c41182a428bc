#include "game/GameScenes.h"

#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiSystem.h"
#include "game/core/Console.h"
#include "game/core/StartUpCode.h"
#include "game/race/RaceScenes.h"
#include "game/ui/InterfaceScenes.h"

namespace {

void buildBoot(engine::Runtime& rt) {
    engine::Object* loc = rt.createObject("Localization");
    auto* table = loc->add<engine::Localization>();
    table->table = rt.resources().load<engine::TextAsset>("Data/Localization");

    engine::Object* startUp = rt.createObject("StartUp");
    auto* code = startUp->add<StartUpCode>();
    code->globalsText = rt.resources().load<engine::TextAsset>("Data/Globals");
    code->sharedText = rt.resources().load<engine::TextAsset>("Data/Shared");
    // The debug console rides along with the start-up object (it answers only with --dev).
    startUp->add<Console>();
}

} // namespace

void RegisterGameScenes(engine::Runtime& runtime) {
    // The physics world first: scene and template data name its components.
    engine::PhysicsWorld::of(runtime);
    engine::UiSystem::of(runtime);
    runtime.registerScene("Boot", buildBoot);
    RegisterRaceScenes(runtime);
    runtime.registerScene("Menu", BuildMenuScene);
}
