// The full build: every transition, in the order the host lists them.
#include "plugin/filters.h"
#include "plugin/registry.h"

namespace morvane {

namespace {

constexpr FilterRegistration kFullBuild[] = {
    {"Accord", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;twin:int:opt;open:int:opt;", accordCreate},
    {"Bubbles", "clip:clip;clipb:clip;overlap:float:opt;static:int:opt;", bubblesCreate},
    {"Central", "clip:clip;clipb:clip;overlap:float:opt;nturns:int:opt;emerge:int:opt;resize:int:opt;", centralCreate},
    {"Crumple", "clip:clip;clipb:clip;overlap:float:opt;crumple:int:opt;emerge:int:opt;", crumpleCreate},
    {"Disco", "clip:clip;clipb:clip;overlap:float:opt;emerge:int:opt;rad:int:opt;nturns:int:opt;", discoCreate},
    {"Door", "clip:clip;clipb:clip;overlap:float:opt;open:int:opt;vert:int:opt;", doorCreate},
    {"FlipPage", "clip:clip;clipb:clip;overlap:float:opt;left:int:opt;", flipPageCreate},
    {"Funnel", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;", funnelCreate},
    {"Paint", "clip:clip;clipb:clip;overlap:float:opt;style:int:opt;", paintCreate},
    {"Roll", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;rollin:int:opt;", rollCreate},
    {"Push", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;", pushCreate},
    {"Ripple", "clip:clip;clipb:clip;overlap:float:opt;origin:int:opt;amp:int:opt;wlength:int:opt;merge:int:opt;",
     rippleCreate},
    {"Scratch", "clip:clip;clipb:clip;overlap:float:opt;style:int:opt;", scratchCreate},
    {"Shuffle", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;", shuffleCreate},
    {"Slide", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;slidein:int:opt;", slideCreate},
    {"Sprite", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;", spriteCreate},
    {"Swing", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;open:int:opt;ndoors:int:opt;corner:int:opt;",
     swingCreate},
    {"Swirl", "clip:clip;clipb:clip;overlap:float:opt;qr:int:opt;dir:int:opt;", swirlCreate},
    {"VenitianBlinds", "clip:clip;clipb:clip;overlap:float:opt;style:int:opt;slatwidth:int:opt;open:int:opt;",
     venitianBlindsCreate},
    {"Weave", "clip:clip;clipb:clip;overlap:float:opt;style:int:opt;slatwidth:int:opt;", weaveCreate},
    {"Wipe", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;", wipeCreate},
};

}  // namespace

FilterTable registeredFilters() {
    return {kFullBuild, static_cast<int>(sizeof kFullBuild / sizeof kFullBuild[0])};
}

}  // namespace morvane
