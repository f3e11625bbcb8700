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

#include "plugin/registry.h"

#include <VapourSynth.h>

namespace morvane {

void VS_CC accordOfReducedBuildsCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core,
                                       const VSAPI *vsapi) noexcept;
void VS_CC flipPageOfThirteenFilterBuildCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core,
                                               const VSAPI *vsapi) noexcept;
void VS_CC paintOfThirteenFilterBuildCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core,
                                            const VSAPI *vsapi) noexcept;
void VS_CC scratchOfThirteenFilterBuildCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core,
                                              const VSAPI *vsapi) noexcept;
void VS_CC rippleOfThirteenFilterBuildCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core,
                                             const VSAPI *vsapi) noexcept;
void VS_CC lensBubblesCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) noexcept;

extern const FilterRegistration fourWayRollRegistration;

}  // namespace morvane
