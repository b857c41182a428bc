// TankScript: the tank. It rolls on two tracks whose tread scrolls with its
// speed and turn (the wheels stay hidden inside them, the suspension still
// reads them), and its action fires the cannon, on the ground or in the air,
// once a second: a fast shell (BulletScript), a recoil kick, a muzzle flash and
// a camera shake.
#pragma once

#include "game/vehicles/CarScript.h"

class TankScript : public CarScript {
    ENGINE_COMPONENT(TankScript)
public:
    TankScript() = default;
    TankScript(const TankScript&) = default;

    float fireReload() const { return pFireReload; }
    engine::Vec2 trackOffsets() const { return {pTrackOffsetLeft, pTrackOffsetRight}; }

protected:
    void StartSpecific() override;
    void UpdateSpecific() override;
    void ActionSpecific() override;

    engine::Handle<engine::Object> pTankTrackLeft;
    engine::Handle<engine::Object> pTankTrackRight;
    float pTrackOffsetLeft = 0.0f;
    float pTrackOffsetRight = 0.0f;
    float pFireReload = -0.1f; // s until the cannon can fire
};
