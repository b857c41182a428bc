// RelayCollisionToParent: sits on each piece of a breakable prop that has a
// collider and hands the piece's contacts to the prop, so hitting any piece
// counts as hitting the prop. Put there by DestructibleScript.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Contact.h"
#include "engine/core/Handle.h"

class DestructibleScript;

class RelayCollisionToParent : public engine::Behaviour {
    ENGINE_COMPONENT(RelayCollisionToParent)
public:
    engine::Handle<DestructibleScript> destructibleParent;

    void onContactBegin(const engine::Contact& aCollision) override;
};
