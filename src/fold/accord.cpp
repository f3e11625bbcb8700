// Accord: one picture folds like the bellows of an accordion. It is squeezed
// into a band along one edge (or two bands along opposite edges), whose
// alternate pleats are darkened, each with a thin dark crease at its start.
// Either clip A folds away toward the edge over clip B, or clip B unfolds
// from the edge over clip A.
#include "fold/line_primitives.h"
#include "plugin/filters.h"
#include "plugin/samples.h"
#include "plugin/transition.h"

#include <cstdint>

namespace morvane {

namespace {

// One transition frame in plane-0 terms, for the squeezing direction only.
struct Bellows {
    bool horizontal;  // bands of columns along the left (and right) edge
    bool twin;        // two bands, each holding half of the picture
    int folds;        // pleats over one band, counting the unshaded ones
    int band;         // band thickness in plane 0
    double squeeze;   // source lines per band line
    float shade;
};

// A plane holds the band at its own scale.
int bandOfPlane(const Bellows &b, const VSFormat *format, int plane) {
    return b.band >> (b.horizontal ? chromaShiftW(format, plane) : chromaShiftH(format, plane));
}

// Resampling of bands of rows: every column of the folded picture squeezed
// about the band's centre row, all columns at once, so whole row pieces move.
template <typename T>
void squeezeRows(const PlaneView<T> &out, const PlaneView<const T> &folded, const Bellows &b, int bv) {
    const int w = out.width;
    const int h = out.height;
    if (!b.twin) {
        resampleColumns(bv, out.row(bv / 2), out.stride, folded.row(h / 2), folded.stride, w, b.squeeze);
    } else {
        resampleColumns(bv, out.row(bv / 2), out.stride, folded.row(h / 4), folded.stride, w, b.squeeze);
        // The lower band ends one row above the bottom edge.
        resampleColumns(bv, out.row(h - bv / 2 - 1), out.stride, folded.row(3 * (h / 4)), folded.stride, w,
                        b.squeeze);
    }
}

// Resampling of bands of columns over rows y .. y + rows - 1.
template <typename T>
void squeezeColumns(const PlaneView<T> &out, const PlaneView<const T> &folded, const Bellows &b, int bh, int y,
                    int rows) {
    const int w = out.width;
    T *dst = out.row(y);
    const T *src = folded.row(y);
    if (!b.twin) {
        resampleRows(bh, src + w / 2, folded.stride, dst + bh / 2, out.stride, rows, b.squeeze);
    } else {
        resampleRows(bh, src + w / 4, folded.stride, dst + bh / 2, out.stride, rows, b.squeeze);
        // Product first, unlike the rows' 3 * (h / 4); the band ends one
        // column before the right edge.
        resampleRows(bh, src + (3 * w) / 4, folded.stride, dst + w - bh / 2 - 1, out.stride, rows, b.squeeze);
    }
}

// Shades the even pleats of one band and creases the start of each.
template <typename T>
void pleatRows(const PlaneView<T> &out, int firstRow, const Bellows &b, int bv) {
    T *start = out.row(firstRow);
    shadeFoldRows(start, int(out.stride), b.folds, bv, out.width, b.shade);
    creaseFoldRows(start, int(out.stride), b.folds, bv, out.width, T(0));
}

// The same over rows y .. y + rows - 1 of a band of columns.
template <typename T>
void pleatColumns(const PlaneView<T> &out, int firstColumn, const Bellows &b, int bh, int y, int rows) {
    T *start = out.row(y) + firstColumn;
    shadeFoldColumns(start, int(out.stride), b.folds, bh, rows, b.shade);
    creaseFoldColumns(start, int(out.stride), b.folds, bh, rows, T(0));
}

// Rows of a band of columns drawn together: each row is squeezed, shaded and
// creased while it is still in the cache. Every step touches only its own
// row, so the result is that of drawing the whole plane step by step.
constexpr int kRowsPerBlock = 16;

// The lower (right) band's pleats begin one line before its picture, so its
// first crease falls on the background just outside it.
template <typename T>
void drawPlane(const PlaneView<T> &out, const PlaneView<const T> &folded, const Bellows &b, int band,
               bool pleated) {
    if (b.horizontal) {
        for (int y = 0; y < out.height; y += kRowsPerBlock) {
            const int rows = out.height - y < kRowsPerBlock ? out.height - y : kRowsPerBlock;
            squeezeColumns(out, folded, b, band, y, rows);
            if (pleated) {
                pleatColumns(out, 0, b, band, y, rows);
                if (b.twin)
                    pleatColumns(out, out.width - band - 1, b, band, y, rows);
            }
        }
    } else {
        squeezeRows(out, folded, b, band);
        if (pleated) {
            pleatRows(out, 0, b, band);
            if (b.twin)
                pleatRows(out, out.height - band - 1, b, band);
        }
    }
}

// Band thickness for transition k of n: ((k + 1) * folds * 16 / (n + 2))
// aligned down to 8. Formed in 64 bits: long overlaps on wide frames pass
// 32 bits.
int bandAt(int k, int n, int folds) {
    return int(int64_t(k + 1) * folds * 16 / (int64_t(n) + 2)) & ~7;
}

struct Accord {
    static constexpr const char *name = "Accord";
    static constexpr int minOverlap = 4;
    static constexpr bool computesSamples = true;
    struct Options {
        bool dir;
        bool twin;
        bool open;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &, Options &o) {
        o.dir = in.flag("dir", true);
        o.twin = in.flag("twin", true);
        o.open = in.flag("open", true);
        return nullptr;
    }

    static const VSFrameRef *render(const RenderCall &call, const Options &o) {
        const VSAPI *vsapi = call.vsapi;
        const VSFormat *format = call.d.viA.format;
        const int n = call.d.overlapFrames;
        const int w0 = vsapi->getFrameWidth(call.frameA, 0);
        const int h0 = vsapi->getFrameHeight(call.frameA, 0);

        // Pairs of pleats: the counts are even.
        int foldsV = (h0 / 16) & ~1;
        int foldsH = (w0 / 16) & ~1;
        int bandV = bandAt(call.k, n, foldsV);
        int bandH = bandAt(call.k, n, foldsH);
        // Both sizes decide, whichever way the picture is squeezed.
        if (bandV < 8 || bandH < 8)
            return call.frameA;
        if (bandV > h0 - 8 || bandH > w0 - 8)
            return call.frameB;

        const double t = call.k * 0.25 / n;
        const VSFrameRef *folded = o.open ? call.frameA : call.frameB;
        const VSFrameRef *background = o.open ? call.frameB : call.frameA;
        float shade;
        if (o.open) {
            shade = float(1.0 - t);
            bandV = h0 - bandV;
            bandH = w0 - bandH;
        } else {
            shade = float(0.75 + t);
        }
        if (o.twin) {
            bandV /= 2;
            bandH /= 2;
            foldsV /= 2;
            foldsH /= 2;
        }
        float squeezeV = float(double(h0) / bandV);
        float squeezeH = float(double(w0) / bandH);
        if (o.twin) {
            squeezeV = float(squeezeV * 0.5);
            squeezeH = float(squeezeH * 0.5);
        }
        const Bellows b = o.dir ? Bellows{true, o.twin, foldsH, bandH, squeezeH, shade}
                                : Bellows{false, o.twin, foldsV, bandV, squeezeV, shade};

        VSFrameRef *out = vsapi->copyFrame(background, call.core);
        withSampleType(sampleKindOf(format), [&]<typename T>() {
            for (int p = 0; p < format->numPlanes; p++) {
                // YUV chroma carries the squeezed picture without pleats.
                const bool pleated = p == 0 || format->colorFamily != cmYUV;
                drawPlane(writePlane<T>(out, p, vsapi), readPlane<T>(folded, p, vsapi), b,
                          bandOfPlane(b, format, p), pleated);
            }
        });
        return out;
    }
};

}  // namespace

void VS_CC accordCreate(const VSMap *in, VSMap *out, void *, VSCore *core, const VSAPI *vsapi) {
    createTransition<Accord>(in, out, core, vsapi);
}

}  // namespace morvane
