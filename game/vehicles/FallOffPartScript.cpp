/*
 * Holds a part on the car until a disconnect is asked for directly or a contact passes the speed
 * test, then gives the part its own rigid body and removes this behaviour. Each instance deals
 * only with its direct children, so both the set-up and the tearing off pass down the hierarchy
 * level by level.
 */
#include "game/vehicles/FallOffPartScript.h"

#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Layers.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Renderer.h"
#include "game/core/Data.h"

void FallOffPartScript::awake() {
    engine::Object& part = object();
    auto* holder = part.get<engine::MeshHolder>();
    if (!part.get<engine::Collider>() && holder && holder->mesh) {
        part.add<engine::MeshCollider>()->convex = true;
    }
    for (size_t i = 0; i < part.childCount(); ++i) {
        engine::Object* child = part.child(i);
        if (!child->get<FallOffPartScript>()) {
            child->add<FallOffPartScript>();
        }
    }
    part.setLayer(engine::layers::CarPart);
}

void FallOffPartScript::OnCollisionEnterCustom(engine::ContactPoint aContactPoint) {
    // The test uses the player's last recorded speed, not the force of the contact; at exactly
    // fallOffSpeed the part stays on.
    if (engine::length(Data::lastPlayerVelocity) <= fallOffSpeed) {
        return;
    }
    // The contact may concern some other part of the car, so it counts only when this part's
    // collider is on one side of it.
    const engine::Component* mine = object().get<engine::Collider>();
    if (mine && (aContactPoint.thisCollider == mine || aContactPoint.otherCollider == mine)) {
        DisconnectFromVehicle(false);
    }
}

void FallOffPartScript::DisconnectFromVehicle(bool aUseMaterialFromParent) {
    if (tHit) {
        return;
    }
    // Set before anything else so that a repeated call returns early instead of detaching the part
    // and its children twice.
    tHit = true;
    engine::Object& part = object();
    if (aUseMaterialFromParent) {
        engine::Object* parent = part.parent();
        engine::Renderer* from = parent ? parent->get<engine::Renderer>() : nullptr;
        engine::Renderer* to = part.get<engine::Renderer>();
        if (from && to) {
            to->setSharedMaterial(from->sharedMaterial());
        }
    }
    // Its own body: the part leaves the car's compound and flies on its own.
    if (!part.get<engine::RigidBody>()) {
        part.add<engine::RigidBody>();
    }
    // This comes after the material change above: the children copy this part's renderer, so one
    // material is handed down the whole chain.
    for (size_t i = 0; i < part.childCount(); ++i) {
        if (auto* child = part.child(i)->get<FallOffPartScript>()) {
            child->DisconnectFromVehicle(true);
        }
    }
    // Removes only the behaviour; the part itself stays in the world with its new body.
    runtime().destroy(this);
}

void FallOffPartScript::ChangeMaterial(std::shared_ptr<engine::Material> aMaterial) {
    if (auto* renderer = object().get<engine::Renderer>()) {
        renderer->setOwnMaterial(std::move(aMaterial));
    }
}
