/*
 * Builds the extras of the chosen paint job at the start and animates the American ones
 * afterwards. StartSpecific matches the run's pimp name, sets pPimp and keeps handles to what it
 * spawns. UpdateSpecific uses those handles to show the American extras only during crash or air
 * time, and ExplodeCarSpecific removes the gold or fire object. The upgrade arithmetic stands
 * apart from this: it is static and works on whatever CarData it is given.
 */
#include "game/vehicles/MustangScript.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Layers.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "game/core/CarData.h"
#include "game/core/Data.h"
#include "game/core/RunConfiguration.h"
#include "game/race/TrackManager.h"
#include "game/vehicles/TrailScript.h"
#include "game/vehicles/VehicleResources.h"
#include "game/world/TextureScrollScript.h"

#include <cmath>

using engine::Vec3;

// Each upgrade is added to the value already in the data, so a second call on the same data would
// add it again. Where pUpgradeValue returns false, the fields concerned keep their values.
void MustangScript::ApplyHandlingUpgrades(CarData& aCarData) {
    float value = 0;
    if (pUpgradeValue("ArmorStrength", value)) {
        aCarData.armor += value;
        // The stored inverse has to follow every change of the armour: 4 raised by 1 gives 5 and
        // an inverse of 0.2.
        aCarData.armorInv = 1.0f / aCarData.armor;
    }
    if (pUpgradeValue("Speed", value)) {
        aCarData.vehicleMaxSpeed += value;
        aCarData.vehicleMaxSpeedInv = 1.0f / aCarData.vehicleMaxSpeed;
        // The nitro limit rises by the same amount, which keeps its distance from the normal top
        // speed.
        aCarData.vehicleMaxNitroSpeed += value;
    }
    if (pUpgradeValue("Handling", value)) {
        aCarData.vehicleTurnGain += value;
    }
}

void MustangScript::ApplyUpgradesSpecific() {
    if (carData) {
        ApplyHandlingUpgrades(*carData);
    }
}

void MustangScript::StartSpecific() {
    engine::Object& car = object();
    engine::Runtime& rt = runtime();
    const std::string pimp = Data::currRunConfig ? Data::currRunConfig->pimp : std::string();
    if (pimp == "MustangAmerican") {
        pPimp = Pimp::American;
        for (int i = 0; i < 2; ++i) {
            // Stays at the car's origin when the exhaust list is too short or its entry is empty.
            Vec3 at(0);
            if (static_cast<size_t>(i) < pExhaustPSList.size() && pExhaustPSList[i]) {
                at = pExhaustPSList[i]->transform().localPosition();
            }
            engine::Object* anchor = rt.createObject("AmericanTrailPos" + std::to_string(i + 1));
            anchor->setParent(&car, false);
            // Slightly above and ahead of the exhaust: one at (0.5, 0.3, -2) puts the trail at
            // (0.5, 0.5, -1.6).
            anchor->transform().setLocalPosition(at + Vec3(0, 0.2f, 0.4f));
            anchor->transform().setLocalRotation(engine::identityQuat());
            TrailScript* trail = TrailScript::AddTrail(anchor);
            trail->generatingTrail = false;
            (i == 0 ? pAmericanTrailScript1 : pAmericanTrailScript2) = trail;
        }
        engine::Object* extras = vehicleres::SpawnUnder(rt, "MustangAmerican", car, Vec3(0));
        pAmericanDash1 = extras->findInDescendants("MustangDash1");
        pAmericanDash2 = extras->findInDescendants("MustangDash2");
        // Only the renderers are switched off, here and in UpdateSpecific, so the dash objects
        // stay reachable and can be scaled while hidden.
        for (auto* dash : {pAmericanDash1.get(), pAmericanDash2.get()}) {
            if (dash) {
                for (auto* r : dash->getAll<engine::Renderer>()) {
                    r->setEnabled(false);
                }
            }
        }
        if (engine::Object* stars = extras->findInDescendants("AmericanStar_PS")) {
            pAmericanStarParticles = stars->get<engine::ParticleSystem>();
        }
        if (engine::Object* push = extras->findInDescendants("MustangPush_PS")) {
            pAmericanPushParticles = push->get<engine::ParticleSystem>();
        }
        for (auto* ps : {pAmericanStarParticles.get(), pAmericanPushParticles.get()}) {
            if (ps) {
                ps->emissionEnabled = false;
            }
        }
        // Assigned, not added: this replaces whatever armour the data held until now, and 0.2 is
        // the matching inverse of 5.
        carData->armor = 5;
        carData->armorInv = 0.2f;
    } else if (pimp == "MustangXformGold") {
        pPimp = Pimp::XformGold;
        engine::Object* gold = vehicleres::SpawnUnder(rt, "MustangGold", car, Vec3(0));
        gold->setLayer(engine::layers::Car);
        // The shimmer runs down the body.
        gold->add<TextureScrollScript>()->ScrollVector = engine::Vec2(0, -0.15f);
        pGoldMesh = gold;
    } else if (pimp == "MustangFromHell") {
        pPimp = Pimp::FromHell;
        pFromHellFirePS = vehicleres::SpawnUnder(rt, "MustangFromHell", car, Vec3(0));
        carData->armor = 10;
        carData->armorInv = 0.1f;
    }
}

void MustangScript::UpdateSpecific() {
    if (pPimp != Pimp::American) {
        return;
    }
    // The pDestroyed test turns the extras off after the wreck even while crash time is still
    // running.
    const bool on = pTrackManager && pTrackManager->IsInCrashOrAirTime() && !pDestroyed;
    for (auto* trail : {pAmericanTrailScript1.get(), pAmericanTrailScript2.get()}) {
        if (trail) {
            trail->generatingTrail = on;
        }
    }
    for (auto* ps : {pAmericanStarParticles.get(), pAmericanPushParticles.get()}) {
        if (ps) {
            ps->emissionEnabled = on;
            // Starts only a system that is not playing, so one already running is not told to play
            // again every frame.
            if (on && !ps->isPlaying()) {
                ps->play();
            }
        }
    }
    // The phase advances 10 radians a second, so one pulse takes about 0.63 s and the scale swings
    // between 0.9 and 1.1. It keeps running while the dashes are hidden.
    pAmericanProgress += 10 * runtime().deltaTime();
    const float scale = 1 + 0.1f * std::sin(pAmericanProgress);
    for (auto* dash : {pAmericanDash1.get(), pAmericanDash2.get()}) {
        if (dash) {
            for (auto* r : dash->getAll<engine::Renderer>()) {
                r->setEnabled(on);
            }
            dash->transform().setLocalScale(Vec3(scale));
        }
    }
}

// One branch is enough because StartSpecific fills at most one of these two handles. The American
// extras are not destroyed here; UpdateSpecific switches them off through pDestroyed.
void MustangScript::ExplodeCarSpecific() {
    if (engine::Object* gold = pGoldMesh.get()) {
        runtime().destroy(gold);
    } else if (engine::Object* fire = pFromHellFirePS.get()) {
        runtime().destroy(fire);
    }
}
