// Where an interface element sits: anchors on its parent's box (0..1, origin
// at the top left), a pivot, an offset and a size in reference pixels, and
// the scale and alpha that tweens drive. The interface system lays the tree
// out every frame into screen pixels (rect). Every interface object has one.
#pragma once

#include "engine/core/Component.h"
#include "engine/render/ImmediateGui.h"

#include <optional>

namespace engine {

class UiRect : public Component {
    ENGINE_COMPONENT(UiRect)
public:
    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    Vec2 pivot{0.5f};
    Vec2 position{0};      // reference px from the anchor point to the pivot
    Vec2 size{100};        // reference px, added to the span between the anchors
    Vec2 scale{1};         // about the pivot, children included
    float alpha = 1;       // multiplies the children's
    bool safeArea = false; // the parent's box shrinks by the screen's safe margins first

    // Where the element sits on a screen taller than wide (a phone in portrait),
    // when its layout says so: the layout swaps it in and out as the screen turns.
    struct Placement {
        Vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, position{0}, size{100};
        float fontSize = 0; // the label's reference px there (0: as in landscape)
        // A scale there (children included); not for an element whose scale a tween drives.
        std::optional<Vec2> scale;
    };
    std::optional<Placement> portrait; // the placement not in use right now
    bool portraitInUse = false;        // the fields above hold the portrait placement

    bool isUnique() const override { return true; }

    // ---- written by the last layout
    Rect rect;            // screen pixels
    float worldAlpha = 1; // this alpha times every parent's
    float pixelScale = 1; // screen pixels per reference pixel, tween scales included
    bool laidOut = false; // drawn in the last frame
};

} // namespace engine
