/*
 * Builds traffic queues from a randomly chosen shared setting, then starts and stops them lane by
 * lane. SetupTraffic comes first: it stores the marker poses and fills pLaneTraffic in queue
 * order, placeholders included. StartRun needs that data to read the trigger, shift the vehicles
 * and set the bridge lanes going. Update starts the traffic light lanes once, when the player
 * reaches the trigger. Starting and stopping skip objects without a TrafficScript.
 */
#include "game/world/TrafficManager.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/core/StartUpCode.h"
#include "game/vehicles/CarScript.h"
#include "game/world/TrafficScript.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr float kDropHeight = 5.0f;    // m a real vehicle is placed above its spot
constexpr float kSpacingScale = 6.0f;  // m of queue per unit of a type's "Spacing"
constexpr float kJitter = 1.5f;        // m of random shift at run start
constexpr float kParkedYaw = 20.0f;    // degrees: parked cars turn within +-10
constexpr float kBridgeShift = 100.0f; // m the bridge lane markers are moved out along x
const char* const kBridgeLanes[] = {"BridgeLane_E1", "BridgeLane_W1"};
const char* const kLetters[] = {"S", "E", "N", "W"};

bool pContains(const std::string& aText, std::string_view aPart) {
    return aText.find(aPart) != std::string::npos;
}

bool pIsUnlocked(const std::string& aType) {
    return std::find(Data::unlockedTraffic.begin(), Data::unlockedTraffic.end(), aType) !=
           Data::unlockedTraffic.end();
}

// The gap of a "Space" entry: the whole number after its first five characters.
int pGap(const std::string& anEntry, const std::string& aLane) {
    const std::string digits = anEntry.size() > 5 ? anEntry.substr(5) : std::string();
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole rest must be a number: "Space12" gives 12 and "Space-3" gives -3, while "Space",
    // "Space 4" and "Space12m" throw.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        throw GameError("Bad gap \"" + anEntry + "\" in traffic lane " + aLane +
                        ": expected Space followed by a whole number");
    }
    return value;
}

// Null both for an object that is gone and for a placeholder, so callers skip the two with one
// test.
TrafficScript* pVehicle(const engine::Handle<engine::Object>& aHandle) {
    engine::Object* o = aHandle.get();
    return o != nullptr ? o->get<TrafficScript>() : nullptr;
}

} // namespace

TrafficManager::TrafficManager(engine::Runtime& aRuntime, ObjectList& anActiveTraffic)
    : pRuntime(aRuntime), pActiveTraffic(anActiveTraffic) {}

const std::map<std::string, int>& TrafficManager::pLaneDirToAngle() {
    static const std::map<std::string, int> angles{{"S", 180}, {"E", 90}, {"N", 0}, {"W", -90}};
    return angles;
}

int TrafficManager::getLaneRotationAngle(const std::string& aLaneDir, int aLaneNum) {
    const auto& angles = pLaneDirToAngle();
    const auto it = angles.find(aLaneDir);
    if (it == angles.end()) {
        throw GameError("Unknown traffic lane direction \"" + aLaneDir +
                        "\": expected S, E, N or W");
    }
    // Lanes 1 to 4 face against their letter: E6 gives 90, E2 gives 270. S1 gives 360, the same
    // heading as 0.
    return aLaneNum >= 1 && aLaneNum <= 4 ? it->second + 180 : it->second;
}

void TrafficManager::SetupTraffic(engine::Object* aTrafficGroup) {
    engine::Object* crosses = pRuntime.find("Crosses");

    pLayoutCount = 0;
    // Settings must be numbered from 1 without a gap: with 1, 2 and 4 present, only the first two
    // can be chosen.
    while (Data::Shared.contains("TrafficSetting" + std::to_string(pLayoutCount + 1))) {
        ++pLayoutCount;
    }
    if (pLayoutCount == 0) {
        throw GameError("There are no traffic settings specified in SharedData!");
    }
    // The upper bound is exclusive, so the + 1 lets the last setting be drawn.
    pLayoutNumber = engine::Random::global().rangeInt(1, pLayoutCount + 1);
    pTrackSetting = Data::Shared.at("TrafficSetting" + std::to_string(pLayoutNumber))->d();

    pLanes.clear();
    for (const char* letter : kLetters) {
        for (int number = 1; number <= 8; ++number) {
            const std::string name = std::string("Lane_") + letter + std::to_string(number);
            // All 32 markers must be in the scene, even those of lanes the chosen setting leaves
            // empty.
            engine::Object* marker = pRuntime.find(name);
            if (marker == nullptr) {
                throw GameError("Could not find lane with name: " + name);
            }
            pLanes[name] = {marker->transform().position(), marker->transform().rotation()};
        }
    }
    for (const char* bridge : kBridgeLanes) {
        // Bridge markers are optional. The marker is moved before its pose is stored, so the queue
        // starts from the shifted spot.
        if (engine::Object* marker = pRuntime.find(bridge)) {
            const float shift =
                std::string_view(bridge) == "BridgeLane_E1" ? kBridgeShift : -kBridgeShift;
            marker->transform().translate(engine::Vec3(shift, 0, 0));
            pLanes[bridge] = {marker->transform().position(), marker->transform().rotation()};
        }
    }

    for (const auto& [key, entry] : pTrackSetting) {
        // This also matches the "BridgeLane_" keys, while entries such as "TrafficLight" and
        // "TrafficTrigger" are passed over.
        if (pContains(key, "Lane_")) {
            pPlaceLane(key, entry->d(), aTrafficGroup, crosses);
        }
    }
}

void TrafficManager::pPlaceLane(const std::string& aKey, const EntryDict& aLane,
                                engine::Object* aGroup, engine::Object* aCrosses) {
    std::string letter;
    for (const char* probe : {"_N", "_E", "_S", "_W"}) {
        if (pContains(aKey, probe)) {
            // The + 1 skips the underscore, so "Lane_E3" gives "E".
            letter = probe + 1;
        }
    }
    const char last = aKey.back();
    // A key that does not end in a digit gives 0, which lies outside 1 to 4 and so gets no half
    // turn.
    const int number = last >= '0' && last <= '9' ? last - '0' : 0;
    const auto lane = pLanes.find(aKey);
    if (lane == pLanes.end()) {
        // A bridge lane used by the setting therefore does need its marker, although SetupTraffic
        // accepts a scene without it.
        throw GameError("Could not find lane with name: " + aKey);
    }
    const bool bridge = pContains(aKey, "BridgeLane");
    // The bridge lanes end in 1 and would get the half turn of lanes 1 to 4, with E1 facing 270
    // instead of 90, so their headings are given directly.
    const float heading = bridge ? (letter == "E" ? 90.0f : -90.0f)
                                 : static_cast<float>(getLaneRotationAngle(letter, number));
    const EntryDict& types = Data::Shared.at("Traffic")->d();
    engine::Collider* crossesCollider =
        aCrosses != nullptr ? aCrosses->get<engine::Collider>() : nullptr;

    ObjectList& placed = pLaneTraffic[aKey];
    int gap = 0;
    for (const DicEntryPtr& car : aLane.at("Cars")->l()) {
        const std::string& type = car->s();
        if (pContains(type, "Space")) {
            // The entry makes no vehicle, it only sets the distance for what follows. Of two in a
            // row the later one counts.
            gap = pGap(type, aKey);
            continue;
        }
        engine::Object* vehicle = pMakeVehicle(type, aGroup);
        // The lane's heading turns the template as it was made (a root's own turn is kept).
        vehicle->transform().setRotation(engine::euler(0, heading, 0) *
                                         vehicle->transform().rotation());
        // A real vehicle draws something: a renderer anywhere in it, not only on its root.
        const bool real = vehicle->getInChildren<engine::Renderer>(true) != nullptr;
        const engine::Vec3 raise = real ? engine::Vec3(0, kDropHeight, 0) : engine::Vec3(0);
        if (placed.empty()) {
            vehicle->transform().setPosition(lane->second.position + raise);
        } else {
            // Measured from the vehicle before, height included. The 5 m raise would add up along
            // the queue if that one had not settled first.
            const engine::Vec3 p = placed.back()->transform().position();
            // A Spacing of 1.5 and a gap of 4 give 1.5 * 6 + 4 = 13 m. Locked types are looked up
            // as well, so each type in a queue of more than one needs its entry under "Traffic".
            const float d =
                types.at(type)->d().at("Spacing")->f() * kSpacingScale + static_cast<float>(gap);
            // The queue grows against the lane's letter: S towards +z, N towards -z, E towards -x
            // and W towards +x.
            engine::Vec3 offset(0);
            if (letter == "S") {
                offset = engine::Vec3(0, 0, d);
            } else if (letter == "E") {
                offset = engine::Vec3(-d, 0, 0);
            } else if (letter == "N") {
                offset = engine::Vec3(0, 0, -d);
            } else if (letter == "W") {
                offset = engine::Vec3(d, 0, 0);
            }
            vehicle->transform().setPosition(p + offset + raise);
            // A negative gap pulls the whole rest of the lane closer.
            if (gap > 0) {
                // A positive gap serves one vehicle. A gap of -2 stays, so with a Spacing of 1.5
                // each later vehicle stands 9 - 2 = 7 m on until another Space entry changes it.
                gap = 0;
            }
        }
        if (real) {
            // Settles onto the street at once, so the next one is measured from here.
            vehicle->add<TrafficScript>();
            // The "Crosses" object and its collider are both optional; without them no collision
            // pair is switched off.
            if (crossesCollider != nullptr) {
                engine::PhysicsWorld::of(pRuntime).ignoreCollision(vehicle->get<engine::Collider>(),
                                                                   crossesCollider);
            }
            // Placeholders stay off this shared list and stand only in the lane's queue, where
            // they keep their place for spacing and start delays.
            pActiveTraffic.emplace_back(vehicle);
        }
        placed.emplace_back(vehicle);
    }
}

engine::Object* TrafficManager::pMakeVehicle(const std::string& aType, engine::Object* aGroup) {
    engine::Object* vehicle = nullptr;
    if (pIsUnlocked(aType)) {
        const std::string path = StartUpCode::_trafficPath + "Traffic_" + aType;
        auto templ = pRuntime.resources().load<engine::Template>(path);
        if (templ && templ->root) {
            vehicle = pRuntime.instantiate(*templ->root);
            if (vehicle->getInChildren<engine::Renderer>(true) == nullptr) {
                engine::log::warning("Traffic template " + path +
                                     " draws nothing (no renderer): it stands in the queue as "
                                     "an empty place and never drives");
            }
        } else {
            // The queue keeps its shape; the vehicle is missing from the street.
            engine::log::error("Resource not found: " + path);
        }
    }
    // Reached for a locked type and for a template that failed to load. The caller gets an object
    // to place either way, so the vehicles behind keep their distance.
    if (vehicle == nullptr) {
        vehicle = pRuntime.createObject("LockedTraffic_" + aType);
    }
    vehicle->setParent(aGroup);
    return vehicle;
}

bool TrafficManager::pIsTrafficLightLane(const std::string& aKey) const {
    if (pContains(aKey, "BridgeLane")) {
        return true;
    }
    for (const DicEntryPtr& lane : pTrackSetting.at("TrafficLight")->d().at("Lanes")->l()) {
        // Matches by substring, so a listed name also covers any longer key that contains it.
        if (pContains(aKey, lane->s())) {
            return true;
        }
    }
    return false;
}

void TrafficManager::StartRun() {
    const EntryDict& triggers = pTrackSetting.at("TrafficTrigger")->d();
    // The trigger depends on the car driven. The fallback entry has to exist in each setting for
    // models that are not listed.
    if (const DicEntry* trigger = triggers.find(Data::playerCarModel)) {
        pGreenLightTriggerZ = trigger->f();
    } else {
        engine::log::warning("No entry for car " + Data::playerCarModel +
                             " in SharedData.TrafficSetting1.TrafficTrigger, now using Mustang "
                             "entry");
        pGreenLightTriggerZ = triggers.at("Mustang")->f();
    }

    engine::Random& rnd = engine::Random::global();
    for (const auto& [key, lane] : pLaneTraffic) {
        // Bridge lanes count as moving too, so their vehicles keep a straight heading.
        const bool moving = pIsTrafficLightLane(key);
        for (const auto& handle : lane) {
            engine::Object* o = handle.get();
            if (o == nullptr) {
                continue;
            }
            const float r1 = rnd.value();
            // Drawn even when a real vehicle leaves it unused, so the number of draws per object
            // does not depend on which types are unlocked.
            const float r2 = rnd.value();
            // A real vehicle is held at the z it was created with: only x moves it.
            const bool real = o->get<TrafficScript>() != nullptr;
            o->transform().translate(engine::Vec3(kJitter * r1, 0, real ? 0.0f : kJitter * r2));
            if (!moving) {
                // Centred on zero: a draw of 0.9 turns the car by 0.4 * 20 = 8 degrees, a draw of
                // 0.5 not at all.
                o->transform().rotateLocal(engine::Vec3(0, 1, 0),
                                           (rnd.value() - 0.5f) * kParkedYaw);
            }
        }
    }

    for (const char* bridge : kBridgeLanes) {
        // The chosen setting may leave out a bridge lane, and pStartLane would then find neither
        // its speed nor its queue.
        if (pTrackSetting.contains(bridge)) {
            pStartLane(bridge);
        }
    }
}

void TrafficManager::pStartLane(const std::string& aKey) {
    const float speed = pTrackSetting.at(aKey)->d().at("Speed")->f();
    const ObjectList& lane = pLaneTraffic.at(aKey);
    for (size_t i = 0; i < lane.size(); ++i) {
        if (TrafficScript* car = pVehicle(lane[i])) {
            // The delay grows with the place in the queue, so vehicles pull away one after
            // another. Placeholders count: the vehicle at index 3 waits three ripples even if
            // index 2 is empty.
            car->StartDriving(static_cast<float>(i) * kStartRipple, speed);
        }
    }
}

void TrafficManager::Update() {
    // The lights turn green once; without this flag the lanes would be started again each frame.
    if (pGreenLight) {
        return;
    }
    CarScript* player = Data::playerCarScript.get();
    // The player approaches from larger z: with a trigger of 120 nothing happens at 121, and the
    // lanes start at 120 or below.
    if (player == nullptr || player->object().transform().position().z > pGreenLightTriggerZ) {
        return;
    }
    pGreenLight = true;
    for (const DicEntryPtr& lane : pTrackSetting.at("TrafficLight")->d().at("Lanes")->l()) {
        // Here the listed name is used as the exact key, so it must name a lane of the chosen
        // setting that has been placed.
        pStartLane(lane->s());
    }
}

void TrafficManager::pStopLane(const ObjectList& aLane) {
    // Goes from the back of the queue to the front, so a follower is told to stop before the
    // vehicle ahead of it.
    for (size_t i = aLane.size(); i-- > 0;) {
        if (TrafficScript* car = pVehicle(aLane[i])) {
            car->StopDriving();
        }
    }
}

void TrafficManager::StopBridgeTraffic() {
    for (const char* bridge : kBridgeLanes) {
        // Null when the chosen setting placed no queue on this bridge lane.
        if (const ObjectList* lane = pLaneTraffic.find(bridge)) {
            for (const auto& handle : *lane) {
                if (TrafficScript* car = pVehicle(handle)) {
                    car->StopDriving();
                }
            }
        }
    }
}

void TrafficManager::StopAllTraffic() {
    // Covers parked and bridge lanes as well, so StopDriving also reaches vehicles that were never
    // started.
    for (const auto& [key, lane] : pLaneTraffic) {
        pStopLane(lane);
    }
}
