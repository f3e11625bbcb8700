// Shuffle: the two pictures are shuffled like two cards. In the first half
// clip A slides away in dir while clip B slides the other way out from behind
// it; in the second half both come back with clip B in front, covering A.
// Each plane is two block copies that together write every sample, plane
// 0's blocks carried to the colour planes.
#include "slide/blocks.h"
#include "transition/filters.h"
#include "transition/samples.h"
#include "transition/transition.h"

namespace morvane {

namespace {

enum ShuffleDirection { Up = 1, Right, Down, Left };

struct Shuffle {
    static constexpr const char *name = "Shuffle";
    struct Options {
        int dir;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &, Options &o) {
        o.dir = in.integer("dir", Up);
        if (o.dir < Up || o.dir > Left)
            return "Shuffle: dir valid numbers 1 to 4.  1: up, 2: right, 3: down 4: left ";
        return nullptr;
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const Format *format = &call.d.viA.format;
        const int n = call.d.overlapFrames;
        const bool vertical = isVertical(o.dir);
        const bool secondHalf = call.k >= n / 2;

        // Any plane may decide, a small chroma plane included.
        for (int p = 0; p < format->numPlanes; p++) {
            const BytePlane geo = bytePlane(call.frameA, format, p);
            const int extent = vertical ? geo.height : geo.width;
            const int d = travelled(call.k, n, extent);
            if (d <= 1)
                return call.frameA;
            if (d >= extent - 1)
                return call.frameB;
        }

        // Plane 0's two blocks; each colour plane copies the same blocks
        // carried over by its ChromaRule.
        const BytePlane luma = bytePlane(call.frameA, format, 0);
        const int L = vertical ? luma.height : luma.width;
        const int d = travelled(call.k, n, L);
        // Coming back, the displacement shrinks from the middle line; on an
        // odd extent 2 * (L / 2) is L - 1, and clip B's block takes the rest.
        const int s = secondHalf ? 2 * (L / 2) - d : d;
        // Up and left move clip A towards index 0 first; right and down away.
        const bool towardsZero = o.dir == Up || o.dir == Left;
        Block a, b;
        if (towardsZero && !secondHalf) {
            a = strip(luma, vertical, s, 0, L - s);
            b = strip(luma, vertical, L - 2 * s, L - s, s);
        } else if (towardsZero) {
            a = strip(luma, vertical, s, 0, s);
            b = strip(luma, vertical, 0, s, L - s);
        } else if (!secondHalf) {
            a = strip(luma, vertical, 0, s, L - s);
            b = strip(luma, vertical, s, 0, s);
        } else {
            a = strip(luma, vertical, L - 2 * s, L - s, s);
            b = strip(luma, vertical, s, 0, L - s);
        }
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

const FilterRegistration shuffleRegistration{"Shuffle", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;",
                                             &filterOps<Shuffle>};

}  // namespace morvane
