/*
 * Puts a smoke puff and a nitro flame at each exhaust of a car and switches them. SetUp has to run
 * first: it keeps the flames here and gives the puffs to the caller, who passes them back to Puff.
 * Whether the first flame is playing decides for the others, and burning flames suppress the
 * puffs.
 */
#include "game/vehicles/CarExhausts.h"

#include "engine/core/Object.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/CarData.h"
#include "game/vehicles/VehicleResources.h"

#include <string>

void CarExhausts::SetUp(engine::Runtime& aRuntime, engine::Object& aCar, const CarData& aCarData,
                        EffectList& aPuffs) {
    aPuffs.clear();
    pExhaustNitroPSList.clear();
    for (int i = 1; i <= 5; ++i) {
        engine::Object* dummy =
            aCar.findInDescendants(aCarData.modelName + "Exhaust" + std::to_string(i) + "_Dummy");
        // The exhausts must be numbered from 1 without a gap: with 1 and 3 on the model, only the
        // first gets its effects.
        if (!dummy) {
            break;
        }
        // The effects hang under the car, so the point is turned from world into car space.
        engine::Vec3 at = aCar.transform().inverseTransformPoint(dummy->transform().position());
        engine::Object* puff = vehicleres::SpawnUnder(aRuntime, "ExhaustSmoke_PS", aCar, at);
        puff->setName(aCarData.carName + "ExhaustSmoke_PS" + std::to_string(i));
        engine::Object* flame = vehicleres::SpawnUnder(aRuntime, "Nitro_PS", aCar, at);
        flame->setName(aCarData.carName + "Nitro_PS" + std::to_string(i));
        engine::ParticleSystem& puffPs = vehicleres::ParticlesOf(*puff, "ExhaustSmoke_PS");
        engine::ParticleSystem& flamePs = vehicleres::ParticlesOf(*flame, "Nitro_PS");
        puffPs.stop();
        flamePs.stop();
        aPuffs.emplace_back(&puffPs);
        pExhaustNitroPSList.emplace_back(&flamePs);
        // The first flame's values serve as the base for all flames.
        if (i == 1) {
            pNitroStartSize = flamePs.startSize;
            pNitroStartSpeed = flamePs.startSpeed;
        }
    }
}

bool CarExhausts::pFlamesBurning() const {
    // The flames start and stop together: the first one speaks for all.
    return !pExhaustNitroPSList.empty() && pExhaustNitroPSList.front() &&
           pExhaustNitroPSList.front()->isPlaying();
}

void CarExhausts::Nitro(bool aStart) {
    // Only stopping is skipped when nothing burns; a start always goes through.
    if (!aStart && !pFlamesBurning()) {
        return;
    }
    for (auto& flame : pExhaustNitroPSList) {
        if (!flame) {
            continue;
        }
        if (aStart) {
            flame->play();
        } else {
            flame->stop();
        }
    }
}

void CarExhausts::UpdateNitro(float aNitroIntensity) {
    if (!pFlamesBurning()) {
        return;
    }
    for (auto& flame : pExhaustNitroPSList) {
        if (flame) {
            // Added to the stored base, not to the current speed, so repeated calls do not pile
            // up: base 5 and intensity 0.4 give 5.4 each time.
            flame->startSpeed = pNitroStartSpeed + aNitroIntensity;
            flame->startSize = 0.2f;
        }
    }
}

void CarExhausts::Puff(const EffectList& aPuffs) {
    if (aPuffs.empty() || pFlamesBurning()) {
        return;
    }
    for (const auto& puff : aPuffs) {
        if (puff) {
            puff->play();
        }
    }
}
