// Registers this folder's behaviours with the engine's factory.
#pragma once

void RegisterRaceBehaviours();
