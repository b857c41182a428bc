/*
 * Runs a two-stage schedule over one building's settings. Init collects the keys of the timed
 * effects; update moves each due key to DoMainEffect, which turns it into one SingleEffect per
 * chosen piece, and then hands each due piece to DoSingleEffect, which does the physical work.
 * Both stages compare against the same clock, pTime, which advances only once Init has loaded the
 * settings. Props and traffic are reached through the track manager, and chunks that should
 * shatter are passed on to DebrisScript.
 */
#include "game/world/BuildingDestructionScript.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Layers.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/core/Scripts.h"
#include "game/race/TrackManager.h"
#include "game/race/TrackScript.h"
#include "game/world/DebrisScript.h"
#include "game/world/DestructibleScript.h"
#include "game/world/TrafficScript.h"
#include "game/world/WorldPropBehaviours.h"

#include <memory>

namespace {

// Both reaches are squares (20 * 20 and 30 * 30) because they are compared with sqrLength, which
// saves a square root per object.
constexpr float kTrafficReachSqr = 400.0f; // 20 m
constexpr float kPropReachSqr = 900.0f;    // 30 m
constexpr float kChunkTorque = 1500.0f;
constexpr float kChunkLife = 5.0f;        // s of game time
constexpr float kMainSoundReach = 300.0f; // m: heard at full volume across the scene

// Null when no track script is set; DoSingleEffect then skips the traffic and props but still
// blows the piece apart.
TrackManager* pTrackManager() {
    TrackScript* flow = Scripts::trackScript;
    return flow != nullptr ? flow->trackManager.get() : nullptr;
}

bool pContains(const std::string& aText, const char* aPart) {
    return aText.find(aPart) != std::string::npos;
}

} // namespace

void BuildingDestructionScript::Init(const std::string& aBuildingName) {
    pBuildingName = aBuildingName;
    pBuildingProps = Data::Shared.at(aBuildingName);
    EntryDict& settings = pBuildingProps->d();

    // For a building called Tower this looks for Destructible_C4_Tower. A missing charge is only
    // logged, and the collapse goes on.
    const std::string charge = "Destructible_C4_" + aBuildingName;
    if (engine::Object* c4 = runtime().find(charge)) {
        runtime().destroy(c4);
    } else {
        engine::log::warning(charge + " could not be found for removal!");
    }

    pMainEffectsTodo.clear();
    // An entry counts as a timed effect when its key contains "Effect"; other entries, such as
    // MainSound, are passed over.
    for (auto& [key, entry] : settings) {
        if (!pContains(key, "Effect")) {
            continue;
        }
        EntryDict& effect = entry->d();
        const DicEntryPtr& time = effect.at("Time");
        // A list is a range from which each piece later draws its own moment, so the effect has to
        // open at the range's first number. With [1.5, 3.0] it opens at 1.5 s; a plain 2.0 opens
        // at 2.0 s.
        const float start = time->type == DicEntry::LIST ? time->l().at(0)->f() : time->f();
        // The opening time is stored in the effect's own entry under TempTime, next to the
        // untouched Time, so update can read one float whichever form Time has. An entry left from
        // an earlier Init is overwritten.
        DicEntry* temp = effect.find("TempTime");
        if (temp == nullptr || temp->type != DicEntry::FLOAT) {
            effect.set("TempTime", std::make_shared<DicEntry>(start));
        } else {
            temp->setF(start);
        }
        pMainEffectsTodo.push_back(key);
    }
    pSingleEffectList.clear();

    if (GlobalAudio* audio = Scripts::audioManager) {
        if (engine::AudioSource* source =
                audio->PlaySFX(settings.at("MainSound")->s(), 1.0f, 0, &object())) {
            source->setMinDistance(kMainSoundReach);
        }
    }
}

void BuildingDestructionScript::update() {
    // Without settings there is nothing to schedule, and the clock stays still until Init has run.
    if (!pBuildingProps) {
        return;
    }
    pTime += runtime().deltaTime();
    // From the last to the first; each leaves its list before it runs, so a
    // data error in one is reported once and does not stop the others.
    for (size_t i = pMainEffectsTodo.size(); i-- > 0;) {
        const DicEntryPtr& effect = pBuildingProps->d().at(pMainEffectsTodo[i]);
        // The comparison is strict: an effect fires on the first update whose clock has passed its
        // time, not on one that equals it.
        if (effect->d().at("TempTime")->f() < pTime) {
            // The copied pointer keeps the entry alive for the call. Erasing index i moves only
            // the keys after it, which this backward loop has already visited.
            const DicEntryPtr props = effect;
            pMainEffectsTodo.erase(pMainEffectsTodo.begin() + static_cast<std::ptrdiff_t>(i));
            DoMainEffect(props);
        }
    }
    // This loop runs after the effects, so a piece scheduled a moment ago whose time has already
    // passed blows in the same update.
    for (size_t i = pSingleEffectList.size(); i-- > 0;) {
        if (pSingleEffectList[i].time < pTime) {
            // Copied before the erase, which would otherwise leave a reference to a removed or
            // shifted element.
            const SingleEffect single = pSingleEffectList[i];
            pSingleEffectList.erase(pSingleEffectList.begin() + static_cast<std::ptrdiff_t>(i));
            DoSingleEffect(single);
        }
    }
}

// A name ending in '*' selects every direct child whose name starts with the rest: "Wall*" takes
// Wall1 and Wall_Left, and "*" alone takes all children. Any other name is looked up as a path and
// gives one piece at most. The result is empty when nothing matches.
std::vector<engine::Object*> BuildingDestructionScript::pSelectPieces(const std::string& aName) {
    std::vector<engine::Object*> pieces;
    engine::Object& building = object();
    if (!aName.empty() && aName.back() == '*') {
        const std::string prefix = aName.substr(0, aName.size() - 1);
        for (size_t i = 0; i < building.childCount(); ++i) {
            engine::Object* child = building.child(i);
            if (child->name().starts_with(prefix)) {
                pieces.push_back(child);
            }
        }
    } else if (engine::Object* piece = building.findPath(aName)) {
        pieces.push_back(piece);
    }
    return pieces;
}

// Plays the group's sound once, then queues the pieces without touching them; DoSingleEffect does
// that when each one's time comes. An effect that matches no piece is logged and dropped, sound
// included.
void BuildingDestructionScript::DoMainEffect(const DicEntryPtr& anEffectProps) {
    const EntryDict& effect = anEffectProps->d();
    const std::string& name = effect.at("Name")->s();
    const std::vector<engine::Object*> pieces = pSelectPieces(name);
    if (pieces.empty()) {
        engine::log::error("Explosion error: no children found with name: " + name);
        return;
    }
    const std::string& sound = effect.at("Sound")->s();
    if (sound != "None") {
        if (GlobalAudio* audio = Scripts::audioManager) {
            audio->PlaySFX(sound);
        }
    }
    const DicEntry* saturation = effect.find("Saturation");
    const float s = saturation != nullptr ? saturation->f() : 1.0f;
    const DicEntryPtr& time = effect.at("Time");
    engine::Random& random = engine::Random::global();
    for (engine::Object* piece : pieces) {
        // Saturation is the chance that a piece takes part: at 0.3 about three in ten are queued.
        // From 0.999 up no number is drawn and all are taken, while 0 takes none because the draw
        // starts at 0.001. The default of 1 applies when the setting is absent.
        if (s <= 0.999f && random.range(0.001f, 1.0f) > s) {
            continue;
        }
        SingleEffect single;
        single.props = anEffectProps;
        single.transform = piece;
        // Each piece draws separately, so a range such as [1.5, 3.0] spreads the group over 1.5 s
        // instead of blowing it all at once.
        single.time = time->type == DicEntry::LIST
                          ? random.range(time->l().at(0)->f(), time->l().at(1)->f())
                          : time->f();
        pSingleEffectList.push_back(single);
    }
}

// Works outwards from the piece's position p: the effect first, then nearby traffic and props,
// then the piece's own chunks. The piece is held by a handle because it may be gone by the time
// its moment comes; in that case nothing happens.
void BuildingDestructionScript::DoSingleEffect(const SingleEffect& aSingleEffect) {
    engine::Object* piece = aSingleEffect.transform.get();
    if (piece == nullptr || !aSingleEffect.props) {
        return;
    }
    const EntryDict& effect = aSingleEffect.props->d();
    const engine::Vec3 p = piece->transform().position();
    const engine::Quat rotation = piece->transform().rotation();

    worldprops::PlayEffect(runtime(), effect.at("ParticleSystem")->s(), p, rotation);

    const std::string& trailKey = effect.at("DebrisTrail")->s();
    // A null trail means "None" and is tested again for each chunk below.
    const EntryDict* trail =
        trailKey != "None" ? &Data::Shared.at("DebrisTrail")->d().at(trailKey)->d() : nullptr;
    const float force = static_cast<float>(effect.at("Force")->i());
    const DicEntry* debris = effect.find("BuildingDebris");

    if (TrackManager* manager = pTrackManager()) {
        // Copies: a wreck or a broken prop may change the lists on the way.
        const auto traffic = manager->activeTraffic;
        for (const auto& handle : traffic) {
            engine::Object* vehicle = handle.get();
            if (vehicle == nullptr) {
                continue;
            }
            // The offset points from the piece to the vehicle and is not normalised, so the
            // receiver gets both direction and distance.
            const engine::Vec3 d = vehicle->transform().position() - p;
            if (engine::sqrLength(d) < kTrafficReachSqr) {
                if (auto* script = vehicle->get<TrafficScript>()) {
                    script->ExplodeByBuildingExplosion(d);
                }
            }
        }
        const auto props = manager->destructibles;
        for (const auto& handle : props) {
            engine::Object* prop = handle.get();
            if (prop == nullptr) {
                continue;
            }
            const engine::Vec3 d = prop->transform().position() - p;
            if (engine::sqrLength(d) < kPropReachSqr) {
                if (auto* script = prop->get<DestructibleScript>()) {
                    script->ExplodeByBuildingExplosion(d);
                }
            }
        }
    }

    engine::Random& random = engine::Random::global();
    // The chunks are listed before any of them is changed, and each handle is checked again when
    // its turn comes.
    std::vector<engine::Handle<engine::Object>> chunks;
    for (size_t i = 0; i < piece->childCount(); ++i) {
        chunks.emplace_back(piece->child(i));
    }
    for (const auto& handle : chunks) {
        engine::Object* chunk = handle.get();
        if (chunk == nullptr) {
            continue;
        }
        chunk->setLayer(engine::layers::Debris);
        auto* body = chunk->get<engine::RigidBody>();
        if (body == nullptr) {
            body = chunk->add<engine::RigidBody>();
        }
        if (body == nullptr) {
            continue;
        }
        auto* renderer = chunk->get<engine::Renderer>();
        // The drawn centre is preferred to the pivot: a chunk whose pivot lies on the piece's own
        // would have a zero offset and get no push.
        const engine::Vec3 c =
            renderer != nullptr ? renderer->bounds().center : chunk->transform().position();
        // The push grows with the chunk's distance from p. With Force 1000, a chunk 2 m away gets
        // between 1400 and 2600, depending on the random factor.
        body->addForce((c - p) * (random.range(0.7f, 1.3f) * force), engine::ForceMode::Force);
        body->addTorque(random.insideUnitSphere() * kChunkTorque, engine::ForceMode::Force);
        // DebrisScript waits for a contact, so a chunk needs a collider. One that already has a
        // collider keeps it as it is.
        if (chunk->get<engine::Collider>() == nullptr) {
            if (auto* hull = chunk->add<engine::MeshCollider>()) {
                hull->convex = true;
            }
        }
        if (debris != nullptr) {
            if (auto* shatter = chunk->add<DebrisScript>()) {
                shatter->initialize(debris->s());
            }
        }
        if (trail != nullptr) {
            engine::Object* smoke =
                worldprops::PlayEffect(runtime(), trail->at("ParticleSystem")->s(), c, rotation,
                                       trail->at("Duration")->f());
            if (auto* ps = smoke->getInChildren<engine::ParticleSystem>(true)) {
                ps->startSize = trail->at("Scale")->f();
            }
            // Attached only after being placed at the chunk's centre, so that the trail follows
            // the chunk as it flies.
            smoke->setParent(chunk);
        }
        // An upper limit: a chunk with DebrisScript is removed earlier if it hits something first.
        runtime().destroy(chunk, kChunkLife);
    }
}
