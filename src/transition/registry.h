// A build's registration table: the filters it offers, in registration order.
//
// How a filter registers. Its registration row (name, argument string, the
// filter as FilterOps) is written once, in the filter's own file, and
// declared in transition/filters.h:
//
//   // src/slide/wipe.cpp
//   const FilterRegistration wipeRegistration{"Wipe", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;",
//                                             &filterOps<Wipe>};
//
// The argument string is written in API 3's words; the API 4 adapter names
// the clips `vnode` instead. Each build's table (plugin/registry_full.cpp,
// reduced/registry_13.cpp, reduced/registry_2.cpp) lists references to those
// rows in its own order. Where a reduced build's filter behaves differently
// under the same name and arguments, its row carries that build's variant of
// the filter's parameters, which the host adapters pass on as the
// function's user data:
//
//   {accordRegistration, &kAccordOfReducedBuilds}
//
// A build whose filter draws something else under the same name and
// arguments names the filter that draws it (the 2-filter build's Bubbles):
//
//   {bubblesRegistration, nullptr, &lensBubblesOps}
//
// A filter with other arguments in a reduced build is a filter of its own,
// with a registration row of its own in src/reduced (the 13-filter build's
// fourWayRollRegistration). So no argument string is written twice.
#pragma once

#include "transition/transition.h"

namespace morvane {

struct FilterRegistration {
    const char *name;
    const char *args;
    const FilterOps *ops;
};

// One row of a build's table: a filter's registration and, where this
// build's filter differs under the same name and arguments, its variant (the
// filter's Variant record) or, where it is drawn by a filter of its own, that
// filter.
struct BuildRow {
    const FilterRegistration &filter;
    const void *variant = nullptr;
    const FilterOps *drawnBy = nullptr;

    const FilterOps &ops() const { return drawnBy ? *drawnBy : *filter.ops; }
};

// What a plug-in tells the host about itself, and its functions.
struct BuildTable {
    const char *identifier;
    const char *ns;
    const char *displayName;
    const BuildRow *rows;
    int count;
};

inline constexpr const char *kIdentifier = "com.trans.morvane";
inline constexpr const char *kNamespace = "trans";
inline constexpr const char *kDisplayName = "VapourSynth transition plugin";

// Defined once per build profile: the full build and the two reduced ones.
BuildTable registeredFilters();

}  // namespace morvane
