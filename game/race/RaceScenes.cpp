/*
 * Builds the race's scene in code and registers the builder under the name "Track". The builder
 * creates one object after another and keeps the driving input and the skid marks in locals,
 * because later steps need them: the interface takes the input, and the track flow takes both.
 * Order therefore matters, with the flow coming last.
 */
#include "game/race/RaceScenes.h"

#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Localization.h"
#include "game/core/Data.h"
#include "game/race/CrashReplay.h"
#include "game/race/TrackScript.h"
#include "game/ui/InterfaceScenes.h"
#include "game/vehicles/InputMnager.h"
#include "game/vehicles/Skidmarks.h"

namespace {

void buildTrack(engine::Runtime& rt) {
    engine::Resources& res = rt.resources();

    engine::Object* loc = rt.createObject("Localization");
    loc->add<engine::Localization>()->table = res.load<engine::TextAsset>("Data/Localization");

    engine::Object* inputObject = rt.createObject("InputManager");
    // Made before the interface, which is handed this pointer.
    auto* input = inputObject->add<InputMnager>();

    // The interface: display, start, pause and options panels, and the touch controls.
    BuildTrackInterface(rt, input);

    engine::Object* skidObject = rt.createObject("Skidmarks");
    auto* renderer = skidObject->add<engine::MeshRenderer>();
    // The material goes on the renderer of the same object that carries Skidmarks.
    renderer->setSharedMaterial(res.load<engine::Material>("Materials/Skidmarks_Material"));
    auto* skids = skidObject->add<Skidmarks>();

    engine::Object* cameraObject = rt.createObject("Main Camera");
    auto* camera = cameraObject->add<engine::Camera>();
    camera->fieldOfView = Data::carFoV;
    camera->nearClip = 0.3f;
    camera->farClip = 1000.0f;

    engine::Object* sun = rt.createObject("Directional light");
    sun->transform().setEulerAngles(engine::Vec3(50.0f, -30.0f, 0.0f));
    auto* light = sun->add<engine::Light>();
    light->type = engine::Light::Type::Directional;
    // Light adds up in linear values: 1.8 lights the street as brightly as it was tuned.
    light->intensity = 1.8f;

    // Keeps the crash for the results screen's replay.
    rt.createObject("CrashReplay")->add<CrashReplay>();

    // Last: its set-up finds everything above.
    engine::Object* flowObject = rt.createObject("TrackScript");
    auto* flow = flowObject->add<TrackScript>();
    // These three links are set by hand right after the component is added; the flow gets the same
    // input object as the interface.
    flow->_InputMnager = input;
    flow->skidMarks = skids;
    flow->trackPhysicMaterial = res.load<engine::PhysicsMaterial>("Physic/Track_PhysicsMaterial");
}

} // namespace

void RegisterRaceScenes(engine::Runtime& runtime) {
    // Passes the function itself, not a built scene, so the runtime can call it when it needs the
    // scene.
    runtime.registerScene("Track", buildTrack);
}
