// The interface objects of the scenes: the track's "Interface" (in-race
// display, start, pause, options, how-to-play, medals and results panels,
// wired to the interface controller, the options and the on-screen driving
// controls) and the whole "Menu" scene. Panels come from the layout files.
#pragma once

namespace engine {
class Runtime;
class Object;
} // namespace engine
class InputMnager;

// Builds "Interface" with its panels; returns it.
engine::Object* BuildTrackInterface(engine::Runtime& aRuntime, InputMnager* anInput);
// The menu scene's builder.
void BuildMenuScene(engine::Runtime& aRuntime);
