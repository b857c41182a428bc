// The visual content: textures, materials, templates and the track.
#pragma once

namespace gen {

class Output;

// Vehicle skins, damage stages, the wreck, traffic atlas and damage, coin
// frames, pick-up icons, particle sprites, road and building textures.
void generateTextures(Output& out);
// Named render materials (.mat) and physics materials (.physmat.json).
void generateMaterials(Output& out);
// The seven player vehicles and their paint-job overlays.
void generateVehicles(Output& out);
// The traffic types.
void generateTraffic(Output& out);
// Destructible props, the charge, physics objects, debris pieces.
void generateProps(Output& out);
// Pick-ups, coins and the blob shadow.
void generatePickUps(Output& out);
// Particle effects, the shockwave, the scorch decal and the nuke.
void generateEffects(Output& out);
// The eight buildings, whole and cut into pieces.
void generateBuildings(Output& out);
// Track 1 with its markers and camera flights.
void generateTrack(Output& out);
// Track 2, the harbour at dusk, and Track 3, the desert interstate at noon.
void generateTrack2(Output& out);
void generateTrack3(Output& out);
// Track 4, the mountain pass at night.
void generateTrack4(Output& out);
// Track 5, downtown in the rain under the elevated rail line.
void generateTrack5(Output& out);
// Track 6, the coastal boulevard at sunset with its pier.
void generateTrack6(Output& out);

} // namespace gen
