// The point in which a build's Ripple may differ: where its origin lies on
// RGB clips. The 13-filter build mirrors the origin's row there
// (reduced/variants.cpp).
#pragma once

namespace morvane {

struct RippleVariant {
    // RGB clips: the origin's row becomes H - 1 - originY after the origin
    // table, so north lies on the bottom row and south on the top one;
    // originX, the reach and the wave table stay as they are.
    bool rgbOriginRowMirrored = false;
};

}  // namespace morvane
