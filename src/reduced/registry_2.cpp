// The 2-filter build.
#include "plugin/filters.h"
#include "plugin/registry.h"
#include "reduced/reduced.h"

namespace morvane {

namespace {

constexpr BuildRow kTwoFilterBuild[] = {
    {accordRegistration, accordOfReducedBuildsCreate},
    {bubblesRegistration, lensBubblesCreate},
};

}  // namespace

// registry_13.cpp defines this same function, so a binary can link only one of the two.
FilterTable registeredFilters() {
    // The count is taken from the array, so it follows added rows.
    return {kTwoFilterBuild, static_cast<int>(sizeof kTwoFilterBuild / sizeof kTwoFilterBuild[0])};
}

}  // namespace morvane
