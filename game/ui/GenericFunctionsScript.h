// Small helpers shared by the interface and the game: fade requests (which
// carry the interface's scene actions), child look-up by name, and the time,
// money and vector conversions. Static only; holds no state.
#pragma once

#include "engine/core/Math.h"
#include "game/core/DicEntry.h"

#include <string>

namespace engine {
class Object;
}

class GenericFunctionsScript {
public:
    GenericFunctionsScript() = delete;

    // The six "ToBlackAnd..." presets run the interface controller's action at
    // once; the "From..." presets fade the screen in from white or black; the
    // rest are accepted and do nothing.
    static void Fade(const std::string& fadePreset);
    // Depth-first: children from the last to the first, each child's own
    // descendants before the child itself. Null when nothing matches.
    static engine::Object* FindChild(engine::Object* anObject, const std::string& aName);
    // Hook for a medal being obtained; nothing to do in this game.
    static void Medal(int medalNumber);
    // "m:ss" of the whole seconds, at most "9:59".
    static std::string convertTimeToStringMSS(float aTime);
    // A star flare (the layout "Prefabs/Flare") on the object "LogoPanel" at pos,
    // growing to 90 x scale reference pixels and fading again. Null without a logo panel.
    static engine::Object* StarParticle(engine::Vec3 pos, float scale);
    // "1,234,567".
    static std::string AddCommasInMoney(long long tMoney);
    // (x, y, z) from the first three FLOAT entries; GameError when the list is shorter.
    static engine::Vec3 VectorFromList(const EntryList& aList);
};
