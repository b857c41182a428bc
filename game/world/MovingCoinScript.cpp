/*
 * Runs two timers and, when either is up, swaps the wrapper for its child in the shared coin list.
 * Without a list from Initialization the wrapper still goes, but no entry is updated.
 */
#include "game/world/MovingCoinScript.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/physics/RigidBody.h"

#include <string>

void MovingCoinScript::Initialization(CoinList* aCoinList) {
    pCoinList = aCoinList;
}

void MovingCoinScript::update() {
    if (destroyRequested()) {
        return;
    }
    const float dt = runtime().deltaTime();
    pMaxLifeTime -= dt;
    if (pMaxLifeTime < 0.0f || pLyingStill > 1.0f) {
        pReplaceByCoin();
        return;
    }
    auto* body = object().get<engine::RigidBody>();
    // A coin without a body counts as still.
    const float speedSqr = body != nullptr ? engine::sqrLength(body->velocity()) : 0.0f;
    if (speedSqr < 1.0f) {
        pLyingStill += dt;
    }
    engine::log::info("speed: " + std::to_string(speedSqr));
}

void MovingCoinScript::pReplaceByCoin() {
    engine::Object& wrapper = object();
    engine::Object* coin = wrapper.childCount() > 0 ? wrapper.child(0) : nullptr;
    // The child must be detached before the destroy, or it would go with the wrapper.
    wrapper.detachChildren();
    if (pCoinList != nullptr) {
        for (auto& entry : *pCoinList) {
            if (entry.get() == &wrapper) {
                entry = coin;
            }
        }
    }
    runtime().destroy(&wrapper);
    engine::log::info("COIN REPLACED");
}
