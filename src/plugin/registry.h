// A build's registration table: the filters it offers, in registration order.
//
// How a filter registers. Its registration row (name, argument string, create
// function) is written once, in the filter's own file, beside its create
// function, and declared in plugin/filters.h:
//
//   // src/slide/wipe.cpp
//   const FilterRegistration wipeRegistration{"Wipe", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;",
//                                             wipeCreate};
//   // src/plugin/filters.h
//   extern const FilterRegistration wipeRegistration;
//
// Each build's table (plugin/registry_full.cpp, reduced/registry_13.cpp,
// reduced/registry_2.cpp) lists references to those rows in its own order:
//
//   constexpr BuildRow kFullBuild[] = {{accordRegistration}, ..., {wipeRegistration}};
//
// Where a reduced build's filter behaves differently under the same name and
// arguments, its row names the variant's create function too, defined in
// src/reduced (reduced/reduced.h):
//
//   {accordRegistration, accordOfReducedBuildsCreate}
//
// A filter with other arguments in a reduced build is a filter of its own,
// with a registration row of its own in src/reduced (the 13-filter build's
// fourWayRollRegistration). So no argument string is written twice.

#pragma once

#include <VapourSynth.h>

namespace morvane {

struct FilterRegistration {
    const char *name;
    const char *args;
    VSPublicFunction create;
};

// One row of a build's table: a filter's registration, and, where this
// build's filter differs under the same name and arguments, the create
// function of that variant.
struct BuildRow {
    const FilterRegistration &filter;
    VSPublicFunction variant = nullptr;

    VSPublicFunction create() const { return variant ? variant : filter.create; }
};

struct FilterTable {
    const BuildRow *rows;
    int count;
};

// Defined once per build profile: the full build and the two reduced ones.
FilterTable registeredFilters();

}  // namespace morvane
