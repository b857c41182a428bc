// The interface's pictures: one sprite sheet (UI/Sprites.png) with its index
// (UI/Sprites.json): icons of pick-ups, gadgets, upgrades, vehicles and paint
// jobs, buildings, score extras, stars, medals, cups, player pictures, the
// logo, the flare, the on-screen controls and the button and panel frames.
#pragma once

namespace gen {

class Output;

void generateUiSprites(Output& out);

} // namespace gen
