// Accord as the shared frame sees it, with the points in which a build's
// Accord may draw its pleats differently: the full build creases every
// shaded pleat, the reduced builds only shade them (reduced/variants.cpp).
#pragma once

#include "plugin/transition.h"

#include <VapourSynth.h>

namespace morvane {

// How a build's Accord draws the pleats of its bands.
struct AccordVariant {
    // A dark crease on the first line of every shaded pleat.
    bool creases = true;
    // Two bands of rows: the lower band's pleats are counted upward from the
    // plane's last row, the mirror image of the upper band's, rather than
    // downward from the row above its squeezed picture.
    bool mirroredLowerPleats = false;
};

struct AccordOptions {
    bool dir;   // bands of columns along the left (and right) edge; else of rows
    bool twin;  // two bands, each holding half of the picture
    bool open;  // clip A folds away over clip B; else clip B unfolds over clip A
};

const char *readAccordOptions(const OptionReader &in, AccordOptions &o);
const VSFrameRef *renderAccord(const RenderCall &call, const AccordOptions &o, const AccordVariant &variant);

template <AccordVariant V>
struct AccordOf {
    static constexpr const char *name = "Accord";
    static constexpr int minOverlap = 4;
    static constexpr bool computesSamples = true;
    using Options = AccordOptions;

    static const char *readOptions(const OptionReader &in, const TransitionData &, Options &o) {
        return readAccordOptions(in, o);
    }
    static const VSFrameRef *render(const RenderCall &call, const Options &o) { return renderAccord(call, o, V); }
};

}  // namespace morvane
