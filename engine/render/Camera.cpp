/*
 * Turns a camera's transform and lens settings into matrices and converts points between world,
 * viewport and pixel coordinates. The conversions build on view(), projection() and aspect(), and
 * aspect() asks the running RenderSystem for the target size, so results follow the current target
 * and fall back to fixed values without one. Lookups walk the runtime's objects in their order and
 * return the first match. The rest reads layer masks from data and keeps the shared list of live
 * cameras in step with each camera's state.
 */
#include "engine/render/Camera.h"

#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/internal/LiveList.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <stdexcept>

namespace engine {

namespace {
RenderSystem* renderSystem() {
    return Runtime::exists() ? Runtime::current().subsystem<RenderSystem>() : nullptr;
}
} // namespace

float Camera::aspect() const {
    RenderSystem* r = renderSystem();
    if (!r || r->targetHeight() <= 0) {
        // Also covers a target of zero height, which would otherwise divide by zero.
        return 16.0f / 9.0f;
    }
    return static_cast<float>(r->targetWidth()) / static_cast<float>(r->targetHeight());
}

Mat4 Camera::view() const {
    // Inverse of the rigid transform (scale ignored).
    Quat q = transform().rotation();
    Vec3 p = transform().position();
    Mat4 r = glm::mat4_cast(glm::conjugate(q));
    // The inverse of translate-then-rotate is R⁻¹ · T(-p). translate() multiplies on the right, so
    // the offset is applied to the point before the rotation.
    return glm::translate(r, -p);
}

Mat4 Camera::projection(float aspectRatio) const {
    if (orthographic) {
        float h = orthographicSize, w = orthographicSize * aspectRatio;
        return glm::orthoLH_NO(-w, w, -h, h, nearClip, farClip);
    }
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspectRatio, nearClip, farClip);
}

Vec3 Camera::worldToViewport(Vec3 world) const {
    Vec4 v = view() * Vec4(world, 1);
    Vec4 clip = projection(aspect()) * v;
    // In perspective clip.w is the depth along the view, so a point in the camera's own plane has
    // no projection and gets the centre of the picture. Behind the camera w is negative and x and
    // y come out mirrored; callers tell by z < 0.
    if (std::abs(clip.w) < 1e-12f) {
        return Vec3(0.5f, 0.5f, v.z);
    }
    Vec3 ndc = Vec3(clip) / clip.w;
    return Vec3((ndc.x + 1) * 0.5f, (ndc.y + 1) * 0.5f, v.z);
}

Vec3 Camera::viewportToWorld(Vec3 vp) const {
    float a = aspect();
    Vec3 local;
    if (orthographic) {
        local =
            Vec3((vp.x * 2 - 1) * orthographicSize * a, (vp.y * 2 - 1) * orthographicSize, vp.z);
    } else {
        // Half the picture's height at depth 1. With a field of view of 60, t is about 0.577, so
        // the top edge (vp.y = 1) at depth 10 lies 5.77 above the axis.
        float t = std::tan(glm::radians(fieldOfView) * 0.5f);
        local = Vec3((vp.x * 2 - 1) * vp.z * t * a, (vp.y * 2 - 1) * vp.z * t, vp.z);
    }
    return transform().position() + transform().rotation() * local;
}

Vec3 Camera::worldToScreen(Vec3 world) const {
    Vec3 vp = worldToViewport(world);
    RenderSystem* r = renderSystem();
    float w = r ? static_cast<float>(r->targetWidth()) : 1280.0f;
    float h = r ? static_cast<float>(r->targetHeight()) : 720.0f;
    return Vec3(vp.x * w, vp.y * h, vp.z);
}

bool Camera::renderToCube(const std::shared_ptr<Texture>& cube, int faceMask) {
    RenderSystem* r = renderSystem();
    return r && cube && r->renderCube(*this, cube, faceMask);
}

Camera* Camera::main() {
    if (!Runtime::exists()) {
        return nullptr;
    }
    Runtime& rt = Runtime::current();
    if (Object* o = rt.find("Main Camera")) {
        // The named camera is accepted even with renderEveryFrame off; the fallback loop below
        // requires it.
        if (Camera* c = o->get<Camera>(); c && c->isActiveAndEnabled()) {
            return c;
        }
    }
    for (Object* o : rt.allObjects()) {
        if (Camera* c = o->get<Camera>(); c && c->isActiveAndEnabled() && c->renderEveryFrame) {
            return c;
        }
    }
    return nullptr;
}

Camera* Camera::forLayer(int layer) {
    // The mask has 32 bits, and a shift outside 0..31 would be undefined.
    if (!Runtime::exists() || layer < 0 || layer > 31) {
        return nullptr;
    }
    for (Object* o : Runtime::current().allObjects()) {
        if (Camera* c = o->get<Camera>();
            c && c->isActiveAndEnabled() && (c->cullingMask & (1u << layer))) {
            return c;
        }
    }
    return nullptr;
}

namespace {

uint32_t layerBit(const FieldValue& v) {
    if (v.isNumber()) {
        double n = v.asNumber();
        if (n < 0 || n >= Runtime::kLayerCount || n != std::floor(n)) {
            throw std::runtime_error("no layer number " + v.toJson());
        }
        return 1u << static_cast<int>(n);
    }
    int layer = Runtime::exists() ? Runtime::current().layerOf(v.asString()) : -1;
    if (layer < 0) {
        throw std::runtime_error("unknown layer " + v.toJson());
    }
    return 1u << layer;
}

uint32_t layerBits(const FieldValue& v) {
    uint32_t mask = 0;
    for (const FieldValue& e : v.asList()) {
        mask |= layerBit(e);
    }
    return mask;
}

} // namespace

void readField(const FieldValue& v, uint32_t& out, FieldContext&) {
    if (v.isNumber()) {
        // A bare number is the mask itself, while a number inside a list is a layer: 5 sets bits 0
        // and 2, but [5] sets bit 5. The floor test also rejects NaN.
        double n = v.asNumber();
        if (n < 0 || n > 4294967295.0 || n != std::floor(n)) {
            throw std::runtime_error("not a mask: " + v.toJson());
        }
        out = static_cast<uint32_t>(n);
    } else if (v.isString() && v.asString() == "Everything") {
        out = 0xFFFFFFFFu;
    } else if (v.isString() && v.asString() == "Nothing") {
        out = 0;
    } else if (v.isString()) {
        out = layerBit(v);
    } else if (v.isMap()) {
        const FieldValue* except = v.find("except");
        if (!except || v.asMap().size() != 1) {
            throw std::runtime_error("a mask map is {\"except\": [layers]}");
        }
        // An empty list gives ~0, every layer. If a layer is unknown, layerBits throws before out
        // is written.
        out = ~layerBits(*except);
    } else {
        out = layerBits(v);
    }
}

void Camera::registerType() {
    Registry::instance()
        .add<Camera>("Camera")
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("cullingMask", &Camera::cullingMask)
        .field("depth", &Camera::depth)
        .field("clearColor", &Camera::clearColor)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("renderEveryFrame", &Camera::renderEveryFrame);
}

Camera::~Camera() {
    // The list is given this pointer, so it must be gone before the object is.
    liveCameras().remove(this);
}

void Camera::onLiveChanged(bool live) {
    liveCameras().set(this, live);
}

LiveList<Camera>& liveCameras() {
    // Built on the first call, so it exists whenever a camera first reports itself.
    static LiveList<Camera> list;
    return list;
}

} // namespace engine
