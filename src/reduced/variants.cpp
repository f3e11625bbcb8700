// The reduced builds' filters that differ from the full build's only in a
// parameter of the shared renderer.
#include "fold/accord.h"
#include "fold/flip_page.h"
#include "reduced/reduced.h"

namespace morvane {

namespace {

// Accord: the pleats are only shaded, and the lower of two bands of rows is
// pleated upward from the last row, so that the two bands are mirror images
// of each other about the frame's middle row. (The bands of the planes after
// the first are scaled by the format's subsampling unless it is RGB, which
// the shared renderer does in every build: RGB is never subsampled.)
constexpr AccordVariant kAccordOfReducedBuilds{.creases = false, .mirroredLowerPleats = true};

// FlipPage of the 13-filter build: the wedges and the spine are mid-grey in
// the second and third planes of integer samples in every colour family, so
// also in RGB.
constexpr FlipPageVariant kFlipPageOfThirteenFilterBuild{.grey = FlipPageGrey::EveryColourPlane};

}  // namespace

void VS_CC accordOfReducedBuildsCreate(const VSMap *in, VSMap *out, void *, VSCore *core, const VSAPI *vsapi) noexcept {
    accordCreateWith(kAccordOfReducedBuilds, in, out, core, vsapi);
}

void VS_CC flipPageOfThirteenFilterBuildCreate(const VSMap *in, VSMap *out, void *, VSCore *core,
                                               const VSAPI *vsapi) noexcept {
    flipPageCreateWith(kFlipPageOfThirteenFilterBuild, in, out, core, vsapi);
}

}  // namespace morvane
