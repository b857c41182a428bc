// MovingCoinScript: a freshly spawned coin that first falls and tumbles as a
// physics object. Once it has lain still for more than 1 s, or after 5 s at
// most, its real coin (the first child) takes its place in the run's coin
// list and the moving wrapper is removed.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

#include <vector>

namespace engine {
class Object;
}

class MovingCoinScript : public engine::Behaviour {
    ENGINE_COMPONENT(MovingCoinScript)
public:
    using CoinList = std::vector<engine::Handle<engine::Object>>;

    // aCoinList: the run's coins, in which this moving coin stands. It must
    // outlive the coin (the run manager's list does: both end with the track).
    void Initialization(CoinList* aCoinList);

    void update() override;

    // ---- read-only views
    float lyingStill() const { return pLyingStill; }
    float maxLifeTime() const { return pMaxLifeTime; }

private:
    void pReplaceByCoin();

    CoinList* pCoinList = nullptr;
    float pLyingStill = 0.0f;  // s spent below 1 m/s
    float pMaxLifeTime = 5.0f; // s left before it becomes a coin anyway
};
