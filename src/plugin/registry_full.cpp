// The full build: every transition, in the order the host lists them.
#include "transition/filters.h"
#include "transition/registry.h"

#include <iterator>

namespace morvane {

namespace {

// Kept one filter a line.
// clang-format off
constexpr BuildRow kFullBuild[] = {
    {accordRegistration},
    {bubblesRegistration},
    {centralRegistration},
    {crumpleRegistration},
    {discoRegistration},
    {doorRegistration},
    {flipPageRegistration},
    {funnelRegistration},
    {paintRegistration},
    {rollRegistration},
    {pushRegistration},
    {rippleRegistration},
    {scratchRegistration},
    {shuffleRegistration},
    {slideRegistration},
    {spriteRegistration},
    {swingRegistration},
    {swirlRegistration},
    {venitianBlindsRegistration},
    {weaveRegistration},
    {wipeRegistration},
};
// clang-format on

}  // namespace

BuildTable registeredFilters() {
    return {kIdentifier, kNamespace, kDisplayName, kFullBuild, int(std::size(kFullBuild))};
}

}  // namespace morvane
