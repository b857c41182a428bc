// TrafficFireScript: the fire on a traffic wreck. When attached it lights a
// copy of "CarFire_PS" that follows the wreck, 1 m above it, and both the fire
// and this behaviour go out after 5 seconds of game time.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Object;
}

class TrafficFireScript : public engine::Behaviour {
    ENGINE_COMPONENT(TrafficFireScript)
public:
    static constexpr float kBurnTime = 5.0f; // s of game time

    void awake() override;
    void update() override;

    engine::Object* fire() const { return pPS.get(); }

private:
    engine::Handle<engine::Object> pPS; // the fire effect it moves
};
