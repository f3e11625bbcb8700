// The 13-filter build.
#include "plugin/filters.h"
#include "plugin/registry.h"
#include "reduced/reduced.h"

namespace morvane {

namespace {

// Accord, Bubbles, Central, Crumple, Disco, Door, FlipPage, Funnel, Paint,
// Roll (four-way), Push, Ripple and Scratch.
constexpr BuildRow kThirteenFilterBuild[] = {
    {accordRegistration, accordOfReducedBuildsCreate},
    {bubblesRegistration},
    {centralRegistration},
    {crumpleRegistration},
    {discoRegistration},
    {doorRegistration},
    {flipPageRegistration, flipPageOfThirteenFilterBuildCreate},
    {funnelRegistration},
    {paintRegistration, paintOfThirteenFilterBuildCreate},
    {fourWayRollRegistration},
    {pushRegistration},
    {rippleRegistration, rippleOfThirteenFilterBuildCreate},
    {scratchRegistration, scratchOfThirteenFilterBuildCreate},
};

}  // namespace

FilterTable registeredFilters() {
    return {kThirteenFilterBuild, static_cast<int>(sizeof kThirteenFilterBuild / sizeof kThirteenFilterBuild[0])};
}

}  // namespace morvane
