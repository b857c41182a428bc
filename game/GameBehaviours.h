// Registers every game behaviour with the engine's factory, so scenes and
// templates can name them.
#pragma once

void RegisterGameBehaviours();
