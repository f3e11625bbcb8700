// Push: clip A moves out of the picture in one of four directions and clip B
// follows it in, attached to A's trailing edge, like two frames on a film
// strip. Each plane is two block copies that together write every sample.
#include "slide/blocks.h"
#include "transition/filters.h"
#include "transition/samples.h"
#include "transition/transition.h"

namespace morvane {

namespace {

enum PushDirection { Up = 1, Right, Down, Left };

// The plane's displacement: the plane-0 one carried over by the chroma shift.
int displacementOf(const BytePlane &geo, bool vertical, int V, int U) {
    return vertical ? V >> geo.shiftH : U >> geo.shiftW;
}

struct Push {
    static constexpr const char *name = "Push";
    struct Options {
        int dir;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &, Options &o) {
        o.dir = in.integer("dir", Up);
        if (o.dir < Up || o.dir > Left)
            return "Push: valid values for dir are 1 for up, 2 for right, 3 for down and 4 for left ";
        return nullptr;
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const Format *format = &call.d.viA.format;
        const int n = call.d.overlapFrames;
        const bool vertical = isVertical(o.dir);
        const int V = travelled(call.k, n, call.frameA->height(0));
        const int U = travelled(call.k, n, call.frameA->width(0));

        // Any plane may decide: under 2 samples moved keeps clip A, under 2
        // samples of clip A left gives clip B. The first such plane wins.
        for (int p = 0; p < format->numPlanes; p++) {
            const BytePlane geo = bytePlane(call.frameA, format, p);
            const int d = displacementOf(geo, vertical, V, U);
            const int extent = vertical ? geo.height : geo.width;
            if (d < 2)
                return call.frameA;
            if (extent - d < 2)
                return call.frameB;
        }

        NewFrame out = newOutputFrame(call, call.frameA);
        // Up and left move clip A towards index 0; right and down away from it.
        const bool towardsZero = o.dir == Up || o.dir == Left;
        for (int p = 0; p < format->numPlanes; p++) {
            const BytePlane geo = bytePlane(call.frameA, format, p);
            const int d = displacementOf(geo, vertical, V, U);
            const int extent = vertical ? geo.height : geo.width;
            const int bps = geo.bytesPerSample;
            if (towardsZero)
                copyBlockPair(out, p, bps, *call.frameA, strip(geo, vertical, d, 0, extent - d), *call.frameB,
                              strip(geo, vertical, 0, extent - d, d));
            else
                copyBlockPair(out, p, bps, *call.frameA, strip(geo, vertical, 0, d, extent - d), *call.frameB,
                              strip(geo, vertical, extent - d, 0, d));
        }
        return out;
    }
};

}  // namespace

const FilterRegistration pushRegistration{"Push", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;",
                                          &filterOps<Push>};

}  // namespace morvane
