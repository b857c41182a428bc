// The root of one interface tree: its layout is made for a reference
// resolution and scaled to the screen so that the whole reference box always
// fits (a wide screen gets more room at the sides); a screen held the other
// way round fits the turned reference instead, so a phone in portrait shows
// the interface near its landscape size. Canvases draw in their sort order, higher on top.
#pragma once

#include "engine/core/Component.h"

namespace engine {

class UiCanvas : public Component {
    ENGINE_COMPONENT(UiCanvas)
public:
    Vec2 referenceSize{1280, 720};
    // What a screen held the other way round must fit, in reference px (0: the
    // reference turned, 720 x 1280 for 1280 x 720): a layout whose rows need
    // more width across a phone in portrait says so here.
    Vec2 turnedReference{0};
    int sortOrder = 0;
    bool isUnique() const override { return true; }
    void onLiveChanged(bool live) override;

    float scale = 1; // screen px per reference px in the last layout
};

} // namespace engine
