// Bubbles of the 2-filter build: magnifying lenses of clip B's picture grow,
// stand and shrink over the cells of clip A's picture in a random order, as
// in the full build's Bubbles, but no cell is ever uncovered: clip A shows
// outside the lenses to the last transition frame, and clip B's own frames
// follow it.
#include "pattern/bubbles.h"
#include "pattern/disc_primitives.h"
#include "plugin/samples.h"
#include "plugin/transition.h"
#include "reduced/reduced.h"

#include <VSHelper.h>

namespace morvane {

namespace {

// The disc primitives of this build: no ring width and no grading switch.
// They always draw the full disc, a magnification above 1 is always the
// graded lens, and a negative radius draws nothing. The lens table only
// saves time. With the lenses Bubbles draws, the result is that of the
// shared primitives with ring width 0 and grading set.
Disc fullDisc(int radius, int srcX, int srcY, int dstX, int dstY, double magnification, const LensOffset *table) {
    return {radius, srcX, srcY, dstX, dstY, 0, magnification, magnification > 1.0, table};
}

template <typename T>
void copyDisc(const PlaneView<const T> &src, const PlaneView<T> &dst, int radius, int srcX, int srcY, int dstX,
              int dstY, double magnification, const LensOffset *table = nullptr) {
    if (radius >= 0)
        copyDisc<T>(src, dst, fullDisc(radius, srcX, srcY, dstX, dstY, magnification, table));
}

template <typename T>
void copyDiscPlanes(const DiscPlanes<const T> &src, const DiscPlanes<T> &dst, int shiftW, int shiftH, int radius,
                    int srcX, int srcY, int dstX, int dstY, double magnification, const LensOffset *table = nullptr) {
    if (radius >= 0)
        copyDiscPlanes<T>(src, dst, shiftW, shiftH, fullDisc(radius, srcX, srcY, dstX, dstY, magnification, table));
}

struct LensBubbles {
    static constexpr const char *name = "Bubbles";
    struct Options : BubblesLayout {
        // The `static` switch stored the other way round: 1 (the default)
        // lets each lens slide from the previous cell's picture to its own.
        int movingLenses;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &d, Options &o) {
        bool valid = true;
        o.movingLenses = in.strictFlag("static", false, &valid) ? 0 : 1;
        if (!valid)
            return "Bubbles: static can be either 0 or 1 ";
        sizeBubblesLayout(d, o);
        return nullptr;
    }

    static void init(const TransitionData &, Options &o) { drawBubblesLayout(o); }

    // Clip A's frame, with its properties, and the lenses of frame k over
    // it; a frame without lenses is clip A's own.
    static const VSFrameRef *render(const RenderCall &call, const Options &o) {
        const VSAPI *vsapi = call.vsapi;
        const bool staticLenses = o.movingLenses == 0;
        const BubblesTiming t = bubblesTimingOf(call.k, call.d.overlapFrames, o.cellCount);
        const int count = bubbleLensCount(o, t, staticLenses);
        if (count <= 0)
            return call.frameA;
        const CellGrid grid = cellGridOf(o, vsapi->getFrameWidth(call.frameA, 0));
        // A new frame rather than a copy of clip A's written over, which
        // would copy every plane before the lenses overwrite parts of it.
        VSFrameRef *out = newOutputFrame(call, call.frameA);
        const VSFormat *format = call.d.viA.format;
        for (int p = 0; p < format->numPlanes; p++)
            vs_bitblt(vsapi->getWritePtr(out, p), vsapi->getStride(out, p), vsapi->getReadPtr(call.frameA, p),
                      vsapi->getStride(call.frameA, p), size_t(vsapi->getFrameWidth(out, p)) * format->bytesPerSample,
                      size_t(vsapi->getFrameHeight(out, p)));
        withDiscSampleType(format->bytesPerSample, [&]<typename T>() {
            if (format->numPlanes == 1) {
                const PlaneView<const T> src = readPlane<T>(call.frameB, 0, vsapi);
                const PlaneView<T> dst = writePlane<T>(out, 0, vsapi);
                for (int q = 0; q < count; q++) {
                    const Disc l = bubbleLens(o, grid, t, call.k, q, staticLenses);
                    copyDisc<T>(src, dst, l.radius, l.srcX, l.srcY, l.dstX, l.dstY, l.magnification, l.lensTable);
                }
                return;
            }
            const DiscPlanes<const T> src{readPlane<T>(call.frameB, 0, vsapi), readPlane<T>(call.frameB, 1, vsapi),
                                          readPlane<T>(call.frameB, 2, vsapi)};
            const DiscPlanes<T> dst{writePlane<T>(out, 0, vsapi), writePlane<T>(out, 1, vsapi),
                                    writePlane<T>(out, 2, vsapi)};
            const int shiftW = chromaShiftW(format, 1);
            const int shiftH = chromaShiftH(format, 1);
            for (int q = 0; q < count; q++) {
                const Disc l = bubbleLens(o, grid, t, call.k, q, staticLenses);
                copyDiscPlanes<T>(src, dst, shiftW, shiftH, l.radius, l.srcX, l.srcY, l.dstX, l.dstY, l.magnification,
                                  l.lensTable);
            }
        });
        return out;
    }
};

}  // namespace

void VS_CC lensBubblesCreate(const VSMap *in, VSMap *out, void *, VSCore *core, const VSAPI *vsapi) noexcept {
    createTransition<LensBubbles>(in, out, core, vsapi);
}

}  // namespace morvane
