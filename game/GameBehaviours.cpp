#include "game/GameBehaviours.h"

#include "engine/core/Registry.h"
#include "engine/ui/Localization.h"
#include "game/audio/GlobalAudio.h"
#include "game/camera/CameraBehaviours.h"
#include "game/race/RaceBehaviours.h"
#include "game/vehicles/VehicleBehaviours.h"
#include "game/core/StartUpCode.h"

void RegisterGameBehaviours() {
    auto& r = engine::Registry::instance();
    r.add<engine::Localization>("Localization").field("table", &engine::Localization::table);
    r.add<StartUpCode>("StartUpCode")
        .field("globalsText", &StartUpCode::globalsText)
        .field("sharedText", &StartUpCode::sharedText)
        .field("trafficPath", &StartUpCode::trafficPath)
        .field("destructiblePath", &StartUpCode::destructiblePath);
    r.add<DontDestroyMe>("DontDestroyMe");
    RegisterAudioBehaviours();
    RegisterRaceBehaviours();
    RegisterVehicleBehaviours();
    RegisterCameraBehaviours();
}
