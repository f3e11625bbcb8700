// The 13-filter build.
#include "reduced/reduced.h"
#include "transition/filters.h"
#include "transition/registry.h"

#include <iterator>

namespace morvane {

namespace {

// Accord, Bubbles, Central, Crumple, Disco, Door, FlipPage, Funnel, Paint,
// Roll (four-way), Push, Ripple and Scratch.
constexpr BuildRow kThirteenFilterBuild[] = {
    {accordRegistration, &kAccordOfReducedBuilds},
    {bubblesRegistration},
    {centralRegistration},
    {crumpleRegistration},
    {discoRegistration},
    {doorRegistration},
    {flipPageRegistration, &kFlipPageOfThirteenFilterBuild},
    {funnelRegistration},
    {paintRegistration, &kPaintOfThirteenFilterBuild},
    {fourWayRollRegistration},
    {pushRegistration},
    {rippleRegistration, &kRippleOfThirteenFilterBuild},
    {scratchRegistration, &kScratchOfThirteenFilterBuild},
};

}  // namespace

BuildTable registeredFilters() {
    return {kIdentifier, kNamespace, kDisplayName, kThirteenFilterBuild, int(std::size(kThirteenFilterBuild))};
}

}  // namespace morvane
