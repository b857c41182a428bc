/*
 * Runs one traffic vehicle from its placement on the street to its wreck. Until the first hit the
 * code drives the body: update eases the speed up or down and fixedUpdate pins the vehicle to its
 * lane and writes its velocity. A contact of at least 1 m/s sets pHit, which ends that control and
 * leaves the body to physics, while later contacts wear pHealth down through the damage stages to
 * Explode. Explode does its work once, guarded by pDestroyed. The damage materials and the
 * look-ahead stagger pInitTime are shared between vehicles, so ResetShared has to clear them
 * before a fresh set is wanted.
 */
#include "game/world/TrafficScript.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Contact.h"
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
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/CarData.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/core/Scripts.h"
#include "game/progression/ScoreManager.h"
#include "game/race/TrackManager.h"
#include "game/race/TrackScript.h"
#include "game/vehicles/CarScript.h"
#include "game/vehicles/FadeCarScript.h"
#include "game/world/ExplosionManager.h"
#include "game/world/TrafficFireScript.h"

#include <algorithm>

namespace {

constexpr float kGroundRay = 10.0f;            // m, the drop onto the street at creation
constexpr float kLookAhead = 25.0f;            // m
constexpr float kLookAheadPeriod = 3.0f;       // s between two looks of one vehicle
constexpr float kRampUp = 0.5f;                // speed ramp per second: 2 s to cruising
constexpr float kRampDown = 1.5f;              // 2/3 s to a stop
constexpr float kWrapX = 300.0f;               // m, the boulevard's ends
constexpr float kWheelTurn = -30.0f;           // degrees per (m/s) per second
constexpr float kHornRange = 50.0f;            // m
constexpr float kWreckBlastRadius = 3.5f;      // m
constexpr float kPartLife = 5.0f;              // s a flung part stays
constexpr float kParkedPosTolerance = 1e-3f;   // m a parked body may settle before it is put back
constexpr float kParkedSpeedTolerance = 1e-2f; // m/s

float pRandom(float a, float b) {
    return engine::Random::global().range(a, b);
}

bool pContains(const std::string& aText, std::string_view aPart) {
    return aText.find(aPart) != std::string::npos;
}

// A missing texture is logged and handed on as null, so a stage material is still made.
std::shared_ptr<engine::Texture> pLoadTexture(engine::Resources& aResources,
                                              const std::string& aName) {
    auto texture = aResources.load<engine::Texture>(aName);
    if (!texture) {
        engine::log::error("Resource not found: " + aName);
    }
    return texture;
}

// A copy of an effect template at aPosition, or null (logged) when it is missing.
engine::Object* pSpawnEffect(engine::Runtime& aRuntime, const std::string& aName,
                             engine::Vec3 aPosition) {
    auto templ = aRuntime.resources().load<engine::Template>(aName);
    if (!templ || !templ->root) {
        engine::log::error("Resource not found: " + aName);
        return nullptr;
    }
    return aRuntime.instantiate(*templ->root, aPosition, engine::identityQuat());
}

// Local bounds of anObject's own mesh, or an empty box at its pivot.
engine::Bounds pMeshBounds(const engine::Object& anObject) {
    const auto* holder = anObject.get<engine::MeshHolder>();
    return holder != nullptr && holder->mesh ? holder->mesh->bounds : engine::Bounds();
}

// Null as long as no track script is registered; SpawnCoins then drops nothing.
TrackManager* pTrackManager() {
    return Scripts::trackScript != nullptr ? Scripts::trackScript->trackManager.get() : nullptr;
}

} // namespace

// ---- shared materials

void TrafficScript::pMakeSharedMaterials(engine::Object& aVehicle) {
    engine::Resources& res = aVehicle.runtime().resources();
    auto base = res.load<engine::Material>("Materials/Traffic_Material");
    // The stages below are copies of *base, so a missing asset is replaced by a plain material
    // instead of leaving a null pointer to dereference.
    if (!base) {
        engine::log::error("Resource not found: Materials/Traffic_Material");
        base = std::make_shared<engine::Material>("Traffic_Material");
    }
    // Each stage gets its own copy, so that changing the texture leaves the base material, which
    // undamaged vehicles show, as it was.
    auto stage = [&](const char* aTexture) {
        auto m = std::make_shared<engine::Material>(*base);
        m->setTexture("_MainTex", pLoadTexture(res, aTexture));
        return m;
    };
    pTrafficMaterial = base;
    pTrafficDamage1Material = stage("Textures/TrafficDamage1_Texture");
    pTrafficDamage2Material = stage("Textures/TrafficDamage2_Texture");
    pTrafficDamage3Material = stage("Textures/TrafficDamage3_Texture");
    pTrafficDestroyedMaterial = stage("Textures/CarExploded_Texture");
    pTrafficDestroyedMaterial->setTextureScale("_MainTex", engine::Vec2(4, 4));
}

// Stage 0 is the undamaged look. Numbers outside 0 to 3 give null, and the wreck's material is not
// reachable here because Explode sets it directly.
std::shared_ptr<engine::Material> TrafficScript::DamageMaterial(int aStage) {
    switch (aStage) {
    case 0:
        return pTrafficMaterial;
    case 1:
        return pTrafficDamage1Material;
    case 2:
        return pTrafficDamage2Material;
    case 3:
        return pTrafficDamage3Material;
    default:
        return nullptr;
    }
}

// awake tests only pTrafficMaterial before it builds the whole set, so the base must be dropped
// together with the stages. Zeroing pInitTime restarts the spread of look-ahead times.
void TrafficScript::ResetShared() {
    pInitTime = 0;
    pTrafficMaterial.reset();
    pTrafficDamage1Material.reset();
    pTrafficDamage2Material.reset();
    pTrafficDamage3Material.reset();
    pTrafficDestroyedMaterial.reset();
}

// ---- creation

namespace {
constexpr float kGroundClearance = 0.02f; // m
// The drop looks from a little above the vehicle's origin: a car placed right
// on the road would otherwise start its ray on the surface, miss it, and hang
// at the default held height over the street.
constexpr float kGroundRayLift = 1.0f; // m
} // namespace

void TrafficScript::awake() {
    // The first vehicle to wake builds the materials for all that follow.
    if (!pTrafficMaterial) {
        pMakeSharedMaterials(object());
    }
    engine::Transform& t = transform();
    // The ray starts 1 m up and is 11 m long, so it still reaches the full 10 m below the origin.
    // If it finds no ground, the position and pYPosition stay as they were.
    auto ground = engine::PhysicsWorld::of(runtime()).raycast(
        t.position() + engine::Vec3(0, kGroundRayLift, 0), engine::Vec3(0, -1, 0),
        kGroundRay + kGroundRayLift);
    if (ground) {
        // Held a hair above the road: a held car resting exactly on it would touch
        // the road, and driving off would count as a hit.
        const engine::Vec3 at = ground->point + engine::Vec3(0, kGroundClearance, 0);
        t.setPosition(at);
        pYPosition = at.y;
    }

    engine::RigidBody* body = object().get<engine::RigidBody>();
    if (body == nullptr) {
        body = object().add<engine::RigidBody>();
    }
    engine::Collider* collider = object().get<engine::Collider>();
    if (collider == nullptr) {
        collider = object().add<engine::BoxCollider>();
    }
    // Only a missing collider is replaced above. One of another shape is refused, because
    // pFitCollider can size nothing but a box.
    auto* box = dynamic_cast<engine::BoxCollider*>(collider);
    if (box == nullptr) {
        throw GameError("Traffic vehicle " + object().name() +
                        " has a collider that is not a box collider");
    }
    pFitCollider(true);
    if (auto material =
            runtime().resources().load<engine::PhysicsMaterial>("Physic/Traffic_PhysicsMaterial")) {
        // A copy for this vehicle, so changes to it do not reach the loaded resource.
        // BreakUpInParts later passes the same copy on to the flung parts.
        box->material = std::make_shared<engine::PhysicsMaterial>(*material);
    } else {
        engine::log::error("Resource not found: Physic/Traffic_PhysicsMaterial");
    }
    body->interpolate = true;
    body->continuousCollision = true;
    body->angularDrag = 1;
    // Upright until the first real hit frees it.
    body->constraints = engine::freeze::Rotation;

    std::string name = object().name();
    if (const size_t clone = name.find("(Clone)"); clone != std::string::npos) {
        // 7 is the length of "(Clone)".
        name.erase(clone, 7);
    }
    // Cuts the first eight characters, the length of "Traffic_": "Traffic_Bus(Clone)" becomes
    // "Bus". A name of eight characters or fewer gives an empty key. The result selects the
    // vehicle's entry under "Traffic" in the shared data and is also what the score is told when
    // the vehicle is wrecked.
    pTrafficName = name.size() > 8 ? name.substr(8) : std::string();
    pProps = Data::Shared.at("Traffic")->d().at(pTrafficName)->d();
    body->mass = static_cast<float>(pProps.at("Mass")->i());

    engine::Object& shell = pBodyObject();
    // Only direct children of the body are collected for turning, whereas pFitCollider also finds
    // wheels deeper down.
    for (size_t i = 0; i < shell.childCount(); ++i) {
        engine::Object* child = shell.child(i);
        if (pContains(child->name(), "Wheel")) {
            pWheels.emplace_back(child);
        }
    }

    const engine::Vec3 p = body->position();
    // The z at creation becomes the lane's line, to which fixedUpdate returns the body on each
    // step until it is hit.
    pZPosition = p.z;
    body->setPosition(engine::Vec3(p.x, pYPosition, pZPosition));
    object().setLayer(engine::layers::Traffic);
    // A random first wait keeps vehicles that were placed together from sounding their horns
    // together.
    pSoundPlayDelay = pRandom(3, 30);
}

// Sizes the box collider in the root's frame, either around the body and its wheels or, for a
// wreck that loses its wheels, around the body alone. Without a box collider it does nothing.
void TrafficScript::pFitCollider(bool aWithWheels) {
    engine::BoxCollider* box = pBox();
    if (box == nullptr) {
        return;
    }
    engine::Bounds bounds = pMeshBounds(object());
    const engine::Transform& root = transform();
    engine::Object& shell = pBodyObject();
    if (&shell != &object()) {
        // A body below the root (a model that keeps its axis fix on a child): its box and
        // its wheels' boxes, turned and scaled into the root's frame corner by corner.
        bool first = true;
        auto add = [&](const engine::Object& o) {
            const engine::Bounds own = pMeshBounds(o);
            const engine::Mat4 toRoot = root.worldToLocal() * o.transform().localToWorld();
            // The three low bits of c pick the signs of x, y and z, so 0 to 7 visits each corner
            // once: c = 5 is (+1, -1, +1). All eight are needed because a turned box can have its
            // extremes at any of them.
            for (int c = 0; c < 8; ++c) {
                const engine::Vec3 corner =
                    own.center +
                    own.extents * engine::Vec3(c & 1 ? 1 : -1, c & 2 ? 1 : -1, c & 4 ? 1 : -1);
                const engine::Vec3 at = engine::Vec3(toRoot * engine::Vec4(corner, 1));
                // The first corner replaces the bounds taken from the root's own mesh; otherwise
                // an empty box at the root's pivot would be included in the fit.
                if (first) {
                    bounds = engine::Bounds(at, engine::Vec3(0));
                    first = false;
                } else {
                    bounds.encapsulate(at);
                }
            }
        };
        add(shell);
        if (aWithWheels) {
            shell.visit([&](engine::Object& o) {
                if (&o != &shell && pContains(o.name(), "Wheel") &&
                    o.get<engine::MeshHolder>() != nullptr) {
                    add(o);
                }
                return true;
            });
        }
    } else if (aWithWheels) {
        object().visit([&](engine::Object& o) {
            if (&o != &object() && pContains(o.name(), "Wheel") &&
                o.get<engine::MeshHolder>() != nullptr) {
                // Here the mesh sits on the root itself. Each wheel adds a box of its mesh's own
                // size around its pivot, which presumes wheels that are neither scaled nor turned
                // against the root.
                const engine::Vec3 at = root.inverseTransformPoint(o.transform().position());
                const engine::Bounds wheel = pMeshBounds(o);
                bounds.encapsulate(engine::Bounds(at, wheel.size()));
            }
            return true;
        });
    }
    box->center = bounds.center;
    box->size = bounds.extents * 2.0f;
}

// ---- driving

void TrafficScript::StartDriving(float aDelay, float aTargetSpeed) {
    // update counts this down until it reaches -0.01 or less, so a start delay has to be above
    // -0.01. With 0 and a frame of 0.016 s the vehicle sets off on the next update.
    pDriveDelay = aDelay;
    pTargetSpeed = aTargetSpeed;
    // Each vehicle takes the current offset as the wait for its first look and moves it on by 0.02
    // to 0.52 s, back to 0 once it passes 3 s. The rays of a lane started in one go are thus
    // spread over many frames.
    pTimeTillNextRay = pInitTime;
    pInitTime += pRandom(0, 0.5f) + 0.02f;
    if (pInitTime > kLookAheadPeriod) {
        pInitTime = 0;
    }
}

// Only raises the flag; pRampSpeed does the slowing over the following frames. Nothing here lowers
// it again, so a braked vehicle does not set off once more.
void TrafficScript::StopDriving() {
    pSlamBrakes = true;
}

void TrafficScript::update() {
    const float dt = runtime().deltaTime();
    if (pDriveDelay > -0.01f) {
        pDriveDelay -= dt;
        if (pDriveDelay <= -0.01f) {
            pDrive = true;
        }
    }
    // After a hit the vehicle neither looks ahead nor changes its speed, since fixedUpdate no
    // longer applies pCurSpeed.
    if (pDrive && !pHit) {
        pTimeTillNextRay -= dt;
        if (pTimeTillNextRay < 0) {
            // Adding the period, rather than setting it, keeps the vehicle's place in the stagger:
            // a timer at -0.01 goes to 2.99.
            pTimeTillNextRay += kLookAheadPeriod;
            pLookAhead();
        }
        pRampSpeed(dt);
    }
    // A wreck is not wrapped round the loop and sounds no horn. A vehicle that is hit but not yet
    // destroyed still does both.
    if (pDestroyed) {
        return;
    }

    // The boulevard is a loop: traffic leaving one end comes back at the other.
    if (engine::RigidBody* body = pBody()) {
        engine::Vec3 p = body->position();
        if (p.x >= kWrapX) {
            // Shifting by the whole 600 m keeps the overshoot, so the gaps within a lane survive:
            // 301 becomes -299.
            p.x -= 2 * kWrapX;
            body->setPosition(p);
        }
        if (p.x <= -kWrapX) {
            p.x += 2 * kWrapX;
            body->setPosition(p);
        }
    }

    if (pCurSpeed > 0.01f) {
        for (const auto& handle : pWheels) {
            // A wheel may have been destroyed in the meantime, in which case its handle gives
            // null.
            if (engine::Object* wheel = handle.get()) {
                wheel->transform().rotateLocal(engine::Vec3(1, 0, 0), kWheelTurn * pCurSpeed * dt);
            }
        }
    }

    pSoundPlayDelay -= dt;
    if (pSoundPlayDelay < 0) {
        if (engine::Object* player = pPlayerObject()) {
            const engine::Vec3 d = player->transform().position() - transform().position();
            // Compares squared distances, which spares a square root. Out of range the horn stays
            // silent, but the wait below starts again all the same.
            if (engine::sqrLength(d) < kHornRange * kHornRange) {
                PlaySound("TrafficSounds/" + pProps.at("HornSound")->s(),
                          pProps.at("LoopSound")->i());
            }
        }
        pSoundPlayDelay = pRandom(10, 40);
    }
}

// Casts a ray forward from 1 m above the origin against traffic, damaged or not, and brakes if the
// vehicle it meets has been hit or is braking. As this one then counts as braking too, a stop
// travels back along the queue, each vehicle reacting at its own next look, up to 3 s later.
void TrafficScript::pLookAhead() {
    const uint32_t mask = engine::layers::bit(engine::layers::Traffic) |
                          engine::layers::bit(engine::layers::DamagedTraffic);
    auto hit = engine::PhysicsWorld::of(runtime()).raycast(
        transform().position() + engine::Vec3(0, 1, 0), transform().forward(), kLookAhead, mask);
    if (!hit) {
        return;
    }
    // The ray may meet a collider on a child, while the TrafficScript sits on the object that owns
    // the body.
    engine::Object* other = hit->body != nullptr ? &hit->body->object() : hit->object;
    const TrafficScript* ahead = other != nullptr ? other->get<TrafficScript>() : nullptr;
    if (ahead != nullptr && ahead != this && ahead->HasBeenHitOrBreaking()) {
        pSlamBrakes = true;
    }
}

// Moves pSpeedPerc linearly between 0 and 1 and derives the speed from it by an S-curve, so starts
// and stops are soft at both ends.
void TrafficScript::pRampSpeed(float aDelta) {
    bool changed = false;
    if (pSlamBrakes) {
        if (pSpeedPerc > 0) {
            pSpeedPerc -= kRampDown * aDelta;
            if (pSpeedPerc < 0) {
                // Parked just past the end, so the test above fails from now on. The curve is
                // evaluated a last time with this value and gives a speed of practically zero.
                pSpeedPerc = -0.0001f;
            }
            changed = true;
        }
    } else if (pSpeedPerc < 1) {
        pSpeedPerc += kRampUp * aDelta;
        if (pSpeedPerc > 1) {
            pSpeedPerc = 1.0001f;
        }
        changed = true;
    }
    if (changed) {
        const float p = pSpeedPerc;
        // 3p² - 2p³ is 0 at 0, 0.5 at 0.5 and 1 at 1. With a target of 20 m/s, p = 0.25 gives a
        // factor of 0.156, about 3.1 m/s.
        pCurSpeed = pTargetSpeed * (3 * p * p - 2 * p * p * p);
    }
}

// Overrides physics while the vehicle is unhit: y and z are put back on each step and only x is
// free, so lanes have to run along x. Once pHit is set this must stay out of the way, or the crash
// would be undone.
void TrafficScript::fixedUpdate() {
    if (pHit || pDestroyed) {
        return;
    }
    engine::RigidBody* body = pBody();
    if (body == nullptr) {
        return;
    }
    const engine::Vec3 p = body->position();
    const engine::Vec3 held(p.x, pYPosition, pZPosition);
    if (!pDrive) {
        // A parked vehicle at rest is left alone, so its body can sleep.
        if (engine::sqrLength(p - held) <= kParkedPosTolerance * kParkedPosTolerance &&
            engine::sqrLength(body->velocity()) <= kParkedSpeedTolerance * kParkedSpeedTolerance) {
            return;
        }
        // Something has moved the parked vehicle without counting as a hit, so it goes back to its
        // place in the queue.
        body->setPosition(held);
        body->setVelocity(engine::Vec3(0));
        return;
    }
    body->setPosition(held);
    body->setVelocity(transform().forward() * pCurSpeed);
}

// ---- damage

void TrafficScript::onContactBegin(const engine::Contact& aContact) {
    pOnContact(aContact);
}

// A lasting contact takes the same path, so scraping along a vehicle costs it health each time the
// contact is reported, as long as the relative speed is at least 1 m/s.
void TrafficScript::onContactPersist(const engine::Contact& aContact) {
    pOnContact(aContact);
}

void TrafficScript::pOnContact(const engine::Contact& aContact) {
    if (pDestroyed) {
        return;
    }
    // Comes before the speed test, so even a light touch moves the vehicle to the damaged layer.
    // The look-ahead mask covers both layers, and vehicles behind still see it.
    object().setLayer(engine::layers::DamagedTraffic);

    float factor = 1;
    engine::Object* player = pPlayerObject();
    const bool byPlayer =
        player != nullptr && (aContact.otherBodyObject == player || aContact.otherObject == player);
    if (byPlayer) {
        // byPlayer is true only if pPlayerObject found a car, so this pointer is not null.
        CarScript* car = Data::playerCarScript.get();
        if (car->hasQuadDamage()) {
            // With health below zero, the last check wrecks the vehicle whatever damage this
            // contact adds, provided it passes the speed test. Setting pHit skips the first-hit
            // branch, and Explode frees the rotation instead.
            pHealth = -1;
            pHit = true;
        } else if (car->carData) {
            factor = car->carData->attack;
        }
    }

    const float speedSqr = engine::sqrLength(aContact.relativeVelocity);
    // Below 1 m/s a contact does no damage and does not end the driving.
    if (speedSqr < 1) {
        return;
    }
    if (!pHit) {
        PlaySound("Crash" + std::to_string(engine::Random::global().rangeInt(1, 4)) + "_SFX", 0);
        if (engine::RigidBody* body = pBody()) {
            body->constraints = engine::freeze::None;
        }
        pHit = true;
    }
    pCurSpeed = 0;
    // A quarter of the relative speed times the attack factor, but at least 0.5. Attack 2 at 20
    // m/s costs 10; factor 1 at 1 m/s would cost 0.25 and is raised to 0.5.
    pHealth -= std::max(factor * std::sqrt(speedSqr) * 0.25f, 0.5f);

    // A hard hit can skip a stage; a skipped stage is never shown later.
    if (pHealth > 50 && pHealth <= 95 && pDamageLevel == 0) {
        pShowDamageStage(1);
    }
    // The checks run in order within one contact, so a fall from 96 to 60 passes stage 1 and ends
    // at stage 2. A fall from 96 to 40 misses the band of stage 1; the level stays 0, and stages 2
    // and 3, which each need the one before, no longer appear.
    if (pHealth > 0 && pHealth <= 66 && pDamageLevel == 1) {
        pShowDamageStage(2);
    }
    if (pHealth > 0 && pHealth <= 33 && pDamageLevel == 2) {
        pShowDamageStage(3);
    }
    if (pHealth <= 0) {
        Explode(byPlayer);
    }
}

void TrafficScript::pShowDamageStage(int aStage) {
    if (auto* renderer = pBodyObject().get<engine::Renderer>()) {
        renderer->setSharedMaterial(DamageMaterial(aStage));
    }
    // The level advances even if the body has no renderer, so the sequence of stages is not held
    // up.
    pDamageLevel = aStage;
}

// ---- wrecking

void TrafficScript::Explode(bool aContactByPlayer) {
    pHit = true;
    if (pDestroyed) {
        return;
    }
    // Set ahead of the steps below, so that a call arriving while they run turns back at the
    // guard.
    pDestroyed = true;
    object().setLayer(engine::layers::DamagedTraffic);
    // The wheels are about to fly off, so the box is fitted to the body alone.
    pFitCollider(false);
    engine::RigidBody* body = pBody();
    if (pBodyObject().childCount() > 0) {
        BreakUpInParts(body != nullptr ? body->velocity() : engine::Vec3(0));
    }
    SpawnCoins();

    if (auto* renderer = pBodyObject().get<engine::Renderer>()) {
        renderer->setSharedMaterial(pTrafficDestroyedMaterial);
    }
    if (body != nullptr) {
        // A wreck caused by a blast may never have had a real hit, and its rotation would still be
        // frozen.
        body->constraints = engine::freeze::None;
    }
    object().add<TrafficFireScript>();

    const engine::Vec3 at = transform().position();
    if (engine::Object* blast =
            pSpawnEffect(runtime(), "Explosion_PS", at + engine::Vec3(0, 1, 0))) {
        // As a child of the wreck the effect moves along with it. It is removed after the particle
        // system's duration, or with no delay if it has none.
        blast->setParent(&object());
        auto* ps = blast->getInChildren<engine::ParticleSystem>(true);
        runtime().destroy(blast, ps != nullptr ? ps->duration : 0.0f);
    }

    // Has to come before the new sounds: StopSounds destroys the audio sources on this object
    // without telling old from new.
    StopSounds();
    PlaySound("Explosion_SFX", 0);
    PlaySound(engine::Random::global().value() < 0.5f ? "CrashGlass1_SFX" : "CrashGlass2_SFX", 0);

    if (ScoreManager* score = Scripts::scoreManager.get()) {
        score->DestroyedTraffic(pTrafficName);
    }

    if (aContactByPlayer && body != nullptr) {
        engine::Random& rnd = engine::Random::global();
        const float r1 = rnd.value();
        const float r2 = rnd.value();
        const float r3 = rnd.value();
        // Only a wreck made by the player is thrown: the upward share is 3000 to 5500, the
        // sideways shares 0 to 2500 each.
        body->addForce(engine::Vec3(2500 * r1, 2500 * r2 + 3000, 2500 * r3),
                       engine::ForceMode::Force);
        body->addTorque(rnd.onUnitSphere() * 4000.0f, engine::ForceMode::Impulse);
    }

    if (ExplosionManager* blasts = ExplosionManager::Current()) {
        blasts->AddExplosionNoShockwave(at, kWreckBlastRadius, &object(), true);
    }
}

// Also pushes vehicles that are already wrecks. The velocity is set after Explode, so the flung
// parts keep the speed from before this push.
void TrafficScript::ExplodeByBuildingExplosion(engine::Vec3 tDirection) {
    if (!pDestroyed) {
        Explode(false);
    }
    if (engine::RigidBody* body = pBody()) {
        // The cap of 24 keeps the factor at 1 or more, so the push never reverses tDirection. A
        // length of 5 gives a factor of 20.
        body->setVelocity(tDirection * (25 - std::min(engine::length(tDirection), 24.0f)));
        body->addTorque(engine::Random::global().onUnitSphere() * 4000.0f,
                        engine::ForceMode::Impulse);
    }
}

void TrafficScript::BreakUpInParts(engine::Vec3 aVelocity) {
    engine::BoxCollider* own = pBox();
    const std::shared_ptr<engine::PhysicsMaterial> material =
        own != nullptr ? own->material : nullptr;
    engine::Random& rnd = engine::Random::global();
    engine::Object& shell = pBodyObject();
    // Runs from the last child to the first, because detaching a part shortens the child list and
    // would shift the indices still to come.
    for (size_t i = shell.childCount(); i-- > 0;) {
        engine::Object* part = shell.child(i);
        const std::string& name = part->name();
        if (pContains(name, "Shadow") || pContains(name, "Glass")) {
            runtime().destroy(part);
            continue;
        }
        if (auto* renderer = part->get<engine::Renderer>()) {
            renderer->setSharedMaterial(pTrafficDestroyedMaterial);
        }
        part->setParent(nullptr);
        engine::RigidBody* body = part->get<engine::RigidBody>();
        if (body == nullptr) {
            body = part->add<engine::RigidBody>();
        }
        body->interpolate = true;
        body->continuousCollision = true;
        // Parts carry on with the vehicle's own velocity plus a random scatter of up to 5 m/s.
        body->setVelocity(aVelocity + rnd.insideUnitSphere() * 5.0f);
        body->setAngularVelocity(rnd.onUnitSphere() * 5.0f);
        // Every other part flies without a collider: half the cost, much the same show.
        if (i % 2 == 0) {
            part->add<engine::BoxCollider>()->material = material;
        }
        // It fades out over its last second instead of vanishing.
        part->add<FadeCarScript>()->fadeDelay = kPartLife - 1.0f;
        runtime().destroy(part, kPartLife);
        part->setLayer(engine::layers::Traffic);
    }
}

void TrafficScript::SpawnCoins() {
    TrackManager* track = pTrackManager();
    const int count = pProps.at("SpawnCoins")->i();
    const float radius = pProps.at("SpawnCoinRadius")->f();
    if (track == nullptr) {
        return;
    }
    const engine::Vec3 at = transform().position();
    for (int i = 0; i < count; ++i) {
        const engine::Vec2 uv = engine::Random::global().insideUnitCircle();
        // The random point in the unit circle is scaled to the type's radius, and the coins start
        // 5 m above the wreck.
        track->SpawnCoin(at + engine::Vec3(uv.x * radius, 5, uv.y * radius));
    }
}

// ---- sounds

void TrafficScript::PlaySound(const std::string& aSoundName, int aLoop) {
    if (GlobalAudio* audio = Scripts::audioManager) {
        if (engine::AudioSource* source = audio->PlaySFX(aSoundName, 1, aLoop, &object())) {
            source->setMinDistance(20);
        }
    }
}

void TrafficScript::StopSounds() {
    for (engine::AudioSource* source : object().getAll<engine::AudioSource>()) {
        runtime().destroy(source);
    }
}

// ---- helpers

engine::Object* TrafficScript::pPlayerObject() const {
    // Null while there is no player car; the horn and the contact code both test for it.
    CarScript* car = Data::playerCarScript.get();
    return car != nullptr ? &car->object() : nullptr;
}

engine::RigidBody* TrafficScript::pBody() const {
    return object().get<engine::RigidBody>();
}

engine::BoxCollider* TrafficScript::pBox() const {
    return object().get<engine::BoxCollider>();
}

// Finds the object that carries the vehicle's main renderer. If there is none at all it returns
// the root, so callers get a valid object but still have to check for a renderer.
engine::Object& TrafficScript::pBodyObject() const {
    engine::Object& root = object();
    if (root.get<engine::Renderer>() != nullptr) {
        return root;
    }
    // Breadth first: the renderer nearest the root is the body.
    std::vector<engine::Object*> level{&root};
    while (!level.empty()) {
        std::vector<engine::Object*> next;
        // Renderers at the same depth are decided by child order: the first one wins, so in a
        // model with its meshes side by side the body must come before the wheels.
        for (engine::Object* o : level) {
            if (o->get<engine::Renderer>() != nullptr) {
                return *o;
            }
            for (size_t i = 0; i < o->childCount(); ++i) {
                next.push_back(o->child(i));
            }
        }
        level = std::move(next);
    }
    return root;
}
