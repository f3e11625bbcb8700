// Push: clip A moves out of the picture in one of four directions and clip B
// follows it in, attached to A's trailing edge, like two frames on a film
// strip. Each plane is two block copies that together write every sample,
// plane 0's strips carried to the colour planes.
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

        // Plane 0's two strips; each colour plane copies the same strips
        // carried over by its ChromaRule, so colour never parts from the
        // picture on an odd displacement.
        const BytePlane luma = bytePlane(call.frameA, format, 0);
        const int d = vertical ? V : U;
        const int extent = vertical ? luma.height : luma.width;
        // Up and left move clip A towards index 0; right and down away from it.
        const bool towardsZero = o.dir == Up || o.dir == Left;
        const Block a = towardsZero ? strip(luma, vertical, d, 0, extent - d) : strip(luma, vertical, 0, d, extent - d);
        const Block b = towardsZero ? strip(luma, vertical, 0, extent - d, d) : strip(luma, vertical, extent - d, 0, d);
        NewFrame out = newOutputFrame(call, call.frameA);
        for (int p = 0; p < format->numPlanes; p++) {
            const ChromaRule rule = chromaRuleOf(format, p);
            copyBlockPair(out, p, luma.bytesPerSample, *call.frameA, colourBlockOf(a, rule), *call.frameB,
                          colourBlockOf(b, rule));
        }
        return out;
    }
};

}  // namespace

const FilterRegistration pushRegistration{"Push", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;",
                                          &filterOps<Push>};

}  // namespace morvane
