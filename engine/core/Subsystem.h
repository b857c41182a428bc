// A module that takes part in the frame loop (physics, rendering, audio,
// input). The runtime calls these hooks at their places in the frame order.
#pragma once

namespace engine {

class Runtime;

class Subsystem {
public:
    virtual ~Subsystem() = default;
    // Frame step 1: poll input.
    virtual void beginFrame() {}
    // Before the physics steps of this frame (how many follow): put physics poses
    // back into transforms.
    virtual void beforePhysicsSteps(int steps) { (void)steps; }
    // One physics step, after the physics-step callbacks: world step, write-back, contacts.
    virtual void physicsStep(float dt) { (void)dt; }
    // After the physics steps; alpha = leftover of the accumulator / step, for interpolation.
    virtual void afterPhysicsSteps(float alpha) { (void)alpha; }
    // Frame step 6: UI input dispatch.
    virtual void dispatchUi() {}
    // Frame step 8: animation clips and tweens.
    virtual void animate(float dt) { (void)dt; }
    // Frame step 10: draw (skipped headless), then the immediate-mode pass.
    virtual void render() {}
    // After every module's render() and the immediate-mode pass: drawn over the picture.
    virtual void overlay() {}
    // After render: audio update.
    virtual void endFrame() {}
    // A scene was unloaded and the next is about to be built.
    virtual void sceneChanging() {}
    // Order among subsystems for each hook: lower first.
    virtual int order() const { return 0; }
};

} // namespace engine
