// The owner of the global time scale during a run: the timed slow motion of a
// crash or a nuke, the air-time slow motion that lasts while the player's
// vehicle flies, and the timed slow motion of a falling building. Timed slow
// motion runs on real time and eases back to normal speed over its last half
// second. A plain object of the run manager, updated once a frame of the race.
#pragma once

namespace engine {
class Runtime;
}

class SlowMotionController {
public:
    explicit SlowMotionController(engine::Runtime& aRuntime);

    void StartSlowMotion(float aSlowMotionTime, float aDuration);
    void StartAirSlowMotion();
    void StopAirSlowMotion();
    void StartBuildingSlowMotion(float aTimeScale, float aDuration);
    void Update();
    bool IsActive() const { return pActive; }

    // Read-only views for the run report and tests.
    bool airSlowMotion() const { return pAirSlowMotion; }
    bool buildingSlowMotion() const { return pBuildingSlowMotion; }
    float remaining() const { return pDuration; }

    // 1 + (s - 1) * min(1, 2d): from s at half a second left to 1 at none.
    static float EaseOut(float aRemaining, float aSlowMotionTime);

private:
    void pSetTimeScale(float aScale);
    // This frame's step in real seconds (the scaled step undone).
    float pRealStep() const;

    engine::Runtime& pRuntime;
    bool pActive = false;
    float pSlowMotionTime = 1; // time scale of the crash or nuke slow motion
    float pDuration = -1;      // real seconds left
    bool pAirSlowMotion = false;
    bool pBuildingSlowMotion = false;
    float pBuildingSlowMotionTime = 1;
    float pBuildingDuration = -1; // real seconds left
};
