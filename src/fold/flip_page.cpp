// FlipPage: clip A's picture turns over like the page of a book whose spine
// runs through the centre of the frame. The turning half is squeezed toward
// the spine, uncovering clip B from the outer edge; then the back of the
// page, clip B's picture of that half, unfolds from the spine over clip A.
// Thin dark wedges along the edges across the spine make every part
// narrowest at the spine, and the spine itself is dark.
#include "fold/flip_page.h"
#include "primitives/lines.h"
#include "primitives/wedges.h"
#include "transition/filters.h"
#include "transition/frames.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace morvane {

namespace {

// The page of one plane, along the axis across the spine (rows for the
// vertical turn, columns for the horizontal one): `lines` lines, the spine at
// lines / 2, and the page t lines thick at the spine's far side.
struct PageLayout {
    bool second;  // the back of the page unfolds over clip A
    int lines;
    int t;
    int depth;       // wedge depth next to the spine
    bool byteScale;  // 8-bit samples squeeze the first half's page by lines / (lines - 2t)

    int spine() const { return lines / 2; }

    // The squeezed page: clip A's far half in the first half, clip B's near
    // half in the second, about these centres.
    int count() const { return second ? t : lines / 2 - t; }
    int centre() const { return second ? lines / 2 - t / 2 : (3 * lines) / 4 - t / 2; }
    int sourceCentre() const { return second ? lines / 4 : (3 * lines) / 4; }
    double factor() const {
        if (second)
            return double(lines) / (2 * t);
        return double(byteScale ? lines : lines - 1) / (lines - 2 * t);
    }
    bool pageDrawn() const { return count() / 2 >= 1; }
    // The lines the squeeze writes.
    int pageFirst() const { return centre() - (count() / 2 - 1); }
    int pageLast() const { return centre() + (count() / 2 - 1); }

    // The runs of lines copied unchanged: first from clip A, then from clip B.
    // First half: clip A's near half and clip B's lines below the page, up to
    // the line before the far edge. Second half: clip A's lines above the
    // page and clip B's far half.
    struct Run {
        int first;
        int end;
    };
    Run fromA() const { return second ? Run{0, std::max(lines / 2 - t, 0)} : Run{0, lines / 2}; }
    Run fromB() const {
        return second ? Run{lines / 2, 2 * (lines / 2)} : Run{t > 0 ? lines - t - 1 : 0, t > 0 ? lines - 1 : 0};
    }

    bool written(int line) const {
        const Run a = fromA(), b = fromB();
        return (line >= a.first && line < a.end) || (line >= b.first && line < b.end) || line == spine() ||
               (pageDrawn() && line >= pageFirst() && line <= pageLast());
    }

    // What a line that no step writes shows. Lines inside the page's extent
    // (its odd counts cover two lines fewer) repeat the nearest page line;
    // the others show the clip of the picture around them at that line:
    // clip B at the far edge of the first half, and in the second half clip
    // A just above the page and clip B below the spine.
    enum class Fill { PageLine, ClipA, ClipB };
    Fill fillOf(int line) const {
        const int first = second ? lines / 2 - t + 1 : lines / 2 + 1;
        const int last = second ? lines / 2 - 1 : lines - t - 1;
        if (pageDrawn() && line >= first && line <= last)
            return Fill::PageLine;
        if (second && line < spine())
            return Fill::ClipA;
        return Fill::ClipB;
    }
    int nearestPageLine(int line) const { return std::clamp(line, pageFirst(), pageLast()); }

    // The wedges: bands of lines, each growing away from the spine or
    // shrinking toward the far edge.
    struct Band {
        int first;
        int count;
        bool shrinking;
    };
    int bands(Band out[3]) const {
        const int half = lines / 2;
        if (second) {
            out[0] = {0, half - t, false};
            out[1] = {half - t, t, false};
            out[2] = {half, half, true};
        } else {
            out[0] = {0, half, false};
            out[1] = {half, half - t, true};
            out[2] = {lines - t - 1, t, true};
        }
        return 3;
    }
};

template <typename T>
struct Planes {
    PlaneView<T> out;
    PlaneView<const T> a;
    PlaneView<const T> b;
};

template <typename T>
void copyRowRange(const PlaneView<T> &out, const PlaneView<const T> &src, int first, int end) {
    if (end > first)
        copyRows(reinterpret_cast<uint8_t *>(out.row(first)), out.stride * ptrdiff_t(sizeof(T)),
                 reinterpret_cast<const uint8_t *>(src.row(first)), src.stride * ptrdiff_t(sizeof(T)),
                 size_t(out.width) * sizeof(T), size_t(end - first));
}

// Columns first .. end - 1 of every row.
template <typename T>
void copyColumns(const PlaneView<T> &out, const PlaneView<const T> &src, int first, int end) {
    if (end > first)
        copyRows(reinterpret_cast<uint8_t *>(out.data + first), out.stride * ptrdiff_t(sizeof(T)),
                 reinterpret_cast<const uint8_t *>(src.data + first), src.stride * ptrdiff_t(sizeof(T)),
                 size_t(end - first) * sizeof(T), size_t(out.height));
}

// The spine runs across the rows: the lower half turns up.
template <typename T>
void drawVerticalTurn(const Planes<T> &p, const PageLayout &g, T dark) {
    const int w = p.out.width;
    const PageLayout::Run a = g.fromA(), b = g.fromB();
    if (g.second) {
        copyRowRange(p.out, p.b, b.first, b.end);
        copyRowRange(p.out, p.a, a.first, a.end);
    } else {
        copyRowRange(p.out, p.a, a.first, a.end);
        copyRowRange(p.out, p.b, b.first, b.end);
    }
    if (g.pageDrawn()) {
        const PlaneView<const T> &page = g.second ? p.b : p.a;
        resampleColumns(g.count(), p.out.row(g.centre()), p.out.stride, page.row(g.sourceCentre()), page.stride, w,
                        g.factor());
    }
    for (int y = 0; y < g.lines; y++) {
        if (g.written(y))
            continue;
        switch (g.fillOf(y)) {
        case PageLayout::Fill::PageLine:
            std::memcpy(p.out.row(y), p.out.row(g.nearestPageLine(y)), size_t(w) * sizeof(T));
            break;
        case PageLayout::Fill::ClipA:
            std::memcpy(p.out.row(y), p.a.row(y), size_t(w) * sizeof(T));
            break;
        case PageLayout::Fill::ClipB:
            std::memcpy(p.out.row(y), p.b.row(y), size_t(w) * sizeof(T));
            break;
        }
    }
    PageLayout::Band bands[3];
    for (int i = 0, n = g.bands(bands); i < n; i++)
        fillRowWedges(p.out.row(bands[i].first), p.out.stride, bands[i].count, w, g.depth, bands[i].shrinking, dark);
    std::fill_n(p.out.row(g.spine()), w, dark);
}

// The spine runs down the columns: the right half turns to the left.
template <typename T>
void drawHorizontalTurn(const Planes<T> &p, const PageLayout &g, T dark) {
    const int h = p.out.height;
    const PageLayout::Run a = g.fromA(), b = g.fromB();
    if (g.second) {
        copyColumns(p.out, p.b, b.first, b.end);
        copyColumns(p.out, p.a, a.first, a.end);
    } else {
        copyColumns(p.out, p.a, a.first, a.end);
        copyColumns(p.out, p.b, b.first, b.end);
    }
    if (g.pageDrawn()) {
        const PlaneView<const T> &page = g.second ? p.b : p.a;
        resampleRows(g.count(), page.data + g.sourceCentre(), page.stride, p.out.data + g.centre(), p.out.stride, h,
                     g.factor());
    }
    for (int x = 0; x < g.lines; x++) {
        if (g.written(x))
            continue;
        const PageLayout::Fill fill = g.fillOf(x);
        const int from = fill == PageLayout::Fill::PageLine ? g.nearestPageLine(x) : x;
        for (int y = 0; y < h; y++) {
            T &sample = p.out.row(y)[x];
            sample = fill == PageLayout::Fill::PageLine ? p.out.row(y)[from]
                     : fill == PageLayout::Fill::ClipA  ? p.a.row(y)[x]
                                                        : p.b.row(y)[x];
        }
    }
    PageLayout::Band bands[3];
    for (int i = 0, n = g.bands(bands); i < n; i++)
        fillColumnWedges(p.out.data + bands[i].first, p.out.stride, bands[i].count, h, g.depth, bands[i].shrinking,
                         dark);
    for (int y = 0; y < h; y++)
        p.out.row(y)[g.spine()] = dark;
}

// Black in luma and in every plane outside YUV, neutral in YUV chroma (or,
// as the variant asks, in planes 1 and 2 of every family); float samples
// (half floats too) are 0.0 everywhere.
template <typename T>
T darkOf(const Format *format, int plane, const FlipPageVariant &variant) {
    if (format->sampleType == SampleType::Float)
        return T(0);
    if (variant.grey == FlipPageGrey::EveryColourPlane)
        return plane > 0 ? neutralSample<T>(format) : T(0);
    return darkSampleOfPlane<T>(format, plane);
}

struct FlipPage {
    static constexpr const char *name = "FlipPage";
    using Variant = FlipPageVariant;
    struct Options {
        bool left;
        FlipPageVariant variant;  // the dark value of this build's wedges and spine
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &, Options &o) {
        o.left = in.flag("left", false);
        return nullptr;
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const Format *format = &call.d.viA.format;
        const int n = call.d.overlapFrames;
        const int w0 = call.frameA->width(0);
        const int h0 = call.frameA->height(0);

        int turnW = travelled(call.k, n, w0);
        int turnH = travelled(call.k, n, h0);
        int wedgeW = travelled(call.k, n, w0 / 20);
        int wedgeH = travelled(call.k, n, h0 / 20);
        const bool second = call.k > n / 2;
        if (!second && (o.left ? turnW : turnH) <= 4)
            return call.frameA;
        if (second) {
            turnW -= w0 / 2;
            turnH -= h0 / 2;
            wedgeW = w0 / 20 - wedgeW;
            wedgeH = h0 / 20 - wedgeH;
            // Tested on the other dimension than the page's.
            if (o.left ? turnH > h0 / 2 - 4 : turnW > w0 / 2 - 4)
                return call.frameB;
        }
        turnW &= ~3;
        turnH &= ~3;

        NewFrame out = newOutputFrame(call, call.frameA);
        const bool bytes = sampleKindOf(format) == SampleKind::Byte;
        withSampleWidth(format->bytesPerSample, [&]<typename T>() {
            for (int p = 0; p < format->numPlanes; p++) {
                const int shiftW = chromaShiftW(format, p);
                const int shiftH = chromaShiftH(format, p);
                const Planes<T> planes{writePlane<T>(&out, p), readPlane<T>(call.frameA, p),
                                       readPlane<T>(call.frameB, p)};
                if (o.left) {
                    // The horizontal turn squeezes by w / (w - 2t) in every sample kind.
                    drawHorizontalTurn(planes, {second, planes.out.width, turnW >> shiftW, wedgeH >> shiftH, true},
                                       darkOf<T>(format, p, o.variant));
                } else {
                    drawVerticalTurn(planes, {second, planes.out.height, turnH >> shiftH, wedgeW >> shiftW, bytes},
                                     darkOf<T>(format, p, o.variant));
                }
            }
        });
        return out;
    }
};

}  // namespace

const FilterRegistration flipPageRegistration{"FlipPage", "clip:clip;clipb:clip;overlap:float:opt;left:int:opt;",
                                              &filterOps<FlipPage>};

}  // namespace morvane
