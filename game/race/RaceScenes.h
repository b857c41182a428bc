// The race's scene, built in code: "Track" holds the track flow, the
// interface object, the localisation table, the driving input, the skid-mark
// mesh, the camera and the sun.
#pragma once

namespace engine {
class Runtime;
}

void RegisterRaceScenes(engine::Runtime& runtime);
