// One camera shake: how long it runs, how long its final fade lasts and how
// far it may turn the camera. Shakes count down in real time, so they keep
// their length in slow motion. A plain record handed to
// CameraScript::AddCameraShake; not the code that plays it.
#pragma once

class CameraShake {
public:
    CameraShake() = default;
    // fallOffInv becomes 1 / aFallOff.
    CameraShake(float aDuration, float anIntensity, float aFallOff);

    float duration = 0.0f;   // seconds of real time left
    float fallOff = 0.0f;    // length of the final fade, seconds
    float intensity = 0.0f;  // largest turn per axis, degrees
    float fallOffInv = 0.0f; // 1 / fallOff, per second
};
