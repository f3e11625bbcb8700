// A build's registration table: the filters it offers, in registration order.
#pragma once

#include <VapourSynth.h>

namespace morvane {

struct FilterRegistration {
    const char *name;
    const char *args;
    VSPublicFunction create;
};

struct FilterTable {
    const FilterRegistration *rows;
    int count;
};

// Defined once per build profile: the full build and the two reduced ones.
FilterTable registeredFilters();

}  // namespace morvane
