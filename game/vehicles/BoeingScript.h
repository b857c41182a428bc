// BoeingScript: the plane. Its action is a glide hop off the ground: a fifth
// of a second of lift that grows with its speed, with a burst from both
// engines. On the ground it levels its roll; its rudders follow the steering;
// it collects pick-ups from further away than a car. Its loose parts drop off
// on hits (FallOffPartScript); BoeingEngineScript makes an engine that is
// destroyed blow up.
#pragma once

#include "game/vehicles/CarScript.h"

class BoeingScript : public CarScript {
    ENGINE_COMPONENT(BoeingScript)
public:
    BoeingScript() = default;
    BoeingScript(const BoeingScript&) = default;

    // Upward glide force at a share of the top speed, as a share of mass x 210.
    static float GlideLiftShare(float aSpeedPerc);

    float glideCooldown() const { return pGlideCooldown; }
    float pushForceTime() const { return pPushForceTime; }
    engine::Object* tailRudder() const { return pTailRudder.get(); }

protected:
    void StartSpecific() override;
    void UpdateSpecific() override;
    void ActionSpecific() override;
    void FixedUpdateSpecific() override;

    engine::Handle<engine::Object> pTailRudder;
    engine::Handle<engine::Object> pRudderLeft;
    engine::Handle<engine::Object> pRudderRight;
    engine::Quat pTailRudderQuat{1, 0, 0, 0};
    engine::Quat pRudderLeftQuat{1, 0, 0, 0};
    engine::Quat pRudderRightQuat{1, 0, 0, 0};
    float pGlideCooldown = -1.0f;      // s until the next glide
    float pPushForceTime = -1.0f;      // s of glide lift left
    float pGlideEffectDuration = 0.0f; // s, the last glide effect's own duration
};

// Carried by the plane's engines: an engine destroyed once it has come off the
// plane goes up in a blast of radius 10.
class BoeingEngineScript : public engine::Behaviour {
    ENGINE_COMPONENT(BoeingEngineScript)
public:
    void onDestroy() override;
};
