// Cameras: vertical field of view, clip planes, a layer mask, a depth order.
// The view is the inverse of the camera's rigid transform; the projection is
// left-handed, so +X is on the right of the picture looking along +Z.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>

namespace engine {

class Texture;

class Camera : public Component {
    ENGINE_COMPONENT(Camera)
public:
    enum class Clear { SolidColor, Depth, Nothing };
    float fieldOfView = 60; // vertical, degrees
    float nearClip = 0.3f;  // m
    float farClip = 1000;   // m
    uint32_t cullingMask = 0xFFFFFFFFu;
    float depth = 0; // lower draws first
    Clear clear = Clear::SolidColor;
    Color clearColor{0.19f, 0.30f, 0.47f, 1};
    bool orthographic = false;
    float orthographicSize = 5; // half height, m
    // Drawn by the frame's render pass (off for cameras used only on demand).
    bool renderEveryFrame = true;

    Mat4 view() const;
    Mat4 projection(float aspect) const;
    // Viewport coordinates: x, y in 0..1 from the bottom left; z the distance along the view.
    Vec3 worldToViewport(Vec3 world) const;
    Vec3 viewportToWorld(Vec3 viewport) const;
    // Pixels from the bottom left, z as above.
    Vec3 worldToScreen(Vec3 world) const;
    // Width / height of what this camera draws into.
    float aspect() const;

    // Renders from the camera's position into the faces of a cube target
    // (bit i = face i: +X, -X, +Y, -Y, +Z, -Z). False when nothing is drawn (headless).
    bool renderToCube(const std::shared_ptr<Texture>& cube, int faceMask = 63);

    // The camera "Main Camera", else the first enabled one.
    static Camera* main();
    // The camera whose mask contains that layer.
    static Camera* forLayer(int layer);

    ~Camera() override;
    void onLiveChanged(bool live) override;

    static void registerType();
};

// Layer masks in template and scene data: a number (the bits), a layer's name
// or number, a list of layer names and numbers, "Everything", "Nothing", or
// {"except": [...]} for every layer but those. Unknown layer names are errors.
class FieldValue;
struct FieldContext;
void readField(const FieldValue& v, uint32_t& out, FieldContext& ctx);

} // namespace engine
