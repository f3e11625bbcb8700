// The 2-filter build.
#include "reduced/reduced.h"
#include "transition/filters.h"
#include "transition/registry.h"

#include <iterator>

namespace morvane {

namespace {

// Bubbles keeps the shared registration but is paired with lensBubblesOps, with null in the
// variant's place.
constexpr BuildRow kTwoFilterBuild[] = {
    {accordRegistration, &kAccordOfReducedBuilds},
    {bubblesRegistration, nullptr, &lensBubblesOps},
};

}  // namespace

// registry_13.cpp defines this same function, so a binary can link only one of the two.
BuildTable registeredFilters() {
    return {kIdentifier, kNamespace, kDisplayName, kTwoFilterBuild, int(std::size(kTwoFilterBuild))};
}

}  // namespace morvane
