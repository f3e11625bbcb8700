// Bubbles of the 2-filter build: magnifying lenses of clip B's picture grow,
// stand and shrink over the cells of clip A's picture in a random order, as
// in the full build's Bubbles, but no cell is ever uncovered: clip A shows
// outside the lenses to the last transition frame, and clip B's own frames
// follow it.
#include "pattern/bubbles.h"
#include "primitives/discs.h"
#include "reduced/reduced.h"
#include "transition/frames.h"
#include "transition/samples.h"
#include "transition/transition.h"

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
    static Rendered render(const RenderCall &call, const Options &o) {
        const bool staticLenses = o.movingLenses == 0;
        const BubblesTiming t = bubblesTimingOf(call.k, call.d.overlapFrames, o.cellCount);
        const int count = bubbleLensCount(o, t, staticLenses);
        if (count <= 0)
            return call.frameA;
        const CellGrid grid = cellGridOf(o, call.frameA->width(0));
        // A new frame rather than a copy of clip A's written over, which
        // would copy every plane before the lenses overwrite parts of it.
        NewFrame out = newOutputFrame(call, call.frameA);
        const Format *format = &call.d.viA.format;
        for (int p = 0; p < format->numPlanes; p++)
            copyRows(out.writePtr(p), out.stride(p), call.frameA->readPtr(p), call.frameA->stride(p),
                     size_t(out.width(p)) * format->bytesPerSample, size_t(out.height(p)));
        withSampleWidth(format->bytesPerSample, [&]<typename T>() {
            if (format->numPlanes == 1) {
                const PlaneView<const T> src = readPlane<T>(call.frameB, 0);
                const PlaneView<T> dst = writePlane<T>(&out, 0);
                for (int q = 0; q < count; q++) {
                    const Disc l = bubbleLens(o, grid, t, call.k, q, staticLenses);
                    copyDisc<T>(src, dst, l.radius, l.srcX, l.srcY, l.dstX, l.dstY, l.magnification, l.lensTable);
                }
                return;
            }
            const DiscPlanes<const T> src{readPlane<T>(call.frameB, 0), readPlane<T>(call.frameB, 1),
                                          readPlane<T>(call.frameB, 2)};
            const DiscPlanes<T> dst{writePlane<T>(&out, 0), writePlane<T>(&out, 1), writePlane<T>(&out, 2)};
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

const FilterOps lensBubblesOps = filterOps<LensBubbles>;

}  // namespace morvane
