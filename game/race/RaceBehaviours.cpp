/*
 * Ties text names to TrackScript's fields and operations in the engine's one shared registry, so
 * that code holding only a name can reach them.
 */
#include "game/race/RaceBehaviours.h"

#include "engine/core/Registry.h"
#include "engine/physics/PhysicsMaterial.h"
#include "game/race/TrackManager.h"
#include "game/race/TrackScript.h"
#include "game/vehicles/InputMnager.h"
#include "game/vehicles/Skidmarks.h"

void RegisterRaceBehaviours() {
    auto& r = engine::Registry::instance();
    // The strings are keys of their own: renaming a C++ member does not change them, and a lookup
    // by text must use exactly this spelling, "_InputMnager" included. A new field or operation
    // stays unknown to the registry until it gets a line here.
    r.add<TrackScript>("TrackScript")
        .field("_volume", &TrackScript::_volume)
        .field("_InputMnager", &TrackScript::_InputMnager)
        .field("trackPhysicMaterial", &TrackScript::trackPhysicMaterial)
        .field("skidMarks", &TrackScript::skidMarks)
        .field("interfaceRoot", &TrackScript::interfaceRoot)
        .operation("StartGame", &TrackScript::StartGame)
        .operation("StartRun", &TrackScript::StartRun)
        .operation("PauseGame", &TrackScript::PauseGame)
        .operation("UnPauseGame", &TrackScript::UnPauseGame)
        .operation("RetryGame", &TrackScript::RetryGame)
        .operation("QuitTrack", &TrackScript::QuitTrack)
        .operation("ToMenuOrShop", &TrackScript::ToMenuOrShop)
        .operation("ContinueTrackNoUnlockScreen", &TrackScript::ContinueTrackNoUnlockScreen)
        .operation("ContinueTrackWithUnlockScreen", &TrackScript::ContinueTrackWithUnlockScreen)
        .operation("rewardPlayer", &TrackScript::rewardPlayer);
}
