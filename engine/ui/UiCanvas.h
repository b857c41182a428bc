// The root of one interface tree: its layout is made for a reference
// resolution and scaled to the screen so that the whole reference box always
// fits (a phone in portrait gets more room above and below, a wide screen at
// the sides). Canvases draw in their sort order, higher on top.
#pragma once

#include "engine/core/Component.h"

namespace engine {

class UiCanvas : public Component {
    ENGINE_COMPONENT(UiCanvas)
public:
    Vec2 referenceSize{1280, 720};
    int sortOrder = 0;
    bool isUnique() const override { return true; }
    void onLiveChanged(bool live) override;

    float scale = 1; // screen px per reference px in the last layout
};

} // namespace engine
