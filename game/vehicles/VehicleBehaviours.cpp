/*
 * Enters the vehicle behaviours into the engine's shared registry under string names, with the
 * fields and operations that can be reached by name. Members are given as pointers, so renaming
 * one breaks the build here, while the strings beside them are not compared with the C++ names.
 * CarScript goes in first, then the cars that name it as their base, then the behaviours entered
 * without a base.
 */
#include "game/vehicles/VehicleBehaviours.h"

#include "engine/core/Registry.h"
#include "engine/render/Material.h"
#include "game/vehicles/BoeingScript.h"
#include "game/vehicles/BulletScript.h"
#include "game/vehicles/CarCubeMap.h"
#include "game/vehicles/CarScript.h"
#include "game/vehicles/ChevyNovaScript.h"
#include "game/vehicles/FadeCarScript.h"
#include "game/vehicles/FallOffPartScript.h"
#include "game/vehicles/InputMnager.h"
#include "game/vehicles/MonsterTruckScript.h"
#include "game/vehicles/MustangScript.h"
#include "game/vehicles/NukeScript.h"
#include "game/vehicles/SchoolbusScript.h"
#include "game/vehicles/Skidmarks.h"
#include "game/vehicles/TankScript.h"
#include "game/vehicles/TrailScript.h"
#include "game/vehicles/WheelLoaderScript.h"

namespace {
// T and aName are passed separately and nothing checks that they agree. The base is a string too
// and has to match the name CarScript is registered under below.
template <class T> void AddCar(engine::Registry& r, const char* aName) {
    r.add<T>(aName).base("CarScript");
}
} // namespace

void RegisterVehicleBehaviours() {
    auto& r = engine::Registry::instance();
    // The cast on ResetCar picks the overload without arguments; the address of an overloaded
    // member is ambiguous without one.
    r.add<CarScript>("CarScript")
        .field("pickUpRangeSqr", &CarScript::pickUpRangeSqr)
        .field("detonatorLevel", &CarScript::detonatorLevel)
        .operation("ExplodeCar", &CarScript::ExplodeCar)
        .operation("AddNitro", &CarScript::AddNitro)
        .operation("ResetCar", static_cast<void (CarScript::*)()>(&CarScript::ResetCar))
        .operation("RepairCar", &CarScript::RepairCar)
        .operation("GrantImmunity", &CarScript::GrantImmunity)
        .operation("GrantQuadDamage", &CarScript::GrantQuadDamage)
        .operation("AddDetonator", &CarScript::AddDetonator);
    AddCar<MustangScript>(r, "MustangScript");
    AddCar<ChevyNovaScript>(r, "ChevyNovaScript");
    AddCar<SchoolbusScript>(r, "SchoolbusScript");
    AddCar<MonsterTruckScript>(r, "MonsterTruckScript");
    AddCar<WheelLoaderScript>(r, "WheelLoaderScript");
    AddCar<TankScript>(r, "TankScript");
    AddCar<BoeingScript>(r, "BoeingScript");
    r.add<BoeingEngineScript>("BoeingEngineScript");
    r.add<BulletScript>("BulletScript").field("pLifeTime", &BulletScript::pLifeTime);
    r.add<NukeScript>("NukeScript").field("tPassedTime", &NukeScript::tPassedTime);
    r.add<FadeCarScript>("FadeCarScript")
        .field("pFade", &FadeCarScript::pFade)
        .field("fadeDelay", &FadeCarScript::fadeDelay);

    // The string has the same spelling as the class, and whatever looks this behaviour up by name
    // has to use it.
    r.add<InputMnager>("InputMnager")
        .field("acceptUserInput", &InputMnager::acceptUserInput)
        .operation("onPointerDown", &InputMnager::onPointerDown)
        .operation("onPointerUp", &InputMnager::onPointerUp)
        .operation("updateKeys", &InputMnager::updateKeys);
    // The same three settings that the copy constructor of Skidmarks carries over. The ring,
    // numMarks and updated are running state and stay out.
    r.add<Skidmarks>("Skidmarks")
        .field("maxMarks", &Skidmarks::maxMarks)
        .field("markWidth", &Skidmarks::markWidth)
        .field("groundOffset", &Skidmarks::groundOffset);
    // Again the set its copy constructor copies. maxSections and material take effect in start:
    // the ring is sized and the renderer given its material there, so both belong before it.
    // generatingTrail can be switched at run time, as update reads it.
    r.add<TrailScript>("TrailScript")
        .field("maxSections", &TrailScript::maxSections)
        .field("markWidth", &TrailScript::markWidth)
        .field("material", &TrailScript::material)
        .field("followGO", &TrailScript::followGO)
        .field("generatingTrail", &TrailScript::generatingTrail);
    r.add<CarCubeMap>("CarCubeMap")
        .field("cubemapSize", &CarCubeMap::cubemapSize)
        .field("oneFacePerFrame", &CarCubeMap::oneFacePerFrame);
    r.add<FallOffPartScript>("FallOffPartScript")
        .field("fallOffSpeed", &FallOffPartScript::fallOffSpeed)
        .operation("DisconnectFromVehicle", &FallOffPartScript::DisconnectFromVehicle)
        .operation("OnCollisionEnterCustom", &FallOffPartScript::OnCollisionEnterCustom)
        .operation("ChangeMaterial", &FallOffPartScript::ChangeMaterial);
}
