// The game's scenes, built in code: "Boot" holds the start-up object.
#pragma once

namespace engine {
class Runtime;
}

void RegisterGameScenes(engine::Runtime& runtime);
