/*
 * Breaks props through one common path. awake derives the type from the object's name, fetches its
 * settings and prepares colliders and layers; an unknown type leaves pProps null, and the prop
 * then ignores contacts and blasts. Car contacts, blasts and a breaking prop below each make their
 * own checks and then call DestroyIt, which launches the prop, marks it with pHit, reports the
 * score and may pass the break upwards. Triggers take a separate route that only plays the effect
 * and sound.
 */
#include "game/world/DestructibleScript.h"

#include "engine/core/Log.h"
#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Renderer.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/CarData.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/core/Scripts.h"
#include "game/progression/ScoreManager.h"
#include "game/vehicles/CarScript.h"
#include "game/world/RelayCollisionToParent.h"
#include "game/world/WorldPropBehaviours.h"

#include <algorithm>

namespace {

constexpr float kBreakLift = 9.0f;    // m/s upwards on every break
constexpr float kStackReach = 5.0f;   // m: how far up a break reaches the prop on top
constexpr float kRemoveAfter = 3.0f;  // s of game time
constexpr float kSpin = 3.0f;         // rad/s at most
constexpr float kPieceScatter = 6.0f; // m/s added to each loose piece

// Null while there is no player car, so callers must rule out a null object of their own before
// comparing.
engine::Object* pPlayerCarObject() {
    CarScript* car = Data::playerCarScript.get();
    return car != nullptr ? &car->object() : nullptr;
}

// The object whose body the collider moves with, or null for a static collider.
engine::Object* pBodyObjectOf(engine::Component* aCollider) {
    auto* collider = dynamic_cast<engine::Collider*>(aCollider);
    engine::RigidBody* body = collider != nullptr ? collider->attachedBody() : nullptr;
    return body != nullptr ? &body->object() : nullptr;
}

// The box around the origin and every descendant mesh, in the prop's own axes.
engine::Bounds pDescendantMeshBounds(engine::Object& aProp) {
    // The box starts as a point at the origin, so the origin is always inside it, and a prop
    // without descendant meshes gets a box of zero size.
    engine::Bounds box(engine::Vec3(0), engine::Vec3(0));
    const engine::Mat4 toProp = aProp.transform().worldToLocal();
    aProp.visit([&](engine::Object& o) {
        // The prop's own mesh is left out; returning true lets the visit carry on to the
        // descendants.
        if (&o == &aProp) {
            return true;
        }
        auto* holder = o.get<engine::MeshHolder>();
        if (holder == nullptr || !holder->mesh) {
            return true;
        }
        // Takes a mesh from its own axes through the world into the prop's axes.
        const engine::Mat4 m = toProp * o.transform().localToWorld();
        const engine::Vec3 lo = holder->mesh->bounds.min();
        const engine::Vec3 hi = holder->mesh->bounds.max();
        // All eight corners are needed, because a turned piece can reach further than its two
        // extreme corners show. The bits of the counter choose the sides: corner 5 is binary 101
        // and gives hi.x, lo.y, hi.z.
        for (int corner = 0; corner < 8; ++corner) {
            const engine::Vec3 p(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y,
                                 corner & 4 ? hi.z : lo.z);
            box.encapsulate(engine::Vec3(m * engine::Vec4(p, 1.0f)));
        }
        return true;
    });
    return box;
}

} // namespace

// The type is the part after the last underscore: Street_Old_Crate gives Crate, and a name without
// an underscore is the type itself. Names containing CarDealerGlass are matched first, so a suffix
// such as _03 does not become the type.
std::string DestructibleScript::pTypeOf(const std::string& aName) {
    if (aName.find("CarDealerGlass") != std::string::npos) {
        return "CarDealerGlass";
    }
    const size_t at = aName.rfind('_');
    return at == std::string::npos ? aName : aName.substr(at + 1);
}

void DestructibleScript::awake() {
    engine::Object& prop = object();
    pType = pTypeOf(prop.name());
    const EntryDict& types = Data::Shared.at("Destructible")->d();
    pProps = types.get(pType);
    // Returns before any collider, layer or relay is set up, so an unknown prop stays as the scene
    // made it.
    if (!pProps) {
        engine::log::warning("Unknown destructible props of destructible type: " + pType);
        return;
    }
    pCastRayUp = pType == "Crate" || pType == "Pallet";

    auto* collider = prop.get<engine::Collider>();
    if (collider == nullptr) {
        auto* box = prop.add<engine::BoxCollider>();
        if (prop.get<engine::Renderer>() == nullptr) {
            // A prop made of pieces: one box around all of them.
            const engine::Bounds b = pDescendantMeshBounds(prop);
            box->center = b.center;
            box->size = b.size();
        }
        collider = box;
    }
    collider->material =
        runtime().resources().load<engine::PhysicsMaterial>("Misc/SmallDebrisMaterial");
    if (!collider->material) {
        engine::log::warning("Resource not found: Misc/SmallDebrisMaterial");
    }
    if (pType == "Hedge" || pType == "HedgeEnd") {
        collider->isTrigger = true; // vehicles drive through hedges
    }

    // DestroyIt's upward ray sees only this layer, so the prop and its pieces must be on it to be
    // found from below.
    prop.setLayer(engine::layers::Destructible);
    for (size_t i = 0; i < prop.childCount(); ++i) {
        engine::Object* piece = prop.child(i);
        piece->setLayer(engine::layers::Destructible);
        // Contacts on a piece's own collider reach this script only through the relay.
        if (piece->get<engine::Collider>() != nullptr) {
            piece->add<RelayCollisionToParent>()->destructibleParent = this;
        }
    }
}

// Asks the collider, not the type, so a trigger set up elsewhere counts as well. Without a
// collider the answer is false.
bool DestructibleScript::pIsTrigger() const {
    auto* collider = object().get<engine::Collider>();
    return collider != nullptr && collider->isTrigger;
}

// Only the player's car can break a prop by contact. The first contact that qualifies sets pHit
// through DestroyIt, and later ones are ignored, so the car pays for a prop once.
void DestructibleScript::onContactBegin(const engine::Contact& aContact) {
    if (pHit || !pProps) {
        return;
    }
    engine::Object* other = pBodyObjectOf(aContact.otherCollider);
    // The null test matters: with no player car, a static collider would otherwise match as null
    // against null.
    if (other == nullptr || other != pPlayerCarObject()) {
        return;
    }
    CarScript* car = Data::playerCarScript.get();
    const EntryDict& settings = pSettings();
    const float reqVelocityMod = car->carData ? car->carData->reqVelocityMod : 0.0f;
    const float speedReducMod = car->carData ? car->carData->speedReducMod : 0.0f;
    const engine::Vec3 v = Data::lastPlayerVelocity;
    // With ReqVelocity 10 and a car modifier of -2 the car must exceed 8 m/s; exactly 8 is not
    // enough. Quad damage skips the speed test.
    if (!(engine::length(v) > settings.at("ReqVelocity")->f() + reqVelocityMod) &&
        !car->hasQuadDamage()) {
        return;
    }
    const float speedReduc = settings.at("SpeedReduc")->f() + speedReducMod;
    DestroyIt(v + engine::Vec3(0, kBreakLift, 0));
    // Smashing through costs a share of speed and spin; it never speeds the car up.
    const float k = std::min(1.0f, 1.0f - speedReduc);
    // A SpeedReduc of 0.2 with a modifier of -0.05 leaves 0.85, so 20 m/s becomes 17. The recorded
    // velocities are scaled and written back, replacing whatever the contact itself left in the
    // body.
    if (auto* body = car->object().get<engine::RigidBody>()) {
        body->setVelocity(k * Data::lastPlayerVelocity);
        body->setAngularVelocity(k * Data::lastPlayerAngularVelocity);
    }
}

// Same checks as a direct hit, so one piece struck hard enough breaks the whole prop.
void DestructibleScript::ReceiveCollisionFromChild(const engine::Contact& aCollision) {
    onContactBegin(aCollision);
}

// Does not read or set pHit, so the effect and sound play again each time the car enters.
void DestructibleScript::onTriggerBegin(const engine::TriggerContact& aContact) {
    if (!pProps || !pIsTrigger()) {
        return;
    }
    engine::Object* other = pBodyObjectOf(aContact.otherCollider);
    if (other == nullptr || other != pPlayerCarObject()) {
        return;
    }
    pShowEffect();
    pPlaySound();
}

// The offset is used directly as a velocity in m/s, with the lift added. The result is true
// whether or not the prop broke on this call.
bool DestructibleScript::DestroyedByExplosion(engine::Vec3 aDirection) {
    if (!pHit && pProps && !pIsTrigger()) {
        DestroyIt(aDirection + engine::Vec3(0, kBreakLift, 0));
    }
    return true;
}

// A prop 10 m away gets the factor 15 and so 150 m/s before the lift. Capping the distance at 24
// keeps the factor at 1 or more, so props beyond 25 m are not pulled towards the blast.
void DestructibleScript::ExplodeByBuildingExplosion(engine::Vec3 tDirection) {
    if (pHit) {
        return;
    }
    // Nearer props fly faster: 25 - distance, at least 1 times the offset.
    DestroyedByExplosion(tDirection * (25.0f - std::min(engine::length(tDirection), 24.0f)));
}

// Goes through DestroyIt like the other breaks, so a stack of crates can come apart one above the
// other.
void DestructibleScript::DestroyByBelow() {
    if (!pHit && pProps && !pIsTrigger()) {
        DestroyIt(engine::Vec3(0, kBreakLift, 0));
    }
}

// Does not test pHit itself; callers must do so, or the prop would score twice.
void DestructibleScript::DestroyIt(engine::Vec3 aVelocity) {
    if (!pProps) {
        return;
    }
    engine::Object& prop = object();
    engine::Random& random = engine::Random::global();
    if (auto* collider = prop.get<engine::Collider>()) {
        runtime().destroy(collider);
    }
    // A renderer on the prop itself means it is one body and flies whole; without one its children
    // carry the meshes.
    if (prop.get<engine::Renderer>() != nullptr) {
        auto* body = prop.get<engine::RigidBody>();
        if (body == nullptr) {
            body = prop.add<engine::RigidBody>();
        }
        body->setVelocity(aVelocity);
        body->setAngularVelocity(random.insideUnitSphere() * kSpin);
    } else {
        // A prop of pieces comes apart: every piece flies on its own.
        for (size_t i = 0; i < prop.childCount(); ++i) {
            engine::Object* piece = prop.child(i);
            if (auto* collider = piece->get<engine::Collider>()) {
                runtime().destroy(collider);
            }
            auto* body = piece->get<engine::RigidBody>();
            if (body == nullptr) {
                body = piece->add<engine::RigidBody>();
            }
            // The pieces share the launch velocity, and each adds 6 m/s in a random direction,
            // which drives them apart.
            body->setVelocity(aVelocity + random.onUnitSphere() * kPieceScatter);
            body->setAngularVelocity(random.insideUnitSphere() * kSpin);
        }
    }
    runtime().destroy(&prop, kRemoveAfter);
    // Set before the upward ray: should the ray find this same prop, DestroyByBelow sees the flag
    // and stops, where it would otherwise call back here without end.
    pHit = true;
    if (ScoreManager* score = Scripts::scoreManager.get()) {
        score->DestroyedDestructible(pType);
    }
    // The ray starts at the prop's origin and only its hit is followed; a prop higher up is
    // reached when that one breaks and casts its own ray.
    if (pCastRayUp) {
        auto hit = engine::PhysicsWorld::of(runtime()).raycast(
            prop.transform().position(), engine::Vec3(0, 1, 0), kStackReach,
            engine::layers::bit(engine::layers::Destructible));
        if (hit && hit->object != nullptr) {
            if (auto* above = hit->object->get<DestructibleScript>()) {
                above->DestroyByBelow();
            }
        }
    }
    pShowEffect();
    pPlaySound();
    const EntryDict& settings = pSettings();
    // Optional setting that replaces the 3 s wait with removal at once. It comes last because the
    // effect still needs the prop's position.
    if (const DicEntry* instant = settings.find("InstantDestroy"); instant && instant->b()) {
        runtime().destroy(&prop);
    }
}

void DestructibleScript::pShowEffect() const {
    // pSettings dereferences pProps, so this and pPlaySound may be called only when the type has
    // settings.
    const EntryDict& settings = pSettings();
    const std::string& effect = settings.at("PartSys")->s();
    const EntryList& offset = settings.at("PartSysOffset")->l();
    if (effect == "None") {
        return;
    }
    // Checked only after "None", so a type without an effect may hold a list of another length,
    // though the key itself is still read.
    if (offset.size() != 3) {
        throw GameError("Destructible/" + pType + "/PartSysOffset: expected 3 numbers");
    }
    // The offset is added in world axes and does not turn with the prop.
    const engine::Vec3 at = object().transform().position() +
                            engine::Vec3(offset[0]->f(), offset[1]->f(), offset[2]->f());
    worldprops::PlayEffect(runtime(), effect, at, engine::identityQuat());
}

void DestructibleScript::pPlaySound() const {
    const std::string& sound = pSettings().at("Sound")->s();
    if (sound == "None") {
        return;
    }
    if (GlobalAudio* audio = Scripts::audioManager) {
        audio->PlaySFX(sound);
    }
}
