// The renderer (OpenGL ES 3): draws every camera's view of the scene with
// frustum culling, opaque objects first and transparent ones back to front.
// Without a GL context (headless) it draws nothing but still keeps the
// settings, the quality level and the particles' simulation.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Subsystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Camera;
class Texture;
class Resources;
struct GuiMesh;

struct RenderSettings {
    Color ambient{0.2f, 0.2f, 0.2f, 1};
    bool fog = false;
    enum class FogMode { Linear, Exponential, ExponentialSquared };
    FogMode fogMode = FogMode::Linear;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};
    float fogStart = 0;       // m of view depth
    float fogEnd = 300;       // m
    float fogDensity = 0.01f; // the exponential modes only
};

// What a quality level changes. Low is for a low-end phone holding 60 frames
// a second: no point lights, reflections, highlights or post effects, half the
// particles, nothing drawn past 220 m (the tracks' fog has closed in by then),
// and the 3D drawn at 70 % of the screen's size (the interface stays sharp).
struct QualityLevel {
    std::string name;
    int maxPointLights = 0;
    bool reflections = false; // cube-map reflections on car bodies
    bool specular = false;
    bool mipmaps = false;
    float particleDensity = 1; // share of the particles emitted (0..1)
    float drawDistance = 0;    // m past which nothing is drawn; 0: the camera's far clip
    float renderScale = 1;     // the 3D is drawn at this share of the screen's size, then scaled up
    bool postEffects = false;  // colour grade and vignette over the 3D (with the effects switch on)
};

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int visibleRenderers = 0;
    int culledRenderers = 0;
};

class RenderSystem : public Subsystem {
public:
    RenderSystem();
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    RenderSettings& settings() { return pSettings; }
    const RenderSettings& settings() const { return pSettings; }

    // "Low", "Medium", "High".
    static const std::vector<QualityLevel>& qualityLevels();
    int qualityLevel() const { return pQuality; }
    void setQualityLevel(int level); // clamped to the list
    const QualityLevel& quality() const;
    // The effects switch (the game's post-processing option): off leaves out
    // the post effects; particles and highlights follow the quality level alone.
    // On by default.
    void setHighDetails(bool on);
    bool highDetails() const { return pHighDetails; }
    // The particle share in force: the quality level's.
    float particleDensity() const;
    // The colour grade and vignette over the 3D: the level allows them and the
    // effects switch is on.
    bool postEffects() const { return quality().postEffects && pHighDetails; }
    // The player's render scale (0.25..1, clamped): the 3D is drawn at this
    // share of the quality level's own size and scaled up to the screen; the
    // interface stays sharp. Takes effect with the next picture.
    void setRenderScale(float scale);
    float renderScale() const { return pRenderScale; }
    // The share of the screen's size the 3D is drawn at: the level's and the player's.
    float sceneScale() const;

    // Copies of one mesh in one material are drawn as one call, and particles of
    // one material as one call (on by default; off measures what it saves).
    void setBatching(bool on) { pBatching = on; }
    bool batching() const { return pBatching; }

    // Draw calls and triangles of the last rendered frame.
    const RenderStats& stats() const { return pLastStats; }

    // A GL ES 3 context is current: from now on render() draws into the default
    // framebuffer of that size (pixels).
    void attachContext(int width, int height);
    void detachContext();
    bool hasContext() const { return pGl != nullptr; }
    void setTargetSize(int width, int height);
    int targetWidth() const { return pWidth; }
    int targetHeight() const { return pHeight; }
    // Skips drawing (minimised window) while set.
    void setSuspended(bool suspended) { pSuspended = suspended; }

    // Waits until the GPU has drawn everything asked for (benchmarks).
    void finish() const;
    // Hands the frame's commands to the GPU. Called once a frame before the swap:
    // an offscreen surface's swap does nothing, and a driver that is never told
    // the frame is done keeps every frame's commands in memory.
    void endFrame() const;

    // The start-up's own progress picture over the whole screen (before the
    // first frame, while the game loads): a bar filled to fraction (0..1).
    void drawStartupBar(float fraction) const;

    // The default framebuffer's pixels, rows top to bottom (RGBA8).
    std::vector<uint8_t> readPixels() const;

    // One camera's view into a cube target's faces (see Camera::renderToCube).
    bool renderCube(Camera& camera, const std::shared_ptr<Texture>& cube, int faceMask);

    // The immediate-mode pass's triangles over the frame (after the 3D).
    void drawGui(const GuiMesh& mesh);

    // A cube target's face as the renderer left it, rows top to bottom (RGBA8);
    // empty when the target was never drawn or there is no context.
    std::vector<uint8_t> readCubeFace(const std::shared_ptr<Texture>& cube, int face) const;

    void animate(float dt) override; // particles
    void render() override;
    int order() const override { return 50; }

    // Registers texture (".png") and material (".mat") loaders.
    static void registerLoaders(Resources& resources);

    struct Gl;

private:
    RenderSettings pSettings;
    int pQuality = 2;
    RenderStats pLastStats;
    int pWidth = 1280;
    int pHeight = 720;
    bool pSuspended = false;
    bool pBatching = true;
    bool pHighDetails = true;
    float pRenderScale = 1;
    std::unique_ptr<Gl> pGl;
};

} // namespace engine
