/*
 * Grows a sphere over time and applies it to whatever it has reached. init places the blast, lays
 * the decal and gathers the candidate vehicles once; update turns progress into a radius and hands
 * it to pHitTraffic and pHitProps, which both compare centre distances with twice that radius. A
 * vehicle leaves pCarsToCheck when hit, while the manager's prop list is walked anew each frame.
 */
#include "game/world/ExplosionScript.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/world/DestructibleScript.h"
#include "game/world/ExplosionManager.h"
#include "game/world/TrafficScript.h"

namespace {
constexpr float kLifeRate = 2.0f;       // progress per second of game time: half a second
constexpr float kStartRadius = 2.0f;    // m added to the growing radius
constexpr float kSpin = 12.5f;          // degrees per second about the vertical axis
constexpr float kCandidateRadii = 7.0f; // vehicles this many radii away may still be reached
constexpr float kThrow = 50.0f;         // m/s per metre inside the reach
constexpr float kTipTorque = 500000.0f; // tips a thrown vehicle over away from the centre
constexpr float kNukeThrow = 3.5f;
const engine::Vec3 kUp(0, 1, 0);
} // namespace

void ExplosionScript::init(engine::Vec3 aPosition, float aRadius, engine::Object* aTrafficCar,
                           bool aLeaveDecal, engine::Object* aGroup) {
    pProgress = 0;
    pFinalRadius = aRadius;
    pRadius = kStartRadius;
    engine::Transform& t = transform();
    t.setPosition(aPosition);
    t.setLocalScale(engine::Vec3(1));
    // Points the forward axis straight up. The second axis has to be something other than world
    // up, which would be parallel to it, so z is used.
    t.setRotation(engine::lookRotation(kUp, engine::Vec3(0, 0, 1)));
    pTrafficCar = aTrafficCar;

    if (aLeaveDecal) {
        // Starting 1 m higher lets the ray find a surface slightly above the centre; its 10 m then
        // reach 9 m below it. Without a hit there is no decal.
        auto hit = engine::PhysicsWorld::of(runtime()).raycast(
            aPosition + kUp, -kUp, 10.0f, engine::layers::bit(engine::layers::Default));
        if (hit) {
            auto decal = runtime().resources().load<engine::Template>("ExplosionDecal_Prefab");
            if (decal && decal->root) {
                // Tilted to the slope and lifted 0.1 m, so it does not coincide with the surface.
                engine::Object* copy =
                    runtime().instantiate(*decal->root, hit->point + engine::Vec3(0, 0.1f, 0),
                                          engine::fromToRotation(kUp, hit->normal));
                // Parented to the group and not to the blast, or it would be destroyed along with
                // the blast.
                copy->setParent(aGroup);
            } else {
                engine::log::error("Resource not found: ExplosionDecal_Prefab");
            }
        }
    }

    pCarsToCheck.clear();
    if (pManager != nullptr) {
        // Squared to compare without a root: a radius of 4 m gives 28 m, or 784. A vehicle outside
        // at this moment is not tested later, even if it drives closer.
        const float reachSqr = kCandidateRadii * kCandidateRadii * aRadius * aRadius;
        for (const auto& car : pManager->activeTraffic()) {
            engine::Object* o = car.get();
            if (o != nullptr &&
                engine::sqrLength(o->transform().position() - aPosition) <= reachSqr) {
                pCarsToCheck.push_back(car);
            }
        }
    }
}

void ExplosionScript::update() {
    pProgress += kLifeRate * runtime().deltaTime();
    float r = 0;
    if (pProgress > 1) {
        // The hits below still run in this last frame, so a single step longer than half a second
        // still strikes at the final radius.
        runtime().destroy(&object());
        r = pFinalRadius;
    } else {
        const float left = pProgress - 1;
        // Fast at first, then slowing: a final radius of 5 gives 2 m at progress 0, 5.75 m at 0.5
        // and 7 m at 1.
        r = pFinalRadius * (1 - left * left) + kStartRadius;
    }
    pRadius = r;
    transform().setLocalScale(engine::Vec3(r));
    transform().rotateWorld(kUp, kSpin * runtime().deltaTime());
    pHitTraffic(r);
    pHitProps(r);
}

void ExplosionScript::pHitTraffic(float aRadius) {
    const engine::Vec3 centre = transform().position();
    const float reach = 2 * aRadius;
    // Walks backwards so that erasing an entry does not shift those still to be visited.
    for (size_t i = pCarsToCheck.size(); i-- > 0;) {
        engine::Object* car = pCarsToCheck[i].get();
        if (car == nullptr || car->destroyRequested()) {
            continue;
        }
        const engine::Vec3 d = car->transform().position() - centre;
        if (engine::sqrLength(d) >= reach * reach || pTrafficCar == car) {
            continue;
        }
        if (TrafficScript* traffic = car->get<TrafficScript>()) {
            traffic->Explode(false);
        }
        // Thrown away from the centre and never into the ground.
        engine::Vec3 n = engine::normalize(engine::Vec3(d.x, std::max(d.y, 0.0f), d.z));
        // With a reach of 10 m, a vehicle 8 m away gets 2 * 50 + 0.5 = 100.5 m/s, and one at the
        // very edge about 0.5.
        float strength = (reach - engine::length(d)) * kThrow + 0.5f;
        engine::Vec3 lift(0, 7, 0);
        if (isNuke) {
            strength *= kNukeThrow;
            n.y += 0.2f;
            lift = engine::Vec3(0, 15, 0);
        }
        if (engine::RigidBody* body = car->get<engine::RigidBody>()) {
            body->setVelocity(n * strength + 0.5f * body->velocity() + lift);
            // The axis is horizontal and at right angles to the throw, so the top leans outward.
            body->addTorque(engine::cross(kUp, n) * kTipTorque, engine::ForceMode::Force);
        }
        // Off the list, the vehicle cannot be thrown again by a later, larger radius.
        pCarsToCheck.erase(pCarsToCheck.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void ExplosionScript::pHitProps(float aRadius) {
    if (pManager == nullptr) {
        return;
    }
    const engine::Vec3 centre = transform().position();
    // The square of twice the radius, the same reach as for traffic.
    const float reachSqr = 4 * aRadius * aRadius;
    // Breaking a prop can add to the list (a building's glass): walk by index.
    const auto& props = pManager->destructibles();
    // The size is read again on each pass, so props added during the walk are tested in the same
    // frame.
    for (size_t i = 0; i < props.size(); ++i) {
        engine::Object* prop = props[i].get();
        if (prop == nullptr || prop->destroyRequested()) {
            continue;
        }
        const engine::Vec3 d = prop->transform().position() - centre;
        if (engine::sqrLength(d) < reachSqr) {
            if (DestructibleScript* script = prop->get<DestructibleScript>()) {
                // d points from the blast to the prop. Hits are not recorded here: a prop that
                // stays listed and alive is told again next frame.
                script->DestroyedByExplosion(d);
            }
        }
    }
}
