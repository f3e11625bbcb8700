// Accord: one picture folds like the bellows of an accordion. It is squeezed
// into a band along one edge (or two bands along opposite edges), whose
// alternate pleats are darkened, each with a thin dark crease at its start.
// Either clip A folds away toward the edge over clip B, or clip B unfolds
// from the edge over clip A.
#include "fold/accord.h"
#include "primitives/column_picks.h"
#include "primitives/folds.h"
#include "primitives/lines.h"
#include "transition/filters.h"
#include "transition/frame_counts.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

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
    AccordVariant variant;  // how this build pleats the bands
};

// A plane holds the band at its own scale.
int bandOfPlane(const Bellows &b, const Format *format, int plane) {
    return b.band >> (b.horizontal ? chromaShiftW(format, plane) : chromaShiftH(format, plane));
}

// One band of a plane, in lines across the squeeze (rows for bands of rows,
// columns for bands of columns): the line its squeezed picture is centred
// on, the line of the folded picture it is squeezed about, and the line its
// pleats start on and the way they are counted from there (1 onward, -1
// back toward the start of the plane).
struct Band {
    int centre;
    int sourceCentre;
    int pleatStart;
    int pleatDirection = 1;
};

// The lower (right) band ends one line before the far edge, and its pleats
// begin one line before its picture, so its first crease falls on the
// background just outside it; or, mirrored, the lower band's pleats are
// counted up from the last line, which is shaded too. Its source centre is
// row 3 * (h / 4) but column (3 * w) / 4.
int bandsOfPlane(const Bellows &b, int lines, int thickness, Band bands[2]) {
    if (!b.twin) {
        bands[0] = {thickness / 2, lines / 2, 0};
        return 1;
    }
    bands[0] = {thickness / 2, lines / 4, 0};
    bands[1] = {lines - thickness / 2 - 1, b.horizontal ? (3 * lines) / 4 : 3 * (lines / 4), lines - thickness - 1};
    if (!b.horizontal && b.variant.mirroredLowerPleats)
        bands[1].pleatStart = lines - 1, bands[1].pleatDirection = -1;
    return 2;
}

// The squeeze about a centre writes the lines centre - (half - 1) ..
// centre + (half - 1), half being thickness / 2; the other lines show the
// background, and only they are copied from it.
template <typename Fn>
void forEachBackgroundRun(const Band *bands, int count, int thickness, int lines, Fn &&fn) {
    const int half = thickness / 2;
    int from = 0;
    for (int i = 0; i < count && half >= 1; i++) {
        const int first = std::max(from, bands[i].centre - half + 1);
        if (first > from)
            fn(from, first);
        from = std::max(first, bands[i].centre + half);
    }
    if (from < lines)
        fn(from, lines);
}

template <typename T>
void copyBackground(const PlaneView<T> &out, const PlaneView<const T> &background, const Bellows &b, const Band *bands,
                    int count, int thickness) {
    if (b.horizontal) {
        forEachBackgroundRun(bands, count, thickness, out.width, [&](int first, int end) {
            // The runs beside the bands' outer edges are a sample or two
            // wide: not worth a library call on every row.
            if (end - first <= 4) {
                for (int y = 0; y < out.height; y++)
                    for (int x = first; x < end; x++)
                        out.row(y)[x] = background.row(y)[x];
                return;
            }
            for (int y = 0; y < out.height; y++)
                std::memcpy(out.row(y) + first, background.row(y) + first, size_t(end - first) * sizeof(T));
        });
    } else {
        forEachBackgroundRun(bands, count, thickness, out.height, [&](int first, int end) {
            for (int y = first; y < end; y++)
                std::memcpy(out.row(y), background.row(y), size_t(out.width) * sizeof(T));
        });
    }
}

// Shades the even pleats of one band and, where the build creases them,
// creases the start of each.
template <typename T>
void pleatBand(const PlaneView<T> &out, const Bellows &b, const Band &band, int thickness) {
    // Integer samples shaded by 1 (the first frame of a folding picture)
    // keep their values: only the creases change them.
    const bool unshaded = !std::is_floating_point_v<T> && b.shade == 1.0f;
    if (b.horizontal && unshaded) {
        if (b.variant.creases)
            creaseFoldColumns(out.data + band.pleatStart, int(out.stride), b.folds, thickness, out.height, T(0));
    } else if (b.horizontal) {
        if (b.variant.creases)
            pleatFoldColumns(out.data + band.pleatStart, int(out.stride), b.folds, thickness, out.height, b.shade,
                             T(0));
        else
            shadeFoldColumns(out.data + band.pleatStart, int(out.stride), b.folds, thickness, out.height, b.shade);
    } else {
        T *start = out.row(band.pleatStart);
        const int step = int(out.stride) * band.pleatDirection;
        if (!unshaded)
            shadeFoldRows(start, step, b.folds, thickness, out.width, b.shade);
        if (b.variant.creases)
            creaseFoldRows(start, step, b.folds, thickness, out.width, T(0));
    }
}

// Bands of columns are drawn a block of rows at a time, every step while the
// rows are still in the cache. Each step of a band of columns touches only
// its own rows, so the result is that of drawing the whole plane step by
// step. (Bands of rows are squeezed from rows all over the plane, and drawn
// whole.) The column picks prefetch each chunk of rows while drawing the one
// before it within a block, so the first chunk of a block comes unasked:
// blocks of 128 rows leave one chunk in four so, and the 128 rows of a 1080p
// 16-bit plane still sit in the second-level cache for the pleats.
constexpr int kRowsPerBlock = 128;

template <typename T>
PlaneView<T> rowsOf(const PlaneView<T> &plane, int y, int rows) {
    return {plane.row(y), plane.stride, plane.width, rows};
}

// The squeeze of a band of columns as the source column of each of its
// columns, from the band's first to its last squeezed column: column
// centre + i of the band takes source column centre + trunc(squeeze * i),
// column centre - i the mirror image, for i below half the thickness.
std::vector<ptrdiff_t> squeezedColumns(int thickness, double squeeze) {
    const int half = thickness / 2;
    std::vector<ptrdiff_t> column(size_t(std::max(2 * half - 1, 0)));
    for (int i = 0; i < half; i++) {
        const ptrdiff_t p = int(squeeze * i);
        column[size_t(half - 1 + i)] = p;
        column[size_t(half - 1 - i)] = -p;
    }
    return column;
}

// Bands of columns: every row squeezed alike, so one table of source
// columns serves both bands and every block of rows.
template <typename T>
void drawColumnBands(const PlaneView<T> &out, const PlaneView<const T> &background, const PlaneView<const T> &folded,
                     const Bellows &b, const Band *bands, int count, int thickness, bool pleated) {
    const ColumnPicking<T> squeeze(squeezedColumns(thickness, b.squeeze));
    const int reach = thickness / 2 - 1;  // the squeezed columns either side of a band's centre
    for (int y = 0; y < out.height; y += kRowsPerBlock) {
        const int rows = std::min(kRowsPerBlock, out.height - y);
        const PlaneView<T> outRows = rowsOf(out, y, rows);
        copyBackground(outRows, rowsOf(background, y, rows), b, bands, count, thickness);
        for (int i = 0; i < count && reach >= 0; i++)
            squeeze.draw(folded.row(y) + bands[i].sourceCentre, folded.stride, outRows.data + bands[i].centre - reach,
                         out.stride, rows);
        for (int i = 0; i < count && pleated; i++)
            pleatBand(outRows, b, bands[i], thickness);
    }
}

// Bands of rows: every column squeezed at once, so whole row pieces move.
template <typename T>
void drawRowBands(const PlaneView<T> &out, const PlaneView<const T> &background, const PlaneView<const T> &folded,
                  const Bellows &b, const Band *bands, int count, int thickness, bool pleated) {
    copyBackground(out, background, b, bands, count, thickness);
    for (int i = 0; i < count; i++)
        resampleColumns(thickness, out.row(bands[i].centre), out.stride, folded.row(bands[i].sourceCentre),
                        folded.stride, out.width, b.squeeze);
    for (int i = 0; i < count && pleated; i++)
        pleatBand(out, b, bands[i], thickness);
}

template <typename T>
void drawPlane(const PlaneView<T> &out, const PlaneView<const T> &background, const PlaneView<const T> &folded,
               const Bellows &b, int thickness, bool pleated) {
    Band bands[2];
    const int count = bandsOfPlane(b, b.horizontal ? out.width : out.height, thickness, bands);
    if (b.horizontal)
        drawColumnBands(out, background, folded, b, bands, count, thickness, pleated);
    else
        drawRowBands(out, background, folded, b, bands, count, thickness, pleated);
}

// Band thickness for transition k of n: ((k + 1) * folds * 16 / (n + 2))
// aligned down to 8.
int bandAt(int k, int n, int folds) {
    return int(mulDiv(wide(k) + 1, folds, 16, wide(n) + 2)) & ~7;
}

struct Accord {
    static constexpr const char *name = "Accord";
    static constexpr int minOverlap = 4;
    static constexpr bool computesSamples = true;
    using Variant = AccordVariant;
    struct Options {
        bool dir;
        bool twin;
        bool open;
        AccordVariant variant;  // how this build pleats the bands
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &, Options &o) {
        o.dir = in.flag("dir", true);
        o.twin = in.flag("twin", true);
        o.open = in.flag("open", true);
        return nullptr;
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const Format *format = &call.d.viA.format;
        const int n = call.d.overlapFrames;
        const int w0 = call.frameA->width(0);
        const int h0 = call.frameA->height(0);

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
        const SourceFrame *folded = o.open ? call.frameA : call.frameB;
        const SourceFrame *background = o.open ? call.frameB : call.frameA;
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
        const Bellows b = o.dir ? Bellows{true, o.twin, foldsH, bandH, squeezeH, shade, o.variant}
                                : Bellows{false, o.twin, foldsV, bandV, squeezeV, shade, o.variant};

        // The background, with its properties, wherever no band covers it.
        NewFrame out = newOutputFrame(call, background);
        withSampleType(sampleKindOf(format), [&]<typename T>() {
            for (int p = 0; p < format->numPlanes; p++) {
                // YUV chroma carries the squeezed picture without pleats.
                const bool pleated = p == 0 || format->colorFamily != ColourFamily::YUV;
                drawPlane(writePlane<T>(&out, p), readPlane<T>(background, p), readPlane<T>(folded, p), b,
                          bandOfPlane(b, format, p), pleated);
            }
        });
        return out;
    }
};

}  // namespace

const FilterRegistration accordRegistration{
    "Accord", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;twin:int:opt;open:int:opt;", &filterOps<Accord>};

}  // namespace morvane
