// The shipped data texts parsed into trees, as the game's start-up reads them.
#pragma once

#include "game/core/DicEntry.h"
#include "game/core/TextLoader.h"
#include "support/TestFiles.h"

namespace testsupport {

inline EntryDict ShippedSharedTree() {
    EntryDict shared;
    TextLoader::LoadText(ShippedShared(), shared);
    return shared;
}

inline EntryDict ShippedGlobalsTree() {
    EntryDict globals;
    TextLoader::LoadText(ShippedGlobals(), globals);
    return globals;
}

} // namespace testsupport
