/*
 * Carries one race from the loaded track scene to its result: it replaces the scene's markers with
 * real objects, then runs a state machine through driving, crash, play-out and result.
 * initialize() must come first, since it makes the controllers and groups that the other methods
 * use; StartRun() then sets the clock and Update() advances the race once a frame. The Notify
 * methods take in events such as a wreck or a jump, change the state and fill pFacts. The clock,
 * coins and chain counter live in Data and are shared with code outside this class.
 */
#include "game/race/TrackManager.h"
#include "game/progression/MedalsManager.h"
#include "game/progression/Mission.h"
#include "game/progression/Reward.h"
#include "game/ui/InterfacePanel.h"
#include "game/vehicles/NukeScript.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Layers.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "game/audio/GlobalAudio.h"
#include "game/camera/CameraScript.h"
#include "game/camera/CameraShake.h"
#include "game/core/CarData.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"
#include "game/core/RunConfiguration.h"
#include "game/core/Scripts.h"
#include "game/core/StartUpCode.h"
#include "game/core/UserData.h"
#include "game/progression/ScoreManager.h"
#include "game/race/SlowMotionController.h"
#include "game/race/TrackScript.h"
#include "game/ui/GenericFunctionsScript.h"
#include "game/vehicles/BoeingScript.h"
#include "game/vehicles/CarScript.h"
#include "game/vehicles/ChevyNovaScript.h"
#include "game/vehicles/MonsterTruckScript.h"
#include "game/vehicles/MustangScript.h"
#include "game/vehicles/SchoolbusScript.h"
#include "game/vehicles/TankScript.h"
#include "game/vehicles/WheelLoaderScript.h"
#include "game/world/BuildingDestructionScript.h"
#include "game/world/DestructibleScript.h"
#include "game/world/ExplosionManager.h"
#include "game/world/ObjectScript.h"
#include "game/world/TrafficManager.h"
#include "game/world/TrafficScript.h"

#include <algorithm>
#include <cctype>

namespace {

// Returns a reference into Data::Shared, not a copy. The key must name an entry that holds a
// dictionary.
const EntryDict& pShared(std::string_view aKey) {
    return Data::Shared.at(aKey)->d();
}
const EntryDict& pMisc() {
    return pShared("Misc");
}

bool pContains(const std::string& aText, std::string_view aPart) {
    return aText.find(aPart) != std::string::npos;
}

// The name without its three-character serial number.
std::string pWithoutSerial(const std::string& aName) {
    // "Object_Crate001" gives "Object_Crate". Without the length test a two-letter name would come
    // back whole, because size() - 3 wraps around to a huge count.
    return aName.size() >= 3 ? aName.substr(0, aName.size() - 3) : std::string();
}

GlobalAudio* pAudio() {
    return Scripts::audioManager;
}

// By name alone: the manager's default volume, played once.
// The race display, when the scene has one (tests build runs without it).
template <class F> void pDisplay(F aCall) {
    // The callable runs at once, inside this call, so a lambda may capture locals by reference.
    // Without a display it does not run at all, so it must hold nothing that the race itself
    // depends on.
    if (InterfacePanel* display = InterfacePanel::Current()) {
        aCall(*display);
    }
}

constexpr int kOwnBlastPriority = 5; // above every other effect, below the music

void pPlaySFX(const std::string& aName) {
    // Without an audio manager the sound is skipped and the race logic goes on.
    if (GlobalAudio* audio = pAudio()) {
        audio->PlaySFX(aName);
    }
}

void pPlaySFX(const std::string& aName, float aVolume, int aLoop) {
    if (GlobalAudio* audio = pAudio()) {
        audio->PlaySFX(aName, aVolume, aLoop);
    }
}

} // namespace

TrackManager::TrackManager(engine::Runtime& aRuntime) : pRuntime(aRuntime) {}

// Defaulted here, where the types behind the owned pointers are complete, as std::unique_ptr needs
// them to be when it deletes.
TrackManager::~TrackManager() = default;

const char* TrackManager::StateName(State aState) {
    // There is no default label, so a compiler can warn when a new state has no name; the "?"
    // below is for values outside the enum.
    switch (aState) {
    case State::DRIVING:
        return "DRIVING";
    case State::AIRTIME:
        return "AIRTIME";
    case State::CRASHTIME:
        return "CRASHTIME";
    case State::PLAYOUTTIME:
        return "PLAYOUTTIME";
    case State::RESULT:
        return "RESULT";
    }
    return "?";
}

// ---------------------------------------------------------------- set-up

void TrackManager::initialize() {
    engine::Resources& res = pRuntime.resources();
    // Both lists are emptied before the set-up below adds glass panes, props and cars to them.
    activeTraffic.clear();
    destructibles.clear();
    // Loaded only when Data holds none, so a material from an earlier set-up is used again.
    if (!Data::sharedTrafficMaterial) {
        Data::sharedTrafficMaterial = res.load<engine::Material>("Traffic_Material");
    }

    const EntryDict& misc = pMisc();
    pCrashTime = misc.at("CrashTimeDuration")->f();
    pCrashTimeSlowMoTimeScale = misc.at("CrashTimeSlowMotion")->f();
    pPlayOutTime = misc.at("PlayOutDuration")->f();
    const float pullIn = pShared("Gadgets").at("CoinMagnet")->d().at("PullInRange")->f();
    // Ranges are compared as squared distances, which spares a square root for each coin: a range
    // of 3 is kept as 9. StartRun() works the value out again when the radius has been upgraded.
    pPullInRangeSQR = pullIn * pullIn;

    // Update() and the Notify methods use this controller without a null test, so it must exist
    // before the first of them is called.
    pSlowMoController = std::make_unique<SlowMotionController>(pRuntime);
    explosionManager = std::make_unique<ExplosionManager>(pRuntime, activeTraffic, destructibles);

    // The groups have to exist before the scene is classified, because pCreateBuilding() runs
    // during that step and already parents glass and buildings to them.
    pDestructiblesGroup = pRuntime.createObject("Destructibles");
    pTrafficGroup = pRuntime.createObject("Traffic");
    pObjectsGroup = pRuntime.createObject("Objects");
    pBuildingsGroup = pRuntime.createObject("Buildings");
    pPickUpGroup = pRuntime.createObject("PickUps");

    pCoinMaterial = res.load<engine::Material>("Materials/PickUpsCoin_Material");
    if (!pCoinMaterial) {
        engine::log::error("Resource not found: Materials/PickUpsCoin_Material");
    }
    pCoinTextureFrames.clear();
    for (int n = 1; n <= 8; ++n) {
        const std::string name = "Textures/CoinFrame" + std::to_string(n) + "_Texture";
        auto frame = res.load<engine::Texture>(name);
        if (!frame) {
            engine::log::error("Resource not found: " + name);
        }
        // A missing frame is still pushed, as a null entry, so that frames 1 to 8 keep their
        // places in the list.
        pCoinTextureFrames.push_back(frame);
    }

    std::vector<engine::Object*> pickUpMarkers;
    std::vector<engine::Object*> destructibleMarkers;
    // Besides sorting the markers this finds startPosition and camera, so it must run before
    // CreatePlayerVehicle(), which throws without a start position.
    pClassifySceneObjects(pickUpMarkers, destructibleMarkers);

    CreatePlayerVehicle(Data::playerCarModel);
    pCreateDestructibles(destructibleMarkers);
    pCreateTraffic();
    pCreateObjects();
    pSetUpPickUps(pickUpMarkers);

    if (engine::Object* cam = camera.get()) {
        cameraScript = cam->add<CameraScript>();
        if (auto* view = cam->get<engine::Camera>()) {
            // The race camera gets every layer but Interface: all bits set, with that one cleared.
            view->cullingMask =
                engine::layers::kAll & ~engine::layers::bit(engine::layers::Interface);
        }
        if (cameraScript) {
            // The camera takes the script as it stands now, so the vehicle must have been created
            // by this point.
            cameraScript->followedCar = Data::playerCarScript;
        }
    } else {
        engine::log::error("TrackManager: no object named Main Camera in the track scene");
    }

    // This name matches none of the tests in pClassifySceneObjects(), so the object gets its track
    // collider here.
    if (engine::Object* crosses = pRuntime.find("Crosses")) {
        pAddTrackCollider(crosses);
    }
    // Comes after pCreateTraffic(), which has filled activeTraffic and parented the cars to the
    // group passed here.
    pTrafficManager = std::make_unique<TrafficManager>(pRuntime, activeTraffic);
    pTrafficManager->SetupTraffic(pTrafficGroup.get());
}

void TrackManager::pClassifySceneObjects(std::vector<engine::Object*>& aPickUpMarkers,
                                         std::vector<engine::Object*>& aDestructibleMarkers) {
    // A snapshot: buildings made on the way are not classified again.
    const std::vector<engine::Object*> all = pRuntime.allObjects();
    // The first match wins, so the order of the tests counts. A name with "_Building" goes to
    // pCreateBuilding() and never reaches the "Buildings" test further down, which is left with
    // names that lack the underscore before the word.
    for (engine::Object* o : all) {
        const std::string name = o->name();
        if (pContains(name, "PickUp_")) {
            aPickUpMarkers.push_back(o);
        } else if (size_t at = name.find("_Building"); at != std::string::npos) {
            // The part before "_Building" is the building's name: "Bridge_Building01" gives
            // "Bridge", which serves as the key in Data::Shared and as the start of the prefab's
            // name.
            pCreateBuilding(o, name.substr(0, at));
        } else if (pContains(name, "Destructible_")) {
            // The serial is cut so that the name can be used to find the resource:
            // "Destructible_Bin001" becomes "Destructible_Bin". Pick-up markers keep theirs,
            // because pSetUpPickUps() still reads it.
            o->setName(pWithoutSerial(name));
            aDestructibleMarkers.push_back(o);
        } else if (pContains(name, "Object_")) {
            o->setName(pWithoutSerial(name));
            pObjects.emplace_back(o);
        } else if (pContains(name, "Street") || pContains(name, "InvisibleWall") ||
                   pContains(name, "Buildings")) {
            pAddTrackCollider(o);
        } else if (pContains(name, "Traffic_") || pContains(name, "TrafficStatic_")) {
            o->setName(pWithoutSerial(name));
            pTraffic.emplace_back(o);
        } else if (name == "Main Camera") {
            camera = o;
        } else if (pContains(name, "StartPos")) {
            startPosition = o;
        }
    }
}

void TrackManager::pAddTrackCollider(engine::Object* anObject) {
    // Content may already carry the collider; it then only gets the surface.
    auto* collider = anObject->get<engine::MeshCollider>();
    if (collider == nullptr) {
        collider = anObject->add<engine::MeshCollider>();
    }
    if (collider != nullptr) {
        // Replaces whatever surface the collider had; pCreateDestructibles() takes it off again
        // for its charges.
        collider->material = Data::trackPhysicMaterial;
    }
}

void TrackManager::pCreateBuilding(engine::Object* aMarker, const std::string& aBuildingName) {
    // A name without an entry is not treated as an error: the marker simply yields no building.
    if (!Data::Shared.contains(aBuildingName)) {
        return;
    }
    engine::Object* building =
        pCopy(aBuildingName + "_Prefab", aBuildingName, aMarker->transform().position(),
              aMarker->transform().rotation());
    if (building == nullptr) {
        return;
    }
    // The glass panes break like props; they wait under "Destructibles".
    std::vector<engine::Object*> glass;
    // The panes are gathered first because setParent() below takes them out of the building's
    // child list, which would shift the indices of a loop still running over it.
    for (size_t i = 0; i < building->childCount(); ++i) {
        if (pContains(building->child(i)->name(), "Glass")) {
            glass.push_back(building->child(i));
        }
    }
    for (engine::Object* pane : glass) {
        destructibles.emplace_back(pane);
        pane->add<DestructibleScript>();
        pane->setParent(pDestructiblesGroup.get());
    }
    // pBuildingFall() later looks the building up in this list by name, and pCopy() has named it
    // aBuildingName.
    pBuildings.emplace_back(building);
    building->setParent(pBuildingsGroup.get());
}

void TrackManager::pCreateDestructibles(const std::vector<engine::Object*>& aMarkers) {
    for (engine::Object* marker : aMarkers) {
        const std::string name = marker->name();
        // All charges share the one template "Destructible_C4", whatever else their names say, but
        // each copy keeps its own marker's name.
        const bool charge = pContains(name, "_C4");
        const std::string resource =
            StartUpCode::_destructiblePath + (charge ? std::string("Destructible_C4") : name);
        engine::Object* copy =
            pCopy(resource, name, marker->transform().position(), marker->transform().rotation());
        // The marker goes even when no copy could be made, so a missing resource leaves nothing
        // standing in its place.
        pRuntime.destroy(marker);
        if (copy == nullptr) {
            continue;
        }
        // A charge gets a collider, with the track's surface taken off again, but neither a
        // DestructibleScript nor a place in destructibles.
        if (charge) {
            pAddTrackCollider(copy);
            copy->get<engine::MeshCollider>()->material = nullptr;
        }
        if (copy->get<engine::Renderer>() == nullptr) {
            copy->transform().rotateLocal(engine::Vec3(1, 0, 0), 90.0f);
        }
        copy->setParent(pDestructiblesGroup.get());
        if (!charge) {
            copy->add<DestructibleScript>();
            destructibles.emplace_back(copy);
        }
    }
}

void TrackManager::pCreateTraffic() {
    for (const auto& handle : pTraffic) {
        engine::Object* marker = handle.get();
        if (marker == nullptr) {
            continue;
        }
        const std::string name = marker->name();
        // "Traffic_" has eight characters, so "Traffic_Taxi" gives "Taxi", and that is what must
        // stand in Data::unlockedTraffic for the car to appear.
        const std::string kind = name.size() > 8 ? name.substr(8) : std::string();
        const bool unlocked = std::find(Data::unlockedTraffic.begin(), Data::unlockedTraffic.end(),
                                        kind) != Data::unlockedTraffic.end();
        engine::Object* car = nullptr;
        if (unlocked) {
            car = pCopy(StartUpCode::_trafficPath + name, name, marker->transform().position(),
                        marker->transform().rotation());
        } else {
            // A locked kind leaves an empty object at the marker's pose. It has no renderer, so
            // the test below gives it no TrafficScript and keeps it out of activeTraffic.
            car = pRuntime.createObject("Locked" + name);
            car->transform().setPositionAndRotation(marker->transform().position(),
                                                    marker->transform().rotation());
        }
        if (car != nullptr) {
            car->setParent(pTrafficGroup.get());
            if (car->get<engine::Renderer>() != nullptr) {
                car->add<TrafficScript>();
                activeTraffic.emplace_back(car);
            }
        }
        pRuntime.destroy(marker);
    }
}

void TrackManager::pCreateObjects() {
    for (const auto& handle : pObjects) {
        engine::Object* marker = handle.get();
        if (marker == nullptr) {
            continue;
        }
        // The name lost its serial during classification, so it serves both as the resource and as
        // the copy's name.
        engine::Object* copy = pCopy(marker->name(), marker->name(), marker->transform().position(),
                                     marker->transform().rotation());
        if (copy != nullptr) {
            copy->setParent(pObjectsGroup.get());
            // Frozen objects wake when something touches them.
            if (auto* rb = copy->get<engine::RigidBody>();
                rb && rb->constraints != engine::freeze::None) {
                copy->add<ObjectScript>();
            }
        }
        pRuntime.destroy(marker);
    }
}

// Instantiates a template's root at the given pose and renames it. A template that is missing or
// has no root is logged and gives null, so the result has to be tested: CreatePlayerVehicle()
// turns null into an exception, while the other callers go on without the object.
engine::Object* TrackManager::pCopy(const std::string& aResource, const std::string& aName,
                                    engine::Vec3 aPosition, const engine::Quat& aRotation) {
    auto templ = pRuntime.resources().load<engine::Template>(aResource);
    if (!templ || !templ->root) {
        engine::log::error("Resource not found: " + aResource);
        return nullptr;
    }
    // A model keeps its own turn under the marker's; an emitter is aimed by its spawner.
    const engine::Quat turn = templ->root->get<engine::ParticleSystem>() != nullptr
                                  ? aRotation
                                  : aRotation * templ->root->transform().localRotation();
    engine::Object* copy = pRuntime.instantiate(*templ->root, aPosition, turn);
    copy->setName(aName);
    return copy;
}

// ---------------------------------------------------------------- the player's vehicle

std::string TrackManager::MissingTemplate(engine::Resources& aResources, const std::string& aName) {
    // Meant for use after loading aName has failed: a file that can be located must then be
    // broken, and otherwise there is none. Nothing is loaded here; the method only words the
    // message.
    if (auto file = aResources.locate(aName, {".prefab.json", ".glb", ".gltf"})) {
        return "the template " + aName + " cannot be used: " + *file + " is broken";
    }
    return "the template " + aName + " was not found: no file for it under the asset folders";
}

// Builds the vehicle in steps that rest on one another: copy, CarData, driving script, error
// check, texture. A failure up to the error check throws GameError, as there can be no race
// without a vehicle, and Data::playerCarScript is set only after these checks have passed.
void TrackManager::CreatePlayerVehicle(const std::string& aVehicleModel) {
    Data::playerCarModel = aVehicleModel;
    engine::Object* start = startPosition.get();
    if (start == nullptr) {
        throw GameError("TrackManager: the track has no start position (StartPos)");
    }
    const std::string name = aVehicleModel + "_Player";
    engine::Object* car = pCopy(aVehicleModel + "_Prefab", name, start->transform().position(),
                                start->transform().rotation());
    if (car == nullptr) {
        throw GameError("the player's vehicle: " +
                        MissingTemplate(pRuntime.resources(), aVehicleModel + "_Prefab"));
    }
    // The count before the driving script is added. A different count afterwards shows that a
    // callback failed in between, which becomes a GameError below.
    const int failedBefore = pRuntime.callbackErrors();
    CarData::Create(name, aVehicleModel);
    Data::playerCarName = name;

    CarScript* script = nullptr;
    // Each model name is tied to its own script class, so a new vehicle needs a branch here as
    // well as a prefab; without one the throw below ends the set-up.
    if (aVehicleModel == "Boeing") {
        script = car->add<BoeingScript>();
    } else if (aVehicleModel == "MonsterTruck") {
        script = car->add<MonsterTruckScript>();
    } else if (aVehicleModel == "WheelLoader") {
        script = car->add<WheelLoaderScript>();
    } else if (aVehicleModel == "Tank") {
        script = car->add<TankScript>();
    } else if (aVehicleModel == "ChevyNova") {
        script = car->add<ChevyNovaScript>();
    } else if (aVehicleModel == "Mustang") {
        script = car->add<MustangScript>();
    } else if (aVehicleModel == "Schoolbus") {
        script = car->add<SchoolbusScript>();
    }
    if (script == nullptr) {
        throw GameError("the player's vehicle: no driving behaviour for the model " +
                        aVehicleModel);
    }
    // A template that loads but lacks its parts (wheels, say) leaves a car
    // that cannot drive: that is a broken file too.
    if (pRuntime.callbackErrors() != failedBefore) {
        const auto file = pRuntime.resources().locate(aVehicleModel + "_Prefab",
                                                      {".prefab.json", ".glb", ".gltf"});
        throw GameError("the player's vehicle: the template " + aVehicleModel + "_Prefab" +
                        (file ? " (" + *file + ")" : std::string()) +
                        " lacks what its driving behaviour needs (see the error above)");
    }
    Data::playerCarScript = script;
    // SetCarTexture() reaches the car through Data::playerCarScript, so the script has to be
    // stored first.
    SetCarTexture();
}

void TrackManager::SwitchPlayerVehicle(const std::string& aNewVehicleModel) {
    // The old vehicle is found through Data::playerCarScript, so it must be destroyed before
    // CreatePlayerVehicle() stores the new script there. The camera holds its own reference and is
    // pointed to the new vehicle afterwards.
    if (engine::Object* old = pPlayerCarObject()) {
        pRuntime.destroy(old);
    }
    CreatePlayerVehicle(aNewVehicleModel);
    if (cameraScript) {
        cameraScript->followedCar = Data::playerCarScript;
    }
}

void TrackManager::SetCarTexture() {
    const std::string model = pShared("Car").at(Data::playerCarModel)->d().at("Model")->s();
    const int skin = pShared("Pimps").at(Data::currRunConfig->pimp)->d().at("Skin")->i();
    // A Model of "Tank" with Skin 2 gives "Textures/TankSkin2_Texture".
    const std::string name = "Textures/" + model + "Skin" + std::to_string(skin) + "_Texture";
    engine::Object* car = pPlayerCarObject();
    if (car == nullptr) {
        return;
    }
    auto texture = pRuntime.resources().load<engine::Texture>(name);
    if (!texture) {
        engine::log::error("Resource not found: " + name);
        return;
    }
    // The root's own renderer is preferred; a model that keeps its meshes in children is served by
    // the first one found there.
    auto* renderer = car->get<engine::Renderer>();
    if (renderer == nullptr) {
        renderer = car->getInChildren<engine::Renderer>(true);
    }
    if (renderer != nullptr && renderer->sharedMaterial()) {
        // The texture goes to the shared material, so other renderers that use the same material
        // show the skin too.
        renderer->sharedMaterial()->setTexture("_BaseMap", texture);
    }
}

engine::Object* TrackManager::pPlayerCarObject() const {
    CarScript* car = pPlayerCar();
    return car != nullptr ? &car->object() : nullptr;
}

CarScript* TrackManager::pPlayerCar() const {
    return Data::playerCarScript.get();
}

// ---------------------------------------------------------------- the run

void TrackManager::StartRun() {
    Data::time = static_cast<float>(pMisc().at("StartTimeDetonator")->i());
    Data::timePassed = 0;
    // Level 0 keeps the base range from initialize(). Otherwise base and bonus are added before
    // squaring: 3 plus 2 gives 25, where adding the two squares would give 13. Level 2 reads the
    // entry "Upgrade2".
    if (const int level = Data::upgradedLevels.at("CoinMagnetRadius"); level > 0) {
        const float range = pShared("Gadgets").at("CoinMagnet")->d().at("PullInRange")->f() +
                            pShared("Upgrades")
                                .at("CoinMagnetRadius")
                                ->d()
                                .at("Upgrade" + std::to_string(level))
                                ->f();
        pPullInRangeSQR = range * range;
    }
    if (CarScript* car = pPlayerCar()) {
        car->ApplyUpgrades();
    }
    if (pTrafficManager) {
        pTrafficManager->StartRun();
    }
}

void TrackManager::UnlockPlayerCar() {
    if (CarScript* car = pPlayerCar()) {
        car->LockCarAtStart(false);
    }
}

// Advances the race by one frame. The slow motion comes first, so a crash slow motion that ends in
// this frame also ends CRASHTIME in this frame. The step dt is scaled game time, so the race
// clock, the nuke countdown and the chain timer all slow down together with the picture.
void TrackManager::Update() {
    pSlowMoController->Update();
    if (pTrafficManager) {
        pTrafficManager->Update();
    }
    pTrackPlayerFacts();
    CarScript* car = pPlayerCar();
    const float dt = pRuntime.deltaTime();
    // The mission is fed the score with its multiplier, so 1000 points at a multiplier of 4 count
    // as 4000. It gets no more updates once the race is finished.
    if (pState != State::RESULT && Data::scoreMission && !Scripts::IsRaceFinished()) {
        Data::scoreMission->Update(Data::totalScore * Data::scoreMultiplier);
    }

    switch (pState) {
    case State::DRIVING:
    case State::AIRTIME:
        // Driving and air time share these rules, so a jump neither stops the clock nor lifts the
        // height limit. The wreck is tested first, so that a destroyed car moves on to CRASHTIME
        // instead of being blown up again.
        if (car != nullptr && car->IsDestroyed()) {
            pState = State::CRASHTIME;
            pDisplay([](InterfacePanel& d) { d.CrashTime(true); });
        } else if (Data::time > 0.001f) {
            // While frozen time is left it runs down in place of the clock, but timePassed goes
            // on. If the last step takes freezeTime below zero, the excess is not charged to the
            // clock.
            if (Data::freezeTime > 0) {
                Data::freezeTime -= dt;
            } else {
                Data::time -= dt;
            }
            Data::timePassed += dt;
            if (car != nullptr && car->transform().position().y < 1.5f) {
                // The state is not changed here: the test at the top of this case enters CRASHTIME
                // in a later frame, once IsDestroyed() is true.
                pBlowUpPlayer("fall");
                engine::log::info("Car exploded by position (below y = 1.5)");
            }
        } else {
            // The last step can leave the clock a little below zero. Setting it to 0 before the
            // explosion keeps a negative time out of clockAtWreck.
            Data::time = 0;
            pBlowUpPlayer("timeout");
            engine::log::info("Car exploded by time-out");
        }
        break;
    case State::CRASHTIME:
        // The crash state lasts as long as its slow motion. A falling building or a flight holds
        // that countdown and so prolongs this state as well.
        if (!pSlowMoController->IsActive()) {
            pState = State::PLAYOUTTIME;
            pDisplay([](InterfacePanel& d) { d.CrashTime(false); });
        }
        break;
    case State::PLAYOUTTIME:
        // Zero or more is a running nuke countdown, a negative value means none. While it runs
        // TimeOutCondition() is not called, so the play-out time stands still.
        if (pNukeDelayTime >= 0) {
            pNukeDelayTime -= dt;
            if (pNukeDelayTime < 0) {
                // Cleared as the nuke goes off, so that the next time-out ends the race instead of
                // starting a second countdown.
                Data::nuclearDetonator = false;
                DoNuke();
            }
        } else if (TimeOutCondition()) {
            // The play-out is over. With neither extra pending the race ends. Otherwise the
            // after-blast comes first and leads back to CRASHTIME, and the nuke gets its turn at a
            // later time-out; each clears its own flag, so neither repeats.
            if (!Data::afterBlast && !Data::nuclearDetonator) {
                FinishRace();
                pState = State::RESULT;
                // The pick-ups still get their update for this frame, while the return skips the
                // chain timer, because FinishRace() has already closed the chain.
                UpdatePickUps(Scripts::trackScript == nullptr ||
                              !Scripts::trackScript->IsRaceFinished());
                return;
            }
            if (Data::afterBlast) {
                Data::afterBlast = false;
                if (car != nullptr) {
                    car->ExplodeCar();
                }
                pState = State::CRASHTIME;
                pDisplay([](InterfacePanel& d) { d.CrashTime(true); });
            } else {
                // The alarm and the nuke camera have 3.5 s of game time before DoNuke() follows.
                // Data::nuclearDetonator stays set until then.
                pNukeDelayTime = 3.5f;
                if (cameraScript) {
                    cameraScript->DoNukeCamera();
                }
                pPlaySFX("NukeAlarm_SFX", 1.0f, -1);
            }
        }
        break;
    case State::RESULT:
        break;
    }

    if (pState != State::RESULT && Data::chainReactionTimeLeft >= 0) {
        // The display opens at the second vehicle and is refreshed only when the count has
        // changed. The refresh is tested before the opening, so the frame that opens the display
        // does not also update it.
        if (Data::showChainReaction && Data::currentChainReaction != pLastChainReactionCount) {
            pDisplay([](InterfacePanel& d) { d.UpdateChainReaction(); });
            pLastChainReactionCount = Data::currentChainReaction;
        }
        if (!Data::showChainReaction && Data::currentChainReaction >= 2) {
            Data::showChainReaction = true;
            pDisplay([](InterfacePanel& d) { d.StartChainReaction(); });
            pLastChainReactionCount = Data::currentChainReaction;
        }
        Data::chainReactionTimeLeft -= dt;
        // Once the timer is negative the outer test skips this block until a new time is set, so a
        // chain is closed only once.
        if (Data::chainReactionTimeLeft < 0) {
            EndComboCounter();
        }
    }

    // Runs in RESULT too: the objects keep facing the camera and the coins keep their animation,
    // but nothing can be collected after the race is finished. Without a track script collecting
    // stays allowed.
    UpdatePickUps(Scripts::trackScript == nullptr || !Scripts::trackScript->IsRaceFinished());
}

void TrackManager::pBlowUpPlayer(const char* aCause) {
    // Stored before ExplodeCar(), so that NotifyCarExploded() finds the cause when the explosion
    // is reported.
    pPendingWreckCause = aCause;
    if (CarScript* car = pPlayerCar()) {
        car->ExplodeCar();
    }
}

void TrackManager::pTrackPlayerFacts() {
    CarScript* car = pPlayerCar();
    if (car == nullptr) {
        return;
    }
    pFacts.maxSpeed = std::max(pFacts.maxSpeed, car->GetSpeed());
    // A negative air time means that there is none to record. Skipping it keeps the last value of
    // a flight in pLastAirTime until NotifyJumpdistanceEnd() stores it with the jump.
    if (car->GetAirTime() >= 0) {
        pLastAirTime = car->GetAirTime();
    }
}

// Takes one frame's step off the play-out time at each call, so it must be called no more than
// once a frame. While the vehicle moves at a squared speed of 2 or more, about 1.4 units a second,
// the time is set back to full; the countdown therefore only gets through once the wreck has
// nearly come to rest. Without a rigid body it simply runs down.
bool TrackManager::TimeOutCondition() {
    pPlayOutTime -= pRuntime.deltaTime();
    const float full = pMisc().at("PlayOutDuration")->f();
    engine::Object* car = pPlayerCarObject();
    auto* body = car != nullptr ? car->get<engine::RigidBody>() : nullptr;
    if (body != nullptr && engine::sqrLength(body->velocity()) >= 2.0f && pPlayOutTime < full) {
        pPlayOutTime = full;
    }
    return pPlayOutTime <= 0;
}

void TrackManager::FinishRace() {
    // Data::gainedCoins is added but not reset here, so a second call would pay the coins twice.
    // Update() prevents that by going to RESULT right after this method.
    Data::coins += Data::gainedCoins;
    if (CarScript* car = pPlayerCar()) {
        car->EndBonuses();
        if (car->carData) {
            car->carData->ResetKeys();
        }
    }
    // A chain that is still open gets its bonus now, before RaceFinished() is told and the
    // progress is saved.
    EndComboCounter();
    if (cameraScript) {
        cameraScript->DoNextOutroCamera();
    }
    if (Scripts::trackScript != nullptr) {
        Scripts::trackScript->RaceFinished();
    }
    // The run's coins, missions and rewards are kept at once, in one save.
    UserData::SaveProgress("after the run");
}

void TrackManager::DoNuke() {
    engine::Object* car = pPlayerCarObject();
    // Without a car the blast is placed at the world's origin.
    const engine::Vec3 at = car != nullptr ? car->transform().position() : engine::Vec3(0);
    if (engine::Object* wave = pCopy("DetonatorShockwave5_PS", "DetonatorShockwave5_PS",
                                     at + engine::Vec3(0, 0.1f, 0), engine::identityQuat())) {
        if (auto* ps = wave->getInChildren<engine::ParticleSystem>(true)) {
            ps->play();
            pRuntime.destroy(wave, ps->duration);
        }
    }
    if (engine::Object* cloud = pCopy("Nuke", "Nuke", at, engine::identityQuat())) {
        cloud->add<NukeScript>();
    }
    GenericFunctionsScript::Fade("FromWhiteNuclear");
    pMedal(MedalsManager::APOCALYPSENOW, 1);
    // Time runs at a fifth of its speed for 3 real seconds. The method leaves the state at
    // PLAYOUTTIME, so this slow motion does not count as another crash.
    pSlowMoController->StartSlowMotion(0.2f, 3.0f);
    pPlaySFX("Nuke_SFX");
    // Two seconds more than the full play-out time let the blast be seen. TimeOutCondition() only
    // refills a time below the full value, so a wreck that the blast sets moving does not cut the
    // extra short.
    pPlayOutTime = pMisc().at("PlayOutDuration")->f() + 2.0f;
    if (explosionManager) {
        explosionManager->AddNukeExplosion(at, 70.0f);
    }
    if (cameraScript) {
        cameraScript->AddCameraShake(CameraShake(3.0f, 5.0f, 2.5f));
    }
    if (pTrafficManager) {
        pTrafficManager->StopAllTraffic();
    }
}

void TrackManager::EndComboCounter() {
    // May be called with no chain on display, as FinishRace() can do: then no bonus is paid and
    // only the longest chain and the counters below are brought up to date.
    if (Data::showChainReaction) {
        pDisplay([](InterfacePanel& d) { d.EndChainReaction(); });
    }
    if (Data::showChainReaction && Scripts::scoreManager) {
        const EntryDict& misc = pMisc();
        // Goes from the largest bonus down and stops at the first one reached, so a chain earns
        // one bonus at most. With minimums of 10, 5 and 3, a chain of 7 fails the first and gets
        // ChainReactionMedium.
        for (const char* bonus :
             {"ChainReactionBig", "ChainReactionMedium", "ChainReactionSmall"}) {
            if (misc.at(bonus)->d().at("MinVehicles")->i() <= Data::currentChainReaction) {
                Scripts::scoreManager->AddChainComboBonus(bonus);
                pDisplay([bonus](InterfacePanel& d) { d.ObtainedExtra(bonus); });
                pFacts.chainBonuses.push_back(bonus);
                break;
            }
        }
    }
    // Must come before the count is zeroed. A chain of one, which never opened the display, is
    // compared as well.
    pFacts.longestChain = std::max(pFacts.longestChain, Data::currentChainReaction);
    Data::showChainReaction = false;
    Data::currentChainReaction = 0;
    pLastChainReactionCount = 0;
}

void TrackManager::PauseGame() {
    if (cameraScript) {
        cameraScript->PauseGame();
    }
}

// ---------------------------------------------------------------- notifications

void TrackManager::NotifyCarExploded(CarScript* aCarScript) {
    // Other cars' explosions are ignored. Null needs its own test, because with no player's car
    // pPlayerCar() is null too and the comparison alone would let it pass.
    if (aCarScript == nullptr || aCarScript != pPlayerCar()) {
        return;
    }
    // The first wreck fixes the cause, damage and clock for the report. A later explosion, such as
    // the after-blast, leaves them as they are but still gets the sounds and slow motion below.
    if (pFacts.wreckCause.empty()) {
        // The manager names its own causes; otherwise the driver detonated or crashed.
        if (!pPendingWreckCause.empty()) {
            pFacts.wreckCause = pPendingWreckCause;
        } else {
            pFacts.wreckCause =
                aCarScript->carData && aCarScript->carData->detonateKey ? "detonate" : "crash";
        }
        pFacts.damageAtWreck = aCarScript->damage;
        pFacts.clockAtWreck = Data::time;
    }
    pMedal(MedalsManager::SUPERCRASHER, 1);
    if (GlobalAudio* audio = pAudio()) {
        // The player's own blast plays whole: a chain that takes every voice takes others first.
        if (engine::AudioSource* blast = audio->PlaySFX("CarExplosion_SFX")) {
            blast->setPriority(kOwnBlastPriority);
        }
    }
    pPlaySFX("Fire_SFX");
    // The draw comes from the global generator, so it also moves on the sequence that later draws
    // take their numbers from.
    pPlaySFX(engine::Random::global().rangeInt(0, 2) == 0 ? "CrashGlass1_SFX" : "CrashGlass2_SFX");
    // This makes IsActive() true, which is what holds Update() in CRASHTIME until the slow motion
    // has run out.
    pSlowMoController->StartSlowMotion(pCrashTimeSlowMoTimeScale, pCrashTime);
    pDisplay([](InterfacePanel& d) { d.InterfaceActive(false); });
    if (cameraScript) {
        cameraScript->LockCamera();
    }
}

void TrackManager::NotifyAirTimeStart() {
    pMedal(MedalsManager::DEATHFROMABOVE, 1);
    // The crash slow motion does not count down while this lasts, so a vehicle wrecked in flight
    // stays in CRASHTIME at least until NotifyAirTimeEnd().
    pSlowMoController->StartAirSlowMotion();
    pDisplay([](InterfacePanel& d) { d.AirTime(true); });
    // A wreck in the air slows time too, but does not take the run back to air time.
    if (pState == State::DRIVING) {
        pState = State::AIRTIME;
    }
}

void TrackManager::NotifyAirTimeEnd() {
    pSlowMoController->StopAirSlowMotion();
    pDisplay([](InterfacePanel& d) { d.AirTime(false); });
    // Only AIRTIME goes back to DRIVING. After a wreck in the air the state has moved on, and
    // landing must not return it.
    if (pState == State::AIRTIME) {
        pState = State::DRIVING;
    }
}

namespace {
// Scores aBonus when aValue beats its "Misc" requirement and the run does not have it yet.
bool AwardBonus(float aValue, const char* aRequirement, ScoreManager::Bonus aBonus) {
    ScoreManager* score = Scripts::scoreManager.get();
    // The value must exceed the requirement; reaching it exactly is not enough. HasBonus() limits
    // each bonus to once a run, so a better jump later on adds nothing.
    if (score != nullptr && aValue > pMisc().at(aRequirement)->f() && !score->HasBonus(aBonus)) {
        score->AddBonus(aBonus);
        return true;
    }
    return false;
}
} // namespace

void TrackManager::pBonusEarned(const char* aName) {
    pFacts.bonuses.push_back(aName);
    pDisplay([aName](InterfacePanel& d) { d.ObtainedExtra(aName); });
}

void TrackManager::NotifySpeedEnd(float aTime) {
    if (AwardBonus(aTime, "ReqBonusSpeedTime", ScoreManager::Bonus::SPEED)) {
        pBonusEarned("BonusSpeed");
    }
}

void TrackManager::NotifyJumpheightEnd(float aHeight) {
    // A negative height marks a jump that still waits for it. The entry is made by
    // NotifyJumpdistanceEnd(), so the distance has to be reported before the height; with no jump
    // recorded, the height only counts towards the bonus.
    if (!pFacts.jumps.empty() && pFacts.jumps.back().height < 0) {
        pFacts.jumps.back().height = aHeight;
    }
    if (AwardBonus(aHeight, "ReqBonusJumpheight", ScoreManager::Bonus::JUMPHEIGHT)) {
        pBonusEarned("BonusJumpHeight");
    }
}

void TrackManager::NotifyJumpdistanceEnd(float aDistance) {
    RunFacts::Jump jump;
    jump.distance = aDistance;
    // pLastAirTime is -1 when no air time was seen since the last jump, and that is stored as 0.
    // The height is left for NotifyJumpheightEnd() to fill in.
    jump.airTime = std::max(0.0f, pLastAirTime);
    pFacts.jumps.push_back(jump);
    // Reset so that the next jump cannot take over this one's air time.
    pLastAirTime = -1;
    if (AwardBonus(aDistance, "ReqBonusJumpdistance", ScoreManager::Bonus::JUMPDISTANCE)) {
        pBonusEarned("BonusJumpDistance");
    }
}

void TrackManager::NotifyNitroStart(CarScript* aCarScript) {
    (void)aCarScript;
}

void TrackManager::NotifyDestructibleDestroyed(const std::string& aDestructibleType) {
    if (Scripts::scoreManager) {
        Scripts::scoreManager->DestroyedDestructible(aDestructibleType);
    }
}

void TrackManager::NotifyRespawn(CarScript* aCarScript) {
    if (aCarScript == nullptr || aCarScript != pPlayerCar()) {
        return;
    }
    GenericFunctionsScript::Fade("FromWhite");
    pPlaySFX("Respawn_SFX");
}

bool TrackManager::IsInCrashOrAirTime() const {
    return pState == State::AIRTIME || pState == State::CRASHTIME;
}

// ---------------------------------------------------------------- pick-ups and coins

void TrackManager::pSetUpPickUps(std::vector<engine::Object*>& aMarkers) {
    // Draws the coin set for this run. Coins and secret crates that belong to other sets are left
    // out below.
    pCoinSet = engine::Random::global().rangeInt(1, pMisc().at("NumCoinSets")->i() + 1);

    // One secret crate per coin set stands in the scene; the draw keeps one.
    const EntryDict& crates = pShared("SecretCrate");
    // Holds the number at the table's size: with five crates a 6 becomes 5, so after the last
    // entry has been given the last one is offered again.
    if (Data::nextSpecialCrate > static_cast<int>(crates.size())) {
        Data::nextSpecialCrate = static_cast<int>(crates.size());
    }
    std::vector<engine::Object*> candidates;
    for (engine::Object* marker : aMarkers) {
        if (pContains(marker->name(), "SecretCrate")) {
            candidates.push_back(marker);
        }
    }
    engine::Object* keep = nullptr;
    // When the table has no entry for the next number, keep stays null and the loop below removes
    // all the crates.
    if (crates.contains("SecretCrate" + std::to_string(Data::nextSpecialCrate))) {
        // For coin set 2 the wanted marker is "PickUp_SecretCrate2_001".
        const std::string wanted = "PickUp_SecretCrate" + std::to_string(pCoinSet) + "_001";
        for (size_t i = candidates.size(); i-- > 0;) {
            if (candidates[i]->name() == wanted) {
                keep = candidates[i];
                // The new name ends in a plain serial. Without it the name is
                // "PickUp_SecretCrate", which is the resource to copy, and pCollectPickUp() later
                // reads the kind "SecretCrate" from it.
                keep->setName("PickUp_SecretCrate001");
                break;
            }
        }
    }
    for (engine::Object* candidate : candidates) {
        if (candidate != keep) {
            pRuntime.destroy(candidate);
            // The crate must leave the marker list too, or the next loop would work on a destroyed
            // object. The loop here runs over candidates, so erasing from aMarkers does not
            // disturb it.
            aMarkers.erase(std::find(aMarkers.begin(), aMarkers.end(), candidate));
        }
    }

    for (engine::Object* marker : aMarkers) {
        const std::string name = marker->name();
        const std::string base = pWithoutSerial(name);
        std::string resource;
        std::string copyName = name;
        bool coin = false;
        if (pContains(base, "Trigger")) {
            // The building's name follows the last underscore: "PickUp_ExplosionTrigger_Bridge001"
            // without its serial gives "Bridge".
            const std::string building = base.substr(base.rfind('_') + 1);
            resource = Data::TriggerUnlocked(building) ? "PickUp_ExplosionTrigger"
                                                       : "PickUp_ExplosionTriggerLocked";
        } else if (pContains(base, "Coin")) {
            // "PickUp_Coin" fills indices 0 to 10, so the set's digit is at 11: "PickUp_Coin2_001"
            // gives '2'. A shorter name gives '\0', which is no digit and leads to the warning,
            // but the coin is still made.
            const char digit = base.size() > 11 ? base[11] : '\0';
            if (std::isdigit(static_cast<unsigned char>(digit))) {
                // Digit 0 marks a coin that appears whichever set was drawn.
                if (digit != '0' && digit - '0' != pCoinSet) {
                    continue; // a coin of another set
                }
            } else {
                engine::log::warning("Unknown set in pickup: " + base);
            }
            resource = "PickUp_Coin";
            // Cuts out the digit and its underscore: "PickUp_Coin2_001" becomes "PickUp_Coin001".
            copyName = name.size() > 12 ? name.substr(0, 11) + name.substr(13) : name;
            coin = true;
        } else {
            if (pContains(name, "HiddenPackage") && name.size() > 20) {
                // "PickUp_HiddenPackage" has 20 characters, so the number starts at index 20:
                // "PickUp_HiddenPackage007" gives 7.
                const int number = std::atoi(name.c_str() + 20);
                if (std::find(Data::obtainedHiddenPackages.begin(),
                              Data::obtainedHiddenPackages.end(),
                              number) != Data::obtainedHiddenPackages.end()) {
                    continue; // found in an earlier run
                }
            }
            // The remaining kinds name their resource directly: "PickUp_Shield001" is copied from
            // "PickUp_Shield".
            resource = base;
        }
        // The copy's name is used again later: pCollectPickUp() reads the kind from it, and
        // pRemovePickUp() finds the shadow by it.
        engine::Object* copy = pCopy(resource, copyName, marker->transform().position(),
                                     marker->transform().rotation());
        pRuntime.destroy(marker);
        if (copy == nullptr) {
            continue;
        }
        copy->setParent(pPickUpGroup.get());
        if (coin) {
            if (pCoinMaterial) {
                for (auto* r : copy->getInSelfAndDescendants<engine::MeshRenderer>(true)) {
                    // The coins share one material, so pAnimateCoins() changes the picture on all
                    // of them with a single call.
                    r->setSharedMaterial(pCoinMaterial);
                }
            }
            pCoins.emplace_back(copy);
        } else {
            pActivePickUps.emplace_back(copy);
        }
    }

    for (const auto& p : pActivePickUps) {
        AddBlobShadowToObject(p.get(), 1.0f);
    }
    for (const auto& c : pCoins) {
        AddBlobShadowToObject(c.get(), 0.5f);
    }
}

void TrackManager::AddBlobShadowToObject(engine::Object* anObject, float aScale) {
    if (anObject == nullptr) {
        return;
    }
    const engine::Vec3 from = anObject->transform().position();
    // Looks straight down for at most 50 units. An object with no ground in that reach gets no
    // shadow.
    auto hit = engine::PhysicsWorld::of(pRuntime).raycast(from, engine::Vec3(0, -1, 0), 50.0f);
    if (!hit) {
        return;
    }
    // Lifted by 0.01 so that the shadow does not flicker against the ground. pRemovePickUp()
    // relies on the name being the object's own plus "Shadow".
    engine::Object* shadow = pCopy("PickUp_Shadow", anObject->name() + "Shadow",
                                   hit->point + engine::Vec3(0, 0.01f, 0), engine::identityQuat());
    if (shadow == nullptr) {
        return;
    }
    // Facing along the surface normal lays the shadow flat on sloping ground as well.
    shadow->transform().lookAt(hit->point + hit->normal);
    shadow->transform().setLocalScale(shadow->transform().localScale() * aScale);
    shadow->setParent(pPickUpGroup.get());
}

void TrackManager::SpawnCoin(engine::Vec3 aPosition) {
    // The ray starts 2 units above the position, so that a point slightly below the ground still
    // finds it. Only the Default layer is tested, which keeps objects on other layers from
    // catching the ray.
    auto hit = engine::PhysicsWorld::of(pRuntime).raycast(
        aPosition + engine::Vec3(0, 2, 0), engine::Vec3(0, -1, 0), 50.0f,
        engine::layers::bit(engine::layers::Default));
    // The coin floats 1.5 units above the ground found, or stays at the given position when there
    // is none within reach.
    const engine::Vec3 at = hit ? hit->point + engine::Vec3(0, 1.5f, 0) : aPosition;
    engine::Object* coin = pCopy("PickUp_Coin", "SpawnedCoin" + std::to_string(Data::gainedCoins),
                                 at, engine::identityQuat());
    if (coin == nullptr) {
        return;
    }
    if (pCoinMaterial) {
        for (auto* r : coin->getInSelfAndDescendants<engine::MeshRenderer>(true)) {
            r->setSharedMaterial(pCoinMaterial);
        }
    }
    coin->setParent(pPickUpGroup.get());
    pCoins.emplace_back(coin);
    AddBlobShadowToObject(coin, 0.5f);
}

void TrackManager::pFaceCamera(engine::Object* anObject) const {
    engine::Object* cam = camera.get();
    if (cam == nullptr || anObject == nullptr) {
        return;
    }
    // Takes the camera's own rotation instead of aiming at its position, so the objects all stand
    // parallel to the view. The fixed turn is applied within that rotation, so the order of the
    // product matters.
    anObject->transform().setRotation(cam->transform().rotation() *
                                      engine::euler(-90.0f, 180.0f, 0.0f));
}

void TrackManager::pRemovePickUp(engine::Object* aPickUp) {
    if (engine::Object* group = pPickUpGroup.get()) {
        // The shadow is not a child of the pick-up but stands beside it in the group, so it would
        // remain if it were not found by name and destroyed here.
        if (engine::Object* shadow = group->findChild(aPickUp->name() + "Shadow")) {
            pRuntime.destroy(shadow);
        }
    }
    pRuntime.destroy(aPickUp);
}

void TrackManager::UpdatePickUps(bool aPickUpable) {
    engine::Object* car = pPlayerCarObject();
    CarScript* carScript = pPlayerCar();
    const engine::Vec3 p = car != nullptr ? car->transform().position() : engine::Vec3(0);
    // A squared range, to be compared with squared distances.
    const float r = carScript != nullptr ? carScript->pickUpRangeSqr : 0.0f;
    const bool canCollect = aPickUpable && car != nullptr;

    // Runs backwards because collecting erases the entry at i: the entries still to be visited lie
    // before it and keep their indices. The coin loop below does the same.
    for (size_t i = pActivePickUps.size(); i-- > 0;) {
        engine::Object* pickUp = pActivePickUps[i].get();
        // The object was destroyed by other means, so only its empty handle has to be removed.
        if (pickUp == nullptr) {
            pActivePickUps.erase(pActivePickUps.begin() + static_cast<long>(i));
            continue;
        }
        if (canCollect && engine::sqrLength(pickUp->transform().position() - p) <= r) {
            pCollectPickUp(i);
        } else {
            pFaceCamera(pickUp);
        }
    }

    const bool magnet = Data::coinMagnet && car != nullptr;
    const float pull = magnet ? pShared("Gadgets").at("CoinMagnet")->d().at("PullForce")->f() : 0;
    for (size_t i = pCoins.size(); i-- > 0;) {
        engine::Object* coin = pCoins[i].get();
        if (coin == nullptr) {
            pCoins.erase(pCoins.begin() + static_cast<long>(i));
            continue;
        }
        const engine::Vec3 offset = p - coin->transform().position();
        const float d = engine::sqrLength(offset);
        // Both terms are squared ranges, and their sum is compared with the squared distance: 4
        // plus 9 reaches about 3.6 units.
        if (magnet && d <= r + pPullInRangeSQR) {
            // A coin exactly at the car's position has no direction, and dividing by its distance
            // would divide by zero. As d is squared, the threshold of 0.00001 is squared too.
            const engine::Vec3 dir =
                d > 0.00001f * 0.00001f ? offset / std::sqrt(d) : engine::Vec3(0);
            // The factor 60 makes PullForce a distance per frame at 60 frames a second: a force of
            // 0.5 moves the coin 0.5 units in a step of 1/60 s and 1 unit in a step of 1/30 s.
            coin->transform().translate(dir * pull * pRuntime.deltaTime() * 60.0f);
        }
        // The distance was measured before the pull, so a coin drawn into range in this frame is
        // collected in the next at the earliest.
        if (canCollect && d <= r) {
            pCollectCoin(i);
        } else {
            // A coin with a single child has that child turned, which leaves the root's own
            // rotation alone.
            pFaceCamera(coin->childCount() == 1 ? coin->child(0) : coin);
        }
    }

    pAnimateCoins();
}

void TrackManager::pCollectCoin(size_t anIndex) {
    engine::Object* coin = pCoins[anIndex].get();
    Data::gainedCoins += Data::coinDuplicator ? 2 : 1;
    if (engine::Object* star = pCopy("StarParticle_PS", "StarParticle_PS",
                                     coin->transform().position(), engine::identityQuat())) {
        auto* ps = star->getInChildren<engine::ParticleSystem>(true);
        pRuntime.destroy(star, ps != nullptr ? ps->duration : 0.0f);
    }
    pRemovePickUp(coin);
    pCoins.erase(pCoins.begin() + static_cast<long>(anIndex));
    // Counts coins picked up, not their worth: with the duplicator Data::gainedCoins rises by 2
    // and this by 1.
    pFacts.pickups["Coin"] += 1;
    pDisplay([](InterfacePanel& d) { d.PickUp("Coin"); });
    pMiscMission("Coin", MiscMission::CUSTOM);
}

// Reads the kind from the object's name, applies its effect, then removes and reports it. Hidden
// packages return early on a path of their own, and a locked trigger stays on the track
// uncollected. A new kind needs a branch here, or collecting it ends in the GameError.
void TrackManager::pCollectPickUp(size_t anIndex) {
    engine::Object* pickUp = pActivePickUps[anIndex].get();
    const std::string name = pickUp->name();
    // Only the part after the first underscore matters: "PickUp_Shield001" gives "Shield001", and
    // later the kind "Shield".
    const size_t underscore = name.find('_');
    const std::string namePart =
        underscore == std::string::npos ? name : name.substr(underscore + 1);

    // To be called once on each path: it erases by anIndex, which afterwards stands for another
    // entry or lies past the end. The name was copied before, so it can still be used.
    auto done = [&](const std::string& aKind) {
        pRemovePickUp(pickUp);
        pActivePickUps.erase(pActivePickUps.begin() + static_cast<long>(anIndex));
        pFacts.pickups[aKind] += 1;
    };

    // Tested before the serial is cut off, because here the serial is the package's number. A name
    // that ends after "HiddenPackage" gives 0.
    if (pContains(namePart, "HiddenPackage")) {
        const int number = name.size() > 20 ? std::atoi(name.c_str() + 20) : 0;
        done("HiddenPackage");
        pDisplay([](InterfacePanel& d) { d.PickUp("HiddenPackage"); });
        pMiscMission("HiddenPackage", MiscMission::CUSTOM);
        engine::log::info("Hidden package collected: " + std::to_string(number));
        // The medal records the package as found (once).
        if (Scripts::medalManager) {
            Scripts::medalManager->updateMedal(MedalsManager::GOLDENMECHANIC, number);
        } else {
            Data::RecordHiddenPackage(number);
        }
        return;
    }

    const std::string kind = pWithoutSerial(namePart);
    CarScript* car = pPlayerCar();
    ScoreManager* score = Scripts::scoreManager.get();
    if (kind == "ScoreMultiplierx2") {
        if (score) {
            score->Obtained2XMultiplier();
        }
        pDisplay([](InterfacePanel& d) { d.ObtainedExtra("ScoreMultiplier2X"); });
    } else if (kind == "ScoreMultiplierx4") {
        if (score) {
            score->Obtained4XMultiplier();
        }
        pDisplay([](InterfacePanel& d) { d.ObtainedExtra("ScoreMultiplier4X"); });
    } else if (kind == "CashBonus") {
        if (score) {
            score->ObtainedCashBonus();
        }
    } else if (kind == "CashBonusBig") {
        if (score) {
            score->ObtainedCashBonusBig();
        }
    } else if (kind == "SecretCrate") {
        // Applied when the race finishes; each crate found gives the table's next entry.
        const std::string key = "SecretCrate" + std::to_string(Data::nextSpecialCrate);
        // The key was built before the number goes up: at 3 the reward is the entry
        // "SecretCrate3", and 4 is next. pSetUpPickUps() leaves a crate on the track only when
        // this entry exists.
        Data::newRewardFromCrate = std::make_shared<Reward>(pShared("SecretCrate").at(key)->s());
        Data::nextSpecialCrate += 1;
    } else if (kind == "InstantNitro") {
        // UpdatePickUps() collects only when there is a player's car, so this and similar branches
        // use it without a test.
        car->AddNitro();
    } else if (kind == "Shield") {
        car->GrantImmunity();
    } else if (kind == "TimeBonus") {
        // The upgrade comes on top of the base: a Time of 10 with an upgrade worth 5 gives 15
        // seconds.
        Data::time += static_cast<float>(pShared("PickUps").at("TimeBonus")->d().at("Time")->i());
        if (const int level = Data::upgradedLevels.at("TimerUpgrade"); level >= 1) {
            Data::time += pShared("Upgrades")
                              .at("TimerUpgrade")
                              ->d()
                              .at("Upgrade" + std::to_string(level))
                              ->f();
        }
    } else if (kind == "QuadDamage") {
        car->GrantQuadDamage();
    } else if (kind == "InstantExplosion") {
        if (explosionManager && car != nullptr) {
            explosionManager->AddExplosion(
                car->transform().position(),
                pShared("PickUps").at("InstantExplosion")->d().at("Range")->f());
        }
        if (cameraScript) {
            cameraScript->AddCameraShake(CameraShake(0.5f, 3.0f, 0.2f));
        }
        pMedal(MedalsManager::FIRESTARTER, 1);
    } else if (kind == "DetonatorUpgrade") {
        car->AddDetonator();
    } else if (pContains(kind, "ExplosionTrigger")) {
        // "ExplosionTrigger_" has 17 characters, so "ExplosionTrigger_Bridge" gives "Bridge", the
        // name used for the unlock test, the fall and the camera.
        const std::string building = kind.size() > 17 ? kind.substr(17) : std::string();
        if (!Data::TriggerUnlocked(building)) {
            pFaceCamera(pickUp); // locked: it stays for the next run
            return;
        }
        pBuildingFall(building);
        pMedal(MedalsManager::BUILDINGBUSTER, 1);
        pDisplay([](InterfacePanel& d) { d.TriggerTime(true); });
        if (cameraScript) {
            cameraScript->DoBuildingCamera(building);
            cameraScript->AddCameraShake(CameraShake(1.0f, 3.0f, 0.8f));
        }
    } else {
        // Taken off the track first, so the error is reported once.
        done(kind);
        throw GameError("Unknown pick up! -> " + kind);
    }
    // The object is removed only after its effect, as the branches above may still need it; a
    // locked trigger has returned before this point and is not counted.
    done(kind);
    pDisplay([&kind](InterfacePanel& d) { d.PickUp(kind); });
    // The mission gets the whole kind, so for a trigger it includes the building, as in
    // "ExplosionTrigger_Bridge".
    pMiscMission(kind,
                 pContains(kind, "ExplosionTrigger") ? MiscMission::TRIGGER : MiscMission::CUSTOM);
}

void TrackManager::pMedal(int aMedal, int aValue) {
    if (Scripts::medalManager) {
        Scripts::medalManager->updateMedal(aMedal, aValue);
    }
}

void TrackManager::pMiscMission(const std::string& aName, int aCollectType) {
    if (Data::miscMission) {
        // aCollectType must hold a MiscMission::CollectType value, since it is cast back without a
        // range test.
        Data::miscMission->Update(aName, static_cast<MiscMission::CollectType>(aCollectType));
    }
}

void TrackManager::pBuildingFall(const std::string& aBuildingName) {
    auto it = std::find_if(pBuildings.begin(), pBuildings.end(), [&](const auto& b) {
        // A handle whose building is gone gives null, so that is tested before the name is read.
        return b.get() != nullptr && b->name() == aBuildingName;
    });
    // With no such building standing there is no wreck, score or slow motion, though the caller
    // still uses up the trigger.
    if (it == pBuildings.end()) {
        return;
    }
    engine::Object* building = it->get();
    // The wreck takes its pose from the intact building, so it is made before that one is
    // destroyed. If its template is missing, the building still vanishes and scores.
    if (engine::Object* wreck =
            pCopy(aBuildingName + "Destroyed_Prefab", aBuildingName + "Destroyed",
                  building->transform().position(), building->transform().rotation())) {
        wreck->setLayer(engine::layers::Debris);
        wreck->add<BuildingDestructionScript>()->Init(aBuildingName);
    }
    pRuntime.destroy(building);
    // Lasts 6 real seconds at the time scale of a crash, and holds a crash countdown that is
    // already running.
    pSlowMoController->StartBuildingSlowMotion(pCrashTimeSlowMoTimeScale, 6.0f);
    if (Scripts::scoreManager) {
        Scripts::scoreManager->DestroyedBuilding(aBuildingName);
    }
    if (aBuildingName == "Bridge" && pTrafficManager) {
        pTrafficManager->StopBridgeTraffic();
    }
    pFacts.buildingsDestroyed += 1;
    // Off the list, so that another trigger for the same building finds nothing to bring down.
    pBuildings.erase(it);
}

void TrackManager::pAnimateCoins() {
    // Counts in game time, so the coins' animation slows down in slow motion too.
    pCoinNextFrame -= pRuntime.deltaTime();
    if (pCoinNextFrame >= 0) {
        return;
    }
    if (pCoinMaterial && !pCoinTextureFrames.empty()) {
        // pCoinFrame counts from 1 while the list starts at 0, hence the minus one.
        pCoinMaterial->setTexture("_MainTex",
                                  pCoinTextureFrames[static_cast<size_t>(pCoinFrame - 1)]);
    }
    // After the last frame it goes back to 1, so eight textures give 1 to 8 and then 1 again.
    pCoinFrame = pCoinFrame >= static_cast<int>(pCoinTextureFrames.size()) ? 1 : pCoinFrame + 1;
    // At 0.07 s a picture the eight frames take at least 0.56 s; time overshot in one step is not
    // carried into the next.
    pCoinNextFrame = 0.07f;
}
