// The filters of the reduced builds that behave differently from the full
// build's under the same name and arguments, and the 13-filter build's own
// four-way Roll. Every difference is here or in the files beside this one:
//
// - Accord of both reduced builds: the pleats are shaded, never creased, and
//   two bands of rows are pleated as mirror images of each other
//   (variants.cpp);
// - FlipPage of the 13-filter build: the wedges and the spine mid-grey in the
//   second and third planes of integer samples of every colour family
//   (variants.cpp);
// - Paint of the 13-filter build: the rings of style 3 sized from the
//   unrounded ring width (variants.cpp);
// - Scratch of the 13-filter build: scratches on 8-bit clips only
//   (variants.cpp);
// - Ripple of the 13-filter build: the origin's row mirrored on RGB clips
//   (variants.cpp);
// - Bubbles of the 2-filter build: lenses only, the cells never uncovered
//   (lens_bubbles.cpp);
// - Roll of the 13-filter build: four directions and the `over` switch, a
//   filter of its own with its own arguments (four_way_roll.cpp).
#pragma once

#include "fold/accord.h"
#include "fold/flip_page.h"
#include "pattern/paint.h"
#include "pattern/scratch.h"
#include "transition/registry.h"
#include "warp/ripple.h"

namespace morvane {

extern const AccordVariant kAccordOfReducedBuilds;
extern const FlipPageVariant kFlipPageOfThirteenFilterBuild;
extern const PaintVariant kPaintOfThirteenFilterBuild;
extern const ScratchVariant kScratchOfThirteenFilterBuild;
extern const RippleVariant kRippleOfThirteenFilterBuild;

// The 2-filter build's Bubbles: lenses only.
extern const FilterOps lensBubblesOps;

extern const FilterRegistration fourWayRollRegistration;

}  // namespace morvane
