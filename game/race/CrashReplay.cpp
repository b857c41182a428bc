#include "game/race/CrashReplay.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiLayout.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/race/TrackManager.h"
#include "game/race/TrackScript.h"
#include "game/ui/UiElements.h"
#include "game/vehicles/CarScript.h"

#include <algorithm>
#include <cmath>

namespace {
engine::Handle<CrashReplay> sCurrent;

// The side view stands this far beside the car's path and this high above it, m.
constexpr float kSideDistance = 20.0f;
constexpr float kSideHeight = 8.0f;

engine::Vec3 pFlat(engine::Vec3 v) {
    return engine::Vec3(v.x, 0.0f, v.z);
}
} // namespace

CrashReplay* CrashReplay::Current() {
    return sCurrent.get();
}

void CrashReplay::awake() {
    sCurrent = this;
}

void CrashReplay::onDestroy() {
    // The scene is going: nothing to put back (the track flow resets the time scale).
    pWatching = false;
}

bool CrashReplay::CanWatch() const {
    return pRecorded && !pWatching && pFrames.size() > 1;
}

void CrashReplay::lateUpdate() {
    if (pWatching) {
        pShowFrame();
        return;
    }
    TrackScript* flow = Scripts::trackScript;
    if (pRecorded || flow == nullptr || !flow->trackManager) {
        return;
    }
    const TrackManager::State phase = flow->trackManager->state();
    if (!pCar && Data::playerCarScript) {
        pCar = &Data::playerCarScript->object();
    }
    if (!pRecording &&
        (phase == TrackManager::State::AIRTIME || phase == TrackManager::State::CRASHTIME)) {
        pRecording = true;
    }
    if (!pRecording) {
        // Driving: only the last moments, for the take-off.
        if (Data::raceInProgress && phase == TrackManager::State::DRIVING) {
            pRecordFrame();
            while (pFrames.size() > kLeadIn) {
                pFrames.pop_front();
                pCarPath.pop_front();
                for (Body& b : pBodies) {
                    b.firstFrame = b.firstFrame > 0 ? b.firstFrame - 1 : 0;
                }
            }
        }
        return;
    }
    if (phase == TrackManager::State::RESULT || pFrames.size() >= kMaxFrames) {
        pRecording = false;
        pRecorded = true;
        return;
    }
    pRecordFrame();
}

void CrashReplay::pRecordFrame() {
    for (engine::Object* o : runtime().allObjects()) {
        if (o->get<engine::RigidBody>() == nullptr || pBodies.size() >= kMaxBodies) {
            continue;
        }
        auto it = pIndex.find(o);
        if (it == pIndex.end() || pBodies[it->second].object.get() != o) {
            pIndex[o] = pBodies.size();
            pBodies.push_back({o, pFrames.size()});
        }
    }
    std::vector<Pose> frame(pBodies.size());
    for (size_t i = 0; i < pBodies.size(); ++i) {
        if (engine::Object* o = pBodies[i].object.get()) {
            frame[i] = {o->transform().position(), o->transform().rotation()};
        } else if (!pFrames.empty() && i < pFrames.back().size()) {
            frame[i] = pFrames.back()[i]; // gone: it stays where it was last
        }
    }
    pFrames.push_back(std::move(frame));
    engine::Object* car = pCar.get();
    pCarPath.push_back(car ? car->transform().position()
                           : (pCarPath.empty() ? engine::Vec3(0) : pCarPath.back()));
}

CrashReplay::Pose CrashReplay::pPoseAt(size_t aBody, size_t aFrame) const {
    aFrame = std::clamp(aFrame, pBodies[aBody].firstFrame, pFrames.size() - 1);
    // A body first seen after the oldest frame kept has no pose before it.
    while (aFrame + 1 < pFrames.size() && pFrames[aFrame].size() <= aBody) {
        ++aFrame;
    }
    return pFrames[aFrame][aBody];
}

void CrashReplay::Watch(engine::Object* aScreen) {
    if (!CanWatch()) {
        return;
    }
    pWatching = true;
    pAt = 0;
    // The scene holds still while the crash plays over it.
    pTimeScale = runtime().timeScale();
    runtime().setTimeScale(0.0f);
    pNow.assign(pBodies.size(), Pose());
    for (size_t i = 0; i < pBodies.size(); ++i) {
        if (engine::Object* o = pBodies[i].object.get()) {
            pNow[i] = {o->transform().localPosition(), o->transform().localRotation()};
        }
    }
    pScreen = aScreen;
    ui::Show(pScreen, false);
    // The side view looks across the car's path from its right, at its middle.
    const engine::Vec3 travel = pFlat(pCarPath.back() - pCarPath.front());
    const engine::Vec3 dir =
        engine::sqrLength(travel) > 1.0f ? engine::normalize(travel) : engine::Vec3(0, 0, 1);
    pSide = engine::Vec3(dir.z, 0.0f, -dir.x);
    pPathMiddle = (pCarPath.front() + pCarPath.back()) * 0.5f;
    // The side with the clearer view across the path (not from up on a bridge or into a wall).
    auto clearance = [&](engine::Vec3 aSide) {
        float total = 0;
        for (const engine::Vec3& at : {pCarPath.front(), pPathMiddle, pCarPath.back()}) {
            const engine::Vec3 from = at + engine::Vec3(0, 1.5f, 0);
            const engine::Vec3 to = engine::Vec3(at.x, pPathMiddle.y, at.z) +
                                    aSide * kSideDistance + engine::Vec3(0, kSideHeight, 0);
            const auto hit = engine::PhysicsWorld::of(runtime()).raycast(
                from, engine::normalize(to - from), engine::length(to - from));
            total += hit ? hit->distance : engine::length(to - from);
            // Not from over a bridge or a roof: the ground under the eye is the path's.
            const auto ground = engine::PhysicsWorld::of(runtime()).raycast(
                to + engine::Vec3(0, 30.0f, 0), engine::Vec3(0, -1, 0), 60.0f);
            if (ground && ground->point.y > pPathMiddle.y + 2.0f) {
                total -= kSideDistance;
            }
        }
        return total;
    };
    if (clearance(-pSide) > clearance(pSide) + 0.5f) {
        pSide = -pSide;
    }
    if (TrackScript* flow = Scripts::trackScript; flow && flow->trackManager) {
        if (engine::Object* cam = flow->trackManager->camera.get()) {
            pCameraParent = cam->parent();
            pCameraLocal = {cam->transform().localPosition(), cam->transform().localRotation()};
            if (auto* c = cam->get<engine::Camera>()) {
                pFieldOfView = c->fieldOfView;
                c->fieldOfView = 60.0f;
            }
            cam->setParent(nullptr, true);
        }
    }
    if (!pPanel) {
        if (engine::Object* iface = runtime().find("Interface")) {
            pPanel = engine::loadUiLayout(runtime(), "CrashReplayPanel", iface);
            pWirePanel();
        }
    }
    ui::Show(pPanel, true);
    engine::log::info("Crash replay: " + std::to_string(pFrames.size()) + " frames");
    pShowFrame();
}

void CrashReplay::pWirePanel() {
    engine::Object* panel = pPanel.get();
    if (panel == nullptr) {
        return;
    }
    engine::Handle<CrashReplay> self(this);
    auto wire = [&](const char* aName, auto aDo) {
        if (engine::Object* b = ui::Find(panel, aName)) {
            if (auto* button = b->get<engine::UiButton>()) {
                button->onClick = [self, aDo](engine::Object*) {
                    if (CrashReplay* r = self.get()) {
                        aDo(*r);
                    }
                };
            }
        }
    };
    wire("ReplayChaseButton", [](CrashReplay& r) { r.SetAngle(Angle::CHASE); });
    wire("ReplaySideButton", [](CrashReplay& r) { r.SetAngle(Angle::SIDE); });
    wire("ReplayOverheadButton", [](CrashReplay& r) { r.SetAngle(Angle::OVERHEAD); });
    wire("ReplaySlowButton", [](CrashReplay& r) { r.SetSlowed(!r.slowed()); });
    wire("ReplaySkipButton", [](CrashReplay& r) { r.Skip(); });
}

void CrashReplay::pShowFrame() {
    const size_t last = pFrames.size() - 1;
    if (pAt >= static_cast<double>(last)) {
        Skip();
        return;
    }
    const size_t f = static_cast<size_t>(pAt);
    const float t = static_cast<float>(pAt - static_cast<double>(f));
    for (size_t i = 0; i < pBodies.size(); ++i) {
        engine::Object* o = pBodies[i].object.get();
        if (o == nullptr) {
            continue;
        }
        const Pose a = pPoseAt(i, f);
        const Pose b = pPoseAt(i, f + 1);
        o->transform().setPositionAndRotation(engine::lerp(a.position, b.position, t),
                                              engine::slerp(a.rotation, b.rotation, t));
    }
    const engine::Vec3 car = engine::lerp(pCarPath[f], pCarPath[f + 1], t);
    const size_t back = f >= 10 ? f - 10 : 0;
    const engine::Vec3 heading = pFlat(pCarPath[f + 1] - pCarPath[back]);
    pPlaceCamera(car, heading);
    pAt += pSlowed ? 1.0 / kSlowFactor : 1.0;
}

void CrashReplay::pPlaceCamera(engine::Vec3 aCar, engine::Vec3 aHeading) {
    TrackScript* flow = Scripts::trackScript;
    engine::Object* cam = flow && flow->trackManager ? flow->trackManager->camera.get() : nullptr;
    if (cam == nullptr) {
        return;
    }
    const engine::Vec3 dir =
        engine::sqrLength(aHeading) > 0.01f ? engine::normalize(aHeading) : -pSide;
    engine::Vec3 eye;
    engine::Vec3 up(0, 1, 0);
    switch (pAngle) {
    case Angle::CHASE:
        eye = aCar - dir * 11.0f + engine::Vec3(0, 4.5f, 0);
        break;
    case Angle::SIDE:
        // Beside the path, level with the car: the crash seen across.
        eye = engine::Vec3(aCar.x, pPathMiddle.y, aCar.z) + pSide * kSideDistance +
              engine::Vec3(0, kSideHeight, 0) - dir * 6.0f;
        break;
    case Angle::OVERHEAD:
        eye = aCar + engine::Vec3(0, 38.0f, 0) - dir * 4.0f;
        up = dir;
        break;
    }
    const engine::Vec3 look = aCar + engine::Vec3(0, 1.0f, 0) - eye;
    cam->transform().setPositionAndRotation(eye, engine::lookRotation(look, up));
}

void CrashReplay::Skip() {
    if (!pWatching) {
        return;
    }
    pWatching = false;
    for (size_t i = 0; i < pBodies.size() && i < pNow.size(); ++i) {
        if (engine::Object* o = pBodies[i].object.get()) {
            // A move (physics takes the body back), then the very same bits as before.
            engine::Transform& t = o->transform();
            t.setLocalPosition(pNow[i].position);
            t.setLocalRotation(pNow[i].rotation);
            t.setDrawnLocalPose(pNow[i].position, pNow[i].rotation);
        }
    }
    if (TrackScript* flow = Scripts::trackScript; flow && flow->trackManager) {
        if (engine::Object* cam = flow->trackManager->camera.get()) {
            cam->setParent(pCameraParent.get(), false);
            cam->transform().setLocalPosition(pCameraLocal.position);
            cam->transform().setLocalRotation(pCameraLocal.rotation);
            if (auto* c = cam->get<engine::Camera>()) {
                c->fieldOfView = pFieldOfView;
            }
        }
    }
    runtime().setTimeScale(pTimeScale);
    ui::Show(pPanel, false);
    ui::Show(pScreen, true);
}
