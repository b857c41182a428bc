// A scene for looking at content before the game logic runs: one template
// placed in the world (a track with the templates its markers name), lit like
// the game, with the camera at one of its dummies. Artists use it too.
#pragma once

#include <string>

namespace engine {
class Runtime;
}

// Registers the scene "Preview"; returns false (and logs) when the template is unknown.
bool RegisterPreviewScene(engine::Runtime& runtime, const std::string& templateName,
                          const std::string& viewDummy);
