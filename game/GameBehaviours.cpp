/*
 * Fills the engine's registry with the game's component types, each under a string name with the
 * fields and operations that can be reached by name. A few types are registered directly; the rest
 * is left to one function per area of the game.
 */
#include "game/GameBehaviours.h"

#include "engine/core/Registry.h"
#include "engine/ui/Localization.h"
#include "game/audio/GlobalAudio.h"
#include "game/camera/CameraBehaviours.h"
#include "game/core/Console.h"
#include "game/core/StartUpCode.h"
#include "game/race/RaceBehaviours.h"
#include "game/ui/InterfaceBehaviours.h"
#include "game/vehicles/VehicleBehaviours.h"
#include "game/world/WorldPropBehaviours.h"
#include "game/world/WorldTrafficBehaviours.h"

void RegisterGameBehaviours() {
    auto& r = engine::Registry::instance();
    r.add<engine::Localization>("Localization").field("table", &engine::Localization::table);
    // The compiler checks the member pointers but not the strings. Renaming a member in code
    // leaves its string as it was, and changing a string breaks data that uses the old one.
    r.add<StartUpCode>("StartUpCode")
        .field("globalsText", &StartUpCode::globalsText)
        .field("sharedText", &StartUpCode::sharedText)
        .field("trafficPath", &StartUpCode::trafficPath)
        .field("destructiblePath", &StartUpCode::destructiblePath);
    r.add<DontDestroyMe>("DontDestroyMe");
    r.add<Console>("Console")
        .field("pActive", &Console::pActive)
        .field("pConsoleText", &Console::pConsoleText)
        .field("pConsoleInput", &Console::pConsoleInput)
        .operation("ExecuteLine", &Console::ExecuteLine);
    RegisterAudioBehaviours();
    RegisterRaceBehaviours();
    RegisterVehicleBehaviours();
    RegisterCameraBehaviours();
    RegisterTrafficBehaviours();
    RegisterPropBehaviours();
    RegisterInterfaceBehaviours();
}
