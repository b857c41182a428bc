// The game's sounds and music, synthesised. Every clip the game plays by name
// is written under Audio/ as 44.1 kHz 16-bit WAV.
#pragma once

namespace gen {

class Output;

// Effects, engine loops, horns, interface sounds (mono).
void generateSounds(Output& out);
// Title, in-game and results music loops (stereo).
void generateMusic(Output& out);

} // namespace gen
