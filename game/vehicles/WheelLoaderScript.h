// WheelLoaderScript: the wheel loader. Its action swings the arm and scoop up
// and back down (a lift of 0.25 s, a lowering of 0.5 s); whatever traffic
// stands within reach of the scoop's front is wrecked and thrown forward and
// up, and props there break. The arm and scoop carry colliders of their own,
// set up so that they leave the loader's handling (centre of mass, inertia)
// as it was. On the wreck both fall off.
#pragma once

#include "game/vehicles/CarScript.h"

class WheelLoaderScript : public CarScript {
    ENGINE_COMPONENT(WheelLoaderScript)
public:
    WheelLoaderScript() = default;
    WheelLoaderScript(const WheelLoaderScript&) = default;

    // The arm's and scoop's local Euler angles (degrees) at a point of the scoop cycle.
    static engine::Vec3 ArmPose(float aScoopAnimParam);
    static engine::Vec3 ScoopPose(float aScoopAnimParam);
    // Reach of a scoop round the point one unit ahead of the scoop, m.
    static constexpr float kScoopReach = 7.5f;

    float scoopAnimParam() const { return pScoopAnimParam; }
    engine::Object* arm() const { return pArm.get(); }
    engine::Object* scoop() const { return pScoop.get(); }

protected:
    void StartSpecific() override;
    void UpdateSpecific() override;
    void ExplodeCarSpecific() override;
    void ActionSpecific() override;

    void pPose();

    engine::Handle<engine::Object> pArm;
    engine::Handle<engine::Object> pScoop;
    float pScoopAnimParam = 0.0f; // 0 idle, 0..1 through a scoop
    std::vector<engine::Collider*> pScoopColliders;
};
