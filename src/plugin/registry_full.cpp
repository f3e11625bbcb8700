// The full build: every transition, in the order the host lists them.
#include "plugin/filters.h"
#include "plugin/registry.h"

namespace morvane {

namespace {

// Fixes which filters this build registers and in what order. The rows hold references, so names
// and argument strings stay in the filters' files; with no variant given, create() returns each
// filter's own function.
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

}  // namespace

FilterTable registeredFilters() {
    // The count follows the array, so adding a row needs no other change here.
    return {kFullBuild, static_cast<int>(sizeof kFullBuild / sizeof kFullBuild[0])};
}

}  // namespace morvane
