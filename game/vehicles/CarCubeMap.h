// CarCubeMap: renders the car's surroundings into a cube texture for the
// body's reflections ("_CubeMap" of the body material), one face per frame so
// a full refresh spreads over six frames. Its camera ignores the car's own
// layers. Disabled (camera and texture dropped) when the car wrecks.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

#include <memory>

namespace engine {
class Camera;
class Object;
class Texture;
} // namespace engine

class CarCubeMap : public engine::Behaviour {
    ENGINE_COMPONENT(CarCubeMap)
public:
    CarCubeMap() = default;
    CarCubeMap(const CarCubeMap& other);

    int cubemapSize = 256; // pixels per face edge
    bool oneFacePerFrame = true;
    engine::Handle<engine::Camera> cam;
    std::shared_ptr<engine::Texture> rtex;

    // Faces rendered so far (bit i = face i), for the picture and for tests.
    int lastFaceMask() const { return pLastFaceMask; }

    void start() override;
    void lateUpdate() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void pUpdateCubemap(int aFaceMask);
    void pRelease();
    int pLastFaceMask = 0;
};
