// The 13-filter build.
#include "plugin/filters.h"
#include "plugin/registry.h"

namespace morvane {

namespace {

// Accord, Bubbles, Central, Crumple, Disco, Door, FlipPage, Funnel, Paint,
// Roll (four-way), Push, Ripple and Scratch, of which these exist so far.
constexpr FilterRegistration kThirteenFilterBuild[] = {
    {"Accord", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;twin:int:opt;open:int:opt;", accordCreate},
    {"Bubbles", "clip:clip;clipb:clip;overlap:float:opt;static:int:opt;", bubblesCreate},
    {"Central", "clip:clip;clipb:clip;overlap:float:opt;nturns:int:opt;emerge:int:opt;resize:int:opt;", centralCreate},
    {"Crumple", "clip:clip;clipb:clip;overlap:float:opt;crumple:int:opt;emerge:int:opt;", crumpleCreate},
    {"Disco", "clip:clip;clipb:clip;overlap:float:opt;emerge:int:opt;rad:int:opt;nturns:int:opt;", discoCreate},
    {"Door", "clip:clip;clipb:clip;overlap:float:opt;open:int:opt;vert:int:opt;", doorCreate},
    {"FlipPage", "clip:clip;clipb:clip;overlap:float:opt;left:int:opt;", flipPageCreate},
    {"Funnel", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;", funnelCreate},
    {"Paint", "clip:clip;clipb:clip;overlap:float:opt;style:int:opt;", paintCreate},
    {"Push", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;", pushCreate},
    {"Ripple", "clip:clip;clipb:clip;overlap:float:opt;origin:int:opt;amp:int:opt;wlength:int:opt;merge:int:opt;",
     rippleCreate},
    {"Scratch", "clip:clip;clipb:clip;overlap:float:opt;style:int:opt;", scratchCreate},
};

}  // namespace

FilterTable registeredFilters() {
    return {kThirteenFilterBuild, static_cast<int>(sizeof kThirteenFilterBuild / sizeof kThirteenFilterBuild[0])};
}

}  // namespace morvane
