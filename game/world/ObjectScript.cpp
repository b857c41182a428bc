/*
 * Frees a constrained body at its first contact with a collider that has a body of its own.
 * Beginning and persisting contacts both lead to pRelease.
 */
#include "game/world/ObjectScript.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

void ObjectScript::onContactBegin(const engine::Contact& aContact) {
    pRelease(aContact);
}

void ObjectScript::onContactPersist(const engine::Contact& aContact) {
    pRelease(aContact);
}

void ObjectScript::pRelease(const engine::Contact& aContact) {
    // More contacts can arrive after the destroy request.
    if (destroyRequested()) {
        return;
    }
    auto* other = dynamic_cast<engine::Collider*>(aContact.otherCollider);
    if (other == nullptr || other->attachedBody() == nullptr) {
        return;
    }
    if (auto* body = object().get<engine::RigidBody>()) {
        body->constraints = engine::freeze::None;
        // A sleeping body would not start moving just because its constraints are gone.
        body->wakeUp();
    }
    runtime().destroy(this);
}
