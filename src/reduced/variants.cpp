// The reduced builds' filters that differ from the full build's only in a
// parameter of the shared renderer.
#include "fold/accord.h"
#include "reduced/reduced.h"

namespace morvane {

namespace {

// Accord: the pleats are only shaded, and the lower of two bands of rows is
// pleated upward from the last row, so that the two bands are mirror images
// of each other about the frame's middle row. (The bands of the planes after
// the first are scaled by the format's subsampling unless it is RGB, which
// the shared renderer does in every build: RGB is never subsampled.)
constexpr AccordVariant kAccordOfReducedBuilds{.creases = false, .mirroredLowerPleats = true};

}  // namespace

void VS_CC accordOfReducedBuildsCreate(const VSMap *in, VSMap *out, void *, VSCore *core,
                                       const VSAPI *vsapi) noexcept {
    createTransition<AccordOf<kAccordOfReducedBuilds>>(in, out, core, vsapi);
}

}  // namespace morvane
