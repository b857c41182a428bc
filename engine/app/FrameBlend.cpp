/*
 * Keeps the poses that objects had at the end of the last two logic frames and shows them part of
 * the way between for one picture. capture() turns the current list into the previous map and
 * reads the new poses; apply() blends and notes what it changed, and restore() puts the last poses
 * back. Since apply() writes into the camera's own field of view, restore() has to run before the
 * next capture(), or a blended value would be recorded as the real one.
 */
#include "engine/app/FrameBlend.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"

#include <algorithm>

namespace engine {

void FrameBlend::capture(Runtime& runtime) {
    pPrevious.clear();
    for (Pose& p : pCurrent) {
        if (Object* o = p.object.get()) {
            pPrevious.emplace(o, p);
        }
    }
    pCurrent.clear();
    for (Object* o : runtime.allObjects()) {
        Pose p;
        p.object = o;
        p.parent = o->parent();
        p.position = o->transform().localPosition();
        p.rotation = o->transform().localRotation();
        if (auto* cam = o->get<Camera>()) {
            p.fieldOfView = cam->fieldOfView;
        }
        pCurrent.push_back(p);
    }
}

void FrameBlend::reset() {
    pPrevious.clear();
    pCurrent.clear();
    pApplied.clear();
}

void FrameBlend::apply(float t) {
    pApplied.clear();
    t = std::clamp(t, 0.0f, 1.0f);
    if (t >= 1.0f) {
        return;
    }
    for (const Pose& last : pCurrent) {
        Object* o = last.object.get();
        if (o == nullptr) {
            continue;
        }
        auto it = pPrevious.find(o);
        // A new object can get the address of a destroyed one, so the stored handle must still
        // lead to the object the key names.
        if (it == pPrevious.end() || it->second.object.get() != o) {
            continue; // new this frame
        }
        const Pose& before = it->second;
        const bool moved = before.position != last.position || before.rotation != last.rotation ||
                           before.fieldOfView != last.fieldOfView;
        if (!moved || before.parent != last.parent ||
            length(last.position - before.position) > kJumpDistance ||
            angle(before.rotation, last.rotation) > kJumpAngle) {
            continue;
        }
        Pose shown = last;
        // With t = 0.25, an x of 2 before and 4 after is drawn at 2.5.
        shown.position = lerp(before.position, last.position, t);
        shown.rotation = slerp(before.rotation, last.rotation, t);
        o->transform().setDrawnLocalPose(shown.position, shown.rotation);
        if (last.fieldOfView > 0 && before.fieldOfView > 0) {
            shown.fieldOfView = before.fieldOfView + (last.fieldOfView - before.fieldOfView) * t;
            if (auto* cam = o->get<Camera>()) {
                cam->fieldOfView = shown.fieldOfView;
            }
        }
        pApplied.emplace_back(shown, last);
    }
}

void FrameBlend::restore() {
    for (const auto& [shown, last] : pApplied) {
        if (Object* o = last.object.get()) {
            o->transform().setDrawnLocalPose(last.position, last.rotation);
            if (last.fieldOfView > 0) {
                if (auto* cam = o->get<Camera>()) {
                    cam->fieldOfView = last.fieldOfView;
                }
            }
        }
    }
    pApplied.clear();
}

} // namespace engine
