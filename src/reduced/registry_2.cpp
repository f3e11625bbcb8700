// The 2-filter build.
#include "plugin/filters.h"
#include "plugin/registry.h"

namespace morvane {

namespace {

// Accord and Bubbles, of which these exist so far.
constexpr FilterRegistration kTwoFilterBuild[] = {
    {nullptr, nullptr, nullptr},
};

}  // namespace

FilterTable registeredFilters() {
    return {kTwoFilterBuild, static_cast<int>(sizeof kTwoFilterBuild / sizeof kTwoFilterBuild[0]) - 1};
}

}  // namespace morvane
