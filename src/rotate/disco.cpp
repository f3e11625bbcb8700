// Disco: a regular grid of discs whose content turns about their centres.
// With emerge set, discs of clip B grow over clip A; cleared, discs of clip A
// shrink away over clip B. The disc content turns by nturns full turns over
// the transition, the later disc of a row winning where neighbours overlap.
#include "primitives/rotations.h"
#include "transition/filters.h"
#include "transition/frame_counts.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace morvane {

namespace {

struct Disco {
    static constexpr const char *name = "Disco";
    struct Options {
        bool emerge;
        int nturns;
        int rad;  // the full disc radius in first-plane samples; also the grid's first centre
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &d, Options &o) {
        o.emerge = in.flag("emerge", true);
        const int w = d.viA.width, h = d.viA.height;
        // The default is not held to the width and height tests: on a wide
        // frame it may give more than 16 discs a row.
        const bool radGiven = in.given("rad");
        o.rad = in.integer("rad", std::max(std::min(w, h) / 16, 8));
        if (radGiven && (o.rad < w / 16 || o.rad < h / 16 || o.rad < 8))
            return "Disco: too many discs. No more than 16 discs per dimension and each disc radius atleast 8 pixels ";
        o.nturns = in.integer("nturns", 0);
        if (std::abs(int64_t(o.nturns)) > d.overlapFrames / 8)
            return "Disco: too many nturns. Ensure atleast 8 frames per turn ";
        return nullptr;
    }

    // ((k + 1) * nturns * 360 / (N + 1)) mod 360, the remainder keeping the
    // sign; the product of two frame counts and a turn count passes 64 bits
    // for the longest overlaps.
    static int angleOf(int k, int n, int nturns) { return int(mulDiv(wide(k) + 1, nturns, 360, wide(n) + 1) % 360); }

    static Rendered render(const RenderCall &call, const Options &o) {
        const int n = call.d.overlapFrames;
        const int grown = int(mulDiv(wide(call.k) + 1, o.rad, wide(n) + 2));
        if (grown <= 2)
            return call.frameA;
        const SourceFrame *background = o.emerge ? call.frameA : call.frameB;
        const SourceFrame *discs = o.emerge ? call.frameB : call.frameA;
        // No disc fits a frame no higher than the radius.
        if (o.rad >= call.frameA->height(0))
            return copyOfSource(call, background);
        NewFrame out = newOutputFrame(call, background);
        drawGrid(call, background, discs, out, o.emerge ? grown : o.rad - grown, angleOf(call.k, n, o.nturns), o);
        return out;
    }

    // Rows of the frame drawn at a time: the background and every disc's
    // part of them, while they are in the cache.
    static constexpr int kBandRows = 64;

    // Discs row by row, left to right, every one reading the untouched disc
    // frame; centres at rad, rad + step, ... with step 1.6 radii. The frame
    // is drawn band by band, each band's discs in the same order.
    static void drawGrid(const RenderCall &call, const SourceFrame *background, const SourceFrame *discs, NewFrame &out,
                         int radius, int angle, const Options &o) {
        const Format *format = &call.d.viA.format;
        const int w = call.frameA->width(0);
        const int h = call.frameA->height(0);
        const int64_t step = int64_t(double(o.rad) * 1.6);
        const int planes = format->numPlanes;
        const int shiftW = chromaShiftW(format, 1);
        const int shiftH = chromaShiftH(format, 1);
        // The rows a grid row of discs can reach, from its aligned centre and radius.
        const int64_t reach = radius & ~3;
        withSampleWidth(format->bytesPerSample, [&]<typename T>() {
            TurnPlanes<const T> back{}, src{};
            TurnPlanes<T> dst{};
            for (int p = 0; p < planes; p++) {
                back[p] = readPlane<T>(background, p);
                src[p] = readPlane<T>(discs, p);
                dst[p] = writePlane<T>(&out, p);
            }
            for (int first = 0; first < h; first += kBandRows) {
                const int end = std::min(h, first + kBandRows);
                copyRowsOfPlanes<T>(back, dst, planes, shiftH, first, end);
                for (int64_t y = o.rad; y < h; y += step) {
                    const int64_t centre = y & ~int64_t(3);
                    if (centre + reach <= first || centre - reach >= end)
                        continue;
                    for (int64_t x = o.rad; x < w; x += step) {
                        const DiscTurn turn{w, h, int(x), int(y), radius, angle, first, end};
                        if (planes == 1)
                            rotateDiscOnePlane<T>(src[0], dst[0], turn);
                        else
                            rotateDiscThreePlanes<T>(src, dst, shiftW, shiftH, turn);
                    }
                }
            }
        });
    }
};

}  // namespace

const FilterRegistration discoRegistration{
    "Disco", "clip:clip;clipb:clip;overlap:float:opt;emerge:int:opt;rad:int:opt;nturns:int:opt;", &filterOps<Disco>};

}  // namespace morvane
