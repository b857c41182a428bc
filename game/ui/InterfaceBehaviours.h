// Registers the interface's behaviours and their operations by name (fade
// presets and scene data call them so).
#pragma once

void RegisterInterfaceBehaviours();
