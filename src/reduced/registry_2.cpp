// The 2-filter build.
#include "plugin/filters.h"
#include "plugin/registry.h"

namespace morvane {

namespace {

// Accord and Bubbles, of which these exist so far.
constexpr FilterRegistration kTwoFilterBuild[] = {
    {"Accord", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;twin:int:opt;open:int:opt;", accordCreate},
    {"Bubbles", "clip:clip;clipb:clip;overlap:float:opt;static:int:opt;", bubblesCreate},
};

}  // namespace

FilterTable registeredFilters() {
    return {kTwoFilterBuild, static_cast<int>(sizeof kTwoFilterBuild / sizeof kTwoFilterBuild[0])};
}

}  // namespace morvane
