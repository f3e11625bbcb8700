// The strips and directions of the sliding transitions; the block copies
// they are drawn with are in primitives/blocks.h.
#pragma once

#include "primitives/blocks.h"
#include "transition/samples.h"

namespace morvane {

// Rows (vertical) or columns [srcFirst, srcFirst + length) across the whole
// plane, placed from dstFirst on.
inline Block strip(const BytePlane &geo, bool vertical, int srcFirst, int dstFirst, int length) {
    if (vertical)
        return {0, srcFirst, 0, dstFirst, geo.width, length};
    return {srcFirst, 0, dstFirst, 0, length, geo.height};
}

// Four-way directions are 1 up, 2 right, 3 down, 4 left.
inline bool isVertical(int dir) {
    return dir == 1 || dir == 3;
}

}  // namespace morvane
