// SchoolbusScript: the school bus. Its action is a forward dash on the ground:
// half a second of push (full up to speed 60, fading out by 90), two streaks
// along its flanks and the camera pulled back, then a second before the next.
#pragma once

#include "game/vehicles/CarScript.h"

class CameraScript;

class SchoolbusScript : public CarScript {
    ENGINE_COMPONENT(SchoolbusScript)
public:
    SchoolbusScript() = default;
    SchoolbusScript(const SchoolbusScript&) = default;

    // Ends the dash: effect gone, camera back, no push left.
    void DisableDashEffect();

    // Forward push of the dash at a speed, as a share of mass x 250 (1 up to 60, 0 from 90).
    static float DashForceShare(float aSpeed);

    float pushCooldown() const { return pPushCooldown; }
    float pushForceTime() const { return pPushForceTime; }

protected:
    void StartSpecific() override;
    void UpdateSpecific() override;
    void ExplodeCarSpecific() override;
    void ActionSpecific() override;
    void FixedUpdateSpecific() override;

    float pPushCooldown = -1.0f;  // s until the next dash
    float pPushForceTime = -1.0f; // s of dash left
    engine::Handle<engine::Object> pSchoolBusDash;
    engine::Handle<engine::Object> pSchoolbusDash1;
    engine::Handle<engine::Object> pSchoolbusDash2;
    engine::Handle<CameraScript> pCameraScript;
    int pWreckedAtDash = -1; // wrecks in the score lists when the dash last looked
};
