// The points in which a build's Accord may draw its pleats differently: the
// full build creases every shaded pleat, the reduced builds only shade them
// (reduced/variants.cpp).
#pragma once

namespace morvane {

// How a build's Accord draws the pleats of its bands.
struct AccordVariant {
    // A dark crease on the first line of every shaded pleat.
    bool creases = true;
    // Two bands of rows: the lower band's pleats are counted upward from the
    // plane's last row, the mirror image of the upper band's, rather than
    // downward from the row above its squeezed picture.
    bool mirroredLowerPleats = false;
};

}  // namespace morvane
