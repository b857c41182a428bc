// FallOffPartScript: a loose part of the player's vehicle (bumper, door,
// plane panel). It hangs on the car until the car's damage, its wreck or a
// hard knock tears it off; then it gets a physics body of its own and the
// behaviour removes itself. Every direct child becomes a loose part too.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Contact.h"

#include <memory>

namespace engine {
class Material;
}

class FallOffPartScript : public engine::Behaviour {
    ENGINE_COMPONENT(FallOffPartScript)
public:
    float fallOffSpeed = 20.0f; // m/s: a knock above this player speed tears the part off
    bool tHit = false;          // the part has come off

    // Tears the part off (once); with aUseMaterialFromParent it takes the
    // material of the part it hangs on. Children follow.
    void DisconnectFromVehicle(bool aUseMaterialFromParent);
    // A contact of the car (broadcast): comes off when this part was hit hard.
    void OnCollisionEnterCustom(engine::ContactPoint aContactPoint);
    // The car's wreck material (broadcast).
    void ChangeMaterial(std::shared_ptr<engine::Material> aMaterial);

    void awake() override;
};
