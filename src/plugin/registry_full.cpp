// The full build: every transition, in the order the host lists them.
#include "plugin/filters.h"
#include "plugin/registry.h"

namespace morvane {

namespace {

constexpr FilterRegistration kFullBuild[] = {
    {"Wipe", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;", wipeCreate},
};

}  // namespace

FilterTable registeredFilters() {
    return {kFullBuild, static_cast<int>(sizeof kFullBuild / sizeof kFullBuild[0])};
}

}  // namespace morvane
