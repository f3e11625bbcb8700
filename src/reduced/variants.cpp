// The reduced builds' filters that differ from the full build's only in a
// parameter of the shared renderer or init.
#include "fold/accord.h"
#include "fold/flip_page.h"
#include "pattern/paint.h"
#include "pattern/scratch.h"
#include "reduced/reduced.h"
#include "warp/ripple.h"

namespace morvane {

// Accord: the pleats are only shaded, and the lower of two bands of rows is
// pleated upward from the last row, so that the two bands are mirror images
// of each other about the frame's middle row. (The bands of the planes after
// the first are scaled by the format's subsampling unless it is RGB, which
// the shared renderer does in every build: RGB is never subsampled.)
const AccordVariant kAccordOfReducedBuilds{.creases = false, .mirroredLowerPleats = true};

// FlipPage of the 13-filter build: the wedges and the spine are mid-grey in
// the second and third planes of integer samples in every colour family, so
// also in RGB.
const FlipPageVariant kFlipPageOfThirteenFilterBuild{.grey = FlipPageGrey::EveryColourPlane};

// Paint of the 13-filter build: the rings of style 3 take the ring width R =
// 2 W0 / N as a float, and each radius adds trunc(2 R) rather than twice the
// truncated width, so 307 instead of 306 for 1920 samples and 25 frames.
const PaintVariant kPaintOfThirteenFilterBuild{.ringAddend = RingAddend::TwiceUnroundedWidth};

// Scratch of the 13-filter build: scratches on 8-bit clips only; on 16-bit
// and float clips every transition frame is clip A's.
const ScratchVariant kScratchOfThirteenFilterBuild{.onlyEightBit = true};

// Ripple of the 13-filter build: on RGB clips the origin's row is mirrored,
// so origin 1 (north) lies in the middle of the bottom row.
const RippleVariant kRippleOfThirteenFilterBuild{.rgbOriginRowMirrored = true};

}  // namespace morvane
