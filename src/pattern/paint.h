// The point in which a build's Paint may differ: the size of the rings of
// style 3. The 13-filter build adds the truncated double of the unrounded
// ring width to each radius (reduced/variants.cpp).
#pragma once

namespace morvane {

// A ring's radius is O[i] * H0 / (4 N) plus an addend, for a plane-0 width W0
// and N overlap frames.
enum class RingAddend {
    TwiceRingWidth,       // 2 * ringW, ringW = trunc(2 W0 / N): 306 for 1920 samples and 25 frames
    TwiceUnroundedWidth,  // trunc(2 R), R = 2 W0 / N held as a float and ringW = trunc(R): 307 there
};

struct PaintVariant {
    RingAddend ringAddend = RingAddend::TwiceRingWidth;
};

}  // namespace morvane
