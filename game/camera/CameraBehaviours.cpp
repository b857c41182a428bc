/*
 * Makes the camera component known to the engine's registry, with the fields and operations that
 * can be reached by name. The strings are the keys, so they must stay as they are when a member is
 * renamed.
 */
#include "game/camera/CameraBehaviours.h"

#include "engine/core/Registry.h"
#include "game/camera/CameraScript.h"

// DoNextOutroCamera is overloaded, so a bare member pointer would be ambiguous; the cast picks the
// version without arguments.
void RegisterCameraBehaviours() {
    auto& r = engine::Registry::instance();
    r.add<CameraScript>("CameraScript")
        .field("reverseCarCamera", &CameraScript::reverseCarCamera)
        .field("busDashEffectTime", &CameraScript::busDashEffectTime)
        .field("driveCamShakeIntensity", &CameraScript::driveCamShakeIntensity)
        .operation("ResetCam", &CameraScript::ResetCam)
        .operation("DoIntroCamera", &CameraScript::DoIntroCamera)
        .operation("DoCarCamera", &CameraScript::DoCarCamera)
        .operation("DoBuildingCamera", &CameraScript::DoBuildingCamera)
        .operation("DoNukeCamera", &CameraScript::DoNukeCamera)
        .operation("DoNextOutroCamera",
                   static_cast<void (CameraScript::*)()>(&CameraScript::DoNextOutroCamera))
        .operation("LockCamera", &CameraScript::LockCamera)
        .operation("PauseGame", &CameraScript::PauseGame);
}
