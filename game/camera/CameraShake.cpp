/*
 * Derives the fade's reciprocal once, so aFallOff must be nonzero.
 */
#include "game/camera/CameraShake.h"

CameraShake::CameraShake(float aDuration, float anIntensity, float aFallOff)
    : duration(aDuration), fallOff(aFallOff), intensity(anIntensity), fallOffInv(1.0f / aFallOff) {}
