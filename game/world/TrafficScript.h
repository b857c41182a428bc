// TrafficScript: one traffic vehicle. Held in its lane until it is hit, it
// drives along its heading when told to and brakes when the vehicle ahead is
// hit or braking; contacts cost it health and show three damage stages; at no
// health it wrecks: blows up, sheds its parts, burns, scatters coins, scores
// and sets off the small blast that carries a chain reaction on. Attached by
// the traffic spawner to lane vehicles and by the run manager to hand-placed
// ones; the type's settings come from "Traffic"/<type> of the shared data.
// Not the spawner (TrafficManager) and not the blast (ExplosionScript).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/core/DicEntry.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Object;
class Material;
class RigidBody;
class BoxCollider;
} // namespace engine

class TrafficScript : public engine::Behaviour {
    ENGINE_COMPONENT(TrafficScript)
public:
    // ---- called by the traffic spawner
    // Starts driving after aDelay seconds, ramping up to aTargetSpeed (m/s).
    void StartDriving(float aDelay, float aTargetSpeed);
    // Brakes to a stop (for good).
    void StopDriving();
    // The look-ahead of the vehicle behind asks this.
    bool HasBeenHitOrBreaking() const { return pHit || pSlamBrakes; }

    // ---- wrecking
    // Wrecks the vehicle once; the player's contact also hurls it.
    void Explode(bool aContactByPlayer);
    // Wrecks it and throws it along tDirection (not normalised: nearer flies faster).
    void ExplodeByBuildingExplosion(engine::Vec3 tDirection);
    void BreakUpInParts(engine::Vec3 aVelocity);
    void SpawnCoins();
    void PlaySound(const std::string& aSoundName, int aLoop);
    void StopSounds();

    // ---- engine callbacks
    void awake() override;
    void update() override;
    void fixedUpdate() override;
    void onContactBegin(const engine::Contact& aContact) override;
    void onContactPersist(const engine::Contact& aContact) override;

    // ---- read-only views (run report, tests)
    const std::string& trafficName() const { return pTrafficName; }
    float health() const { return pHealth; }
    int damageLevel() const { return pDamageLevel; }
    bool isHit() const { return pHit; }
    bool isDestroyed() const { return pDestroyed; }
    bool isDriving() const { return pDrive; }
    bool isBraking() const { return pSlamBrakes; }
    float currentSpeed() const { return pCurSpeed; } // m/s
    float heldHeight() const { return pYPosition; }  // m
    float heldZ() const { return pZPosition; }       // m
    size_t wheelCount() const { return pWheels.size(); }

    // The five materials all traffic shares, made by the first vehicle.
    static std::shared_ptr<engine::Material> DamageMaterial(int aStage);
    static std::shared_ptr<engine::Material> DestroyedMaterial() {
        return pTrafficDestroyedMaterial;
    }
    // Forgets the shared materials and the look-ahead stagger (a new world in tests).
    static void ResetShared();

private:
    void pOnContact(const engine::Contact& aContact);
    void pShowDamageStage(int aStage);
    void pFitCollider(bool aWithWheels);
    void pLookAhead();
    void pRampSpeed(float aDelta);
    engine::Object* pPlayerObject() const;
    engine::RigidBody* pBody() const;
    engine::BoxCollider* pBox() const;
    // The object whose renderer is the vehicle's body: the root, or for a model that keeps
    // its axis fix on a child, the shallowest object holding a renderer.
    engine::Object& pBodyObject() const;
    static void pMakeSharedMaterials(engine::Object& aVehicle);

    EntryDict pProps;        // "Traffic"/<pTrafficName>
    float pYPosition = 8.4f; // m, held height (the ground found at creation)
    float pZPosition = 0;    // m, held z
    bool pHit = false;
    bool pDestroyed = false;
    int pDamageLevel = 0; // 0 clean, 1, 2, 3
    std::string pTrafficName;
    std::vector<engine::Handle<engine::Object>> pWheels;
    float pHealth = 100;
    bool pDrive = false;
    float pDriveDelay = -1;     // s; -1 not scheduled
    float pTargetSpeed = 10;    // m/s
    float pSpeedPerc = 0;       // 0 standing .. 1 cruising
    float pCurSpeed = 0;        // m/s
    float pSoundPlayDelay = -1; // s to the next horn attempt
    float pTimeTillNextRay = 0; // s to the next look ahead
    bool pSlamBrakes = false;

    inline static float pInitTime = 0; // s, staggers the look-ahead of all vehicles
    inline static std::shared_ptr<engine::Material> pTrafficMaterial;
    inline static std::shared_ptr<engine::Material> pTrafficDamage1Material;
    inline static std::shared_ptr<engine::Material> pTrafficDamage2Material;
    inline static std::shared_ptr<engine::Material> pTrafficDamage3Material;
    inline static std::shared_ptr<engine::Material> pTrafficDestroyedMaterial;
};
