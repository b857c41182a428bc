// Skid marks and trails are ribbons of sections: each new section takes its
// left and right edge from the step since the previous one, and the first
// section of a ribbon copies the edges of the second.
#pragma once

#include "engine/core/Math.h"

template <class Section> void LinkRibbonSection(Section& aCur, Section& aPrev, float aWidth) {
    const engine::Vec3 side = engine::normalize(engine::cross(aCur.pos - aPrev.pos, aCur.normal));
    const engine::Vec3 half = side * aWidth * 0.5f;
    aCur.posl = aCur.pos + half;
    aCur.posr = aCur.pos - half;
    aCur.tangent = engine::Vec4(side, 1.0f);
    if (aPrev.lastIndex == -1) {
        aPrev.tangent = aCur.tangent;
        aPrev.posl = aCur.pos + half;
        aPrev.posr = aCur.pos - half;
    }
}
