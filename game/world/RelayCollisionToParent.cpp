/*
 * Forwards each beginning contact to the linked prop, or drops it if the prop is gone.
 */
#include "game/world/RelayCollisionToParent.h"

#include "game/world/DestructibleScript.h"

void RelayCollisionToParent::onContactBegin(const engine::Contact& aCollision) {
    if (DestructibleScript* prop = destructibleParent.get()) {
        prop->ReceiveCollisionFromChild(aCollision);
    }
}
