// The props, buildings and small world behaviours made known to scenes and
// templates by name, and the effect helpers they share.
#pragma once

#include "engine/core/Math.h"

#include <string>

namespace engine {
class Object;
class Runtime;
} // namespace engine

// Registers DestructibleScript, BuildingDestructionScript, DebrisScript and
// the small world behaviours with the component registry.
void RegisterPropBehaviours();

namespace worldprops {

// A copy of the template aName at aPosition and aRotation. Raises GameError
// ("Resource not found: ...") when there is no such template.
engine::Object* CopyTemplate(engine::Runtime& aRuntime, const std::string& aName,
                             engine::Vec3 aPosition, const engine::Quat& aRotation);
// A copy of an effect template with its particles playing, removed after the
// effect's own duration (or after aLifeTime seconds of game time when that is
// not negative).
engine::Object* PlayEffect(engine::Runtime& aRuntime, const std::string& aName,
                           engine::Vec3 aPosition, const engine::Quat& aRotation,
                           float aLifeTime = -1.0f);

} // namespace worldprops
