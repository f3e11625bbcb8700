// Shuffle: the two pictures are shuffled like two cards. In the first half
// clip A slides away in dir while clip B slides the other way out from behind
// it; in the second half both come back with clip B in front, covering A.
// Each plane is two block copies that together write every sample.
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

        NewFrame out = newOutputFrame(call, call.frameA);
        // Up and left move clip A towards index 0 first; right and down away.
        const bool towardsZero = o.dir == Up || o.dir == Left;
        for (int p = 0; p < format->numPlanes; p++) {
            const BytePlane geo = bytePlane(call.frameA, format, p);
            const int bps = geo.bytesPerSample;
            const int L = vertical ? geo.height : geo.width;
            const int d = travelled(call.k, n, L);
            // Coming back, the displacement shrinks from the middle line; on an
            // odd extent 2 * (L / 2) is L - 1, and clip B's block takes the rest.
            const int s = secondHalf ? 2 * (L / 2) - d : d;
            Block a, b;
            if (towardsZero && !secondHalf) {
                a = strip(geo, vertical, s, 0, L - s);
                b = strip(geo, vertical, L - 2 * s, L - s, s);
            } else if (towardsZero) {
                a = strip(geo, vertical, s, 0, s);
                b = strip(geo, vertical, 0, s, L - s);
            } else if (!secondHalf) {
                a = strip(geo, vertical, 0, s, L - s);
                b = strip(geo, vertical, s, 0, s);
            } else {
                a = strip(geo, vertical, L - 2 * s, L - s, s);
                b = strip(geo, vertical, s, 0, L - s);
            }
            copyBlockPair(out, p, bps, *call.frameA, a, *call.frameB, b);
        }
        return out;
    }
};

}  // namespace

const FilterRegistration shuffleRegistration{"Shuffle", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;",
                                             &filterOps<Shuffle>};

}  // namespace morvane
