/*
 * Renders the car's surroundings into a cube texture and hands it to the body's shared material.
 * pUpdateCubemap makes the camera and the texture when they are missing, then draws the faces in
 * its mask: all six from start(), normally one per frame from lateUpdate(). pRelease drops both
 * again.
 */
#include "game/vehicles/CarCubeMap.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Layers.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace {
// The six lowest bits, one for each face of the cube.
constexpr int kAllFaces = 63;
}

// Copies the settings only: a copy makes its own camera and texture, or two cars would draw into
// and release the same ones.
CarCubeMap::CarCubeMap(const CarCubeMap& other)
    : engine::Behaviour(other), cubemapSize(other.cubemapSize),
      oneFacePerFrame(other.oneFacePerFrame) {}

void CarCubeMap::start() {
    pUpdateCubemap(kAllFaces);
}

void CarCubeMap::lateUpdate() {
    if (oneFacePerFrame) {
        const int face = static_cast<int>(runtime().time().frameCount % 6);
        // Frame 8 gives face 2, so mask 4.
        pUpdateCubemap(1 << face);
    } else {
        pUpdateCubemap(kAllFaces);
    }
}

void CarCubeMap::pUpdateCubemap(int aFaceMask) {
    if (!cam) {
        engine::Object* holder = runtime().createObject("CubemapCamera");
        holder->transform().setRotation(engine::identityQuat());
        auto* camera = holder->add<engine::Camera>();
        camera->farClip = 200;
        camera->renderEveryFrame = false;
        camera->cullingMask = ~(engine::layers::bit(engine::layers::Car) |
                                engine::layers::bit(engine::layers::CarPart));
        cam = camera;
    }
    if (!rtex) {
        rtex = engine::Texture::cubeTarget(cubemapSize, "CarCubemap");
        if (auto* renderer = object().get<engine::Renderer>()) {
            if (auto material = renderer->sharedMaterial()) {
                material->setTexture("_CubeMap", rtex);
            }
        }
    }
    // Only the position follows the car. The camera keeps its identity rotation, so the faces stay
    // aligned with the world while the car turns.
    cam->transform().setPosition(object().transform().position());
    cam->renderToCube(rtex, aFaceMask);
    pLastFaceMask = aFaceMask;
}

void CarCubeMap::pRelease() {
    if (engine::Camera* camera = cam.get()) {
        runtime().destroy(&camera->object());
    }
    cam.reset();
    if (rtex) {
        if (auto* renderer = object().get<engine::Renderer>()) {
            // The material is shared, so its texture is cleared only if it is still this one.
            if (auto material = renderer->sharedMaterial();
                material && material->texture("_CubeMap") == rtex) {
                material->setTexture("_CubeMap", nullptr);
            }
        }
        rtex.reset();
    }
}

void CarCubeMap::onDisable() {
    pRelease();
}

void CarCubeMap::onDestroy() {
    pRelease();
}
