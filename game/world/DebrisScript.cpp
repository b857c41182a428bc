/*
 * Replaces a flying chunk with smaller pieces at its first contact. initialize has to run before
 * that contact, because it supplies the settings and the share of pieces to keep; without it the
 * chunk just disappears. onContactBegin picks the impact point and removes the chunk, and pShatter
 * then builds the scatter from a template copy, passing part of the chunk's motion on to the
 * pieces.
 */
#include "game/world/DebrisScript.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Layers.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/RigidBody.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/vehicles/CarScript.h"
#include "game/world/WorldPropBehaviours.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kCopyLife = 5.0f;     // s of game time
constexpr float kPieceLife = 4.0f;    // s of game time
constexpr float kPieceSpread = 20.0f; // m/s sideways and upwards
constexpr float kPieceTorque = 300000.0f;
constexpr float kHearingSqr = 22500.0f; // 150 m from the player
constexpr float kSoundReach = 100.0f;   // m at full volume

} // namespace

void DebrisScript::initialize(const std::string& aBuildingDebrisSettings) {
    pBuildingDebrisSettings = Data::Shared.at("BuildingDebris")->d().at(aBuildingDebrisSettings);
    pDebrisPieces = pBuildingDebrisSettings->d().at("Pieces")->f();
}

void DebrisScript::onContactBegin(const engine::Contact& aContact) {
    // Several contacts can arrive for one chunk; only the first may spawn pieces.
    if (pShattered) {
        return;
    }
    pShattered = true;
    // A contact that carries no points falls back to the chunk's own position.
    const engine::Vec3 q =
        aContact.points.empty() ? transform().position() : aContact.points.front().point;
    // The chunk goes at once, whatever the settings say about the pieces.
    runtime().destroy(&object());
    // A share under 0.001 means no pieces, and also no impact sound or effect, since pShatter
    // makes those too.
    if (pDebrisPieces >= 0.001f && pBuildingDebrisSettings) {
        pShatter(q);
    }
}

void DebrisScript::pShatter(engine::Vec3 anImpact) {
    const EntryDict& settings = pBuildingDebrisSettings->d();
    engine::Random& random = engine::Random::global();
    auto* chunkBody = object().get<engine::RigidBody>();
    // Read from the chunk's body so the pieces carry its motion on; without a body they start from
    // the scatter speed alone.
    const engine::Vec3 v = chunkBody != nullptr ? chunkBody->velocity() : engine::Vec3(0);

    engine::Object* copy = worldprops::CopyTemplate(
        runtime(), settings.at("Prefab")->s(), anImpact,
        engine::euler(0.0f, static_cast<float>(random.rangeInt(0, 360)), 0.0f));
    // The copy is the parent of the pieces and outlasts them by a second (5 s against 4 s).
    runtime().destroy(copy, kCopyLife);

    auto material = runtime().resources().load<engine::PhysicsMaterial>("Misc/SmallDebrisMaterial");
    std::vector<engine::Object*> pieces;
    for (size_t i = 0; i < copy->childCount(); ++i) {
        pieces.push_back(copy->child(i));
    }
    // Keep about pDebrisPieces of every template piece: whenever the running
    // sum passes a whole number a piece is used, otherwise it is dropped.
    float a = random.range(0.0f, 0.4f);
    int last = 0;
    for (engine::Object* piece : pieces) {
        a += pDebrisPieces;
        // With 0.5 per piece and a start of 0.2 the sum runs 0.7, 1.2, 1.7, 2.2, so the floors are
        // 0, 1, 1, 2: the first and third pieces are dropped, the second and fourth kept. A share
        // of 1 or more keeps every piece, but never uses one twice.
        const int n = static_cast<int>(std::floor(a));
        if (n == last) {
            runtime().destroy(piece);
            continue;
        }
        auto* body = piece->get<engine::RigidBody>();
        if (body == nullptr) {
            body = piece->add<engine::RigidBody>();
        }
        const engine::Vec2 side = random.insideUnitCircle();
        // Sideways speed adds to the chunk's own, while 0.3 of its vertical speed is turned round:
        // a chunk falling at 10 m/s sends its pieces up at 20 + 3 = 23 m/s.
        const engine::Vec3 velocity(kPieceSpread * side.x + v.x, kPieceSpread - 0.3f * v.y,
                                    kPieceSpread * side.y + v.z);
        body->setVelocity(velocity);
        piece->setLayer(engine::layers::Debris);
        if (auto* hull = piece->add<engine::MeshCollider>()) {
            hull->convex = true;
            hull->material = material;
        }
        // Up crossed with the velocity gives a level axis at right angles to the flight, so a
        // piece tumbles forwards the way it travels, and harder the faster it moves sideways.
        body->addTorque(engine::cross(engine::Vec3(0, 1, 0), velocity) * kPieceTorque,
                        engine::ForceMode::Force);
        runtime().destroy(piece, kPieceLife);
        last = n;
    }

    // The distance is squared on both sides (150 * 150 = 22500). No player car or no audio manager
    // means no sound; the pieces and the effect do not depend on either.
    CarScript* car = Data::playerCarScript.get();
    if (car != nullptr && Scripts::audioManager != nullptr &&
        engine::sqrLength(car->object().transform().position() - transform().position()) <
            kHearingSqr) {
        const std::string sound =
            "DebrisSounds/Debris_Impact" + std::to_string(random.rangeInt(1, 6)) + "_SFX";
        // The copy is passed with the sound, not the chunk, which is already due for removal.
        if (engine::AudioSource* source = Scripts::audioManager->PlaySFX(sound, 1.0f, 0, copy)) {
            source->setMinDistance(kSoundReach);
        }
    }
    worldprops::PlayEffect(runtime(), settings.at("ParticleSystem")->s(), anImpact,
                           engine::identityQuat());
}
