// Funnel: clip A drains through a funnel at one edge of the picture and
// uncovers clip B behind it. Each line near the edge carries clip A's whole
// line squeezed about the centre line, narrowest at the edge. In the first
// half the funnel grows across a still clip A; in the second half only the
// funnel is left, shrinking back to the edge while clip A slides into it.
#include "primitives/lines.h"
#include "transition/filters.h"
#include "transition/frame_counts.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace morvane {

namespace {

enum Edge { Top = 1, Right, Bottom, Left };

// One transition frame in plane-0 terms.
struct Drain {
    bool second;    // the second half: only the funnel is left
    float funnelW;  // the funnel's extent, as a float
    float funnelH;
    int slideW;  // how far clip A has slid into the funnel (second half)
    int slideH;
};

// The funnel's lines are counted from the drained edge: line 0 is the edge
// line, which the funnel never draws; line i lies i lines in from it.
// Each funnel line squeezes a whole line of clip A about its centre sample.
struct FunnelLine {
    int count;      // destination samples the squeeze spans
    double factor;  // source samples per destination sample
};

// The squeeze about the centre writes offsets -(half - 1) .. +(half - 1).
struct Span {
    int first;  // first written sample, or 0 with end 0 when nothing is
    int end;
};

Span spanOf(const FunnelLine &line, int length) {
    const int half = line.count / 2;
    if (half < 1)
        return {0, 0};
    return {length / 2 - (half - 1), length / 2 + half};
}

// The funnel of one plane: its extents at the plane's scale, the slide, and
// the plane's size across and along the funnel's lines.
struct PlaneFunnel {
    bool second;
    float along;   // the funnel's depth from the edge, in lines (fH for the top)
    float across;  // the funnel's width across its lines (fW for the top)
    int slide;     // lines clip A has slid in from the edge (sH for the top)
    int length;    // samples per funnel line (w for the top)
    int lines;     // lines of the plane counted from the edge (h for the top)

    // First half: line i holds clip A's line squeezed into i / along of its
    // length. Second half: into i * across / lines samples.
    FunnelLine line(int i) const {
        if (!second)
            return {int(float(int64_t(i) * length) / along), double(along) / i};
        const float squeeze = float(int64_t(length) * lines) / (float(i) * across);
        return {int(float(i) * across / float(lines)), double(squeeze)};
    }

    // Lines 1 .. lastLine() are funnel lines.
    //  - First half: lines i below `along`, up to where clip A's own lines
    //    start (line trunc(along)).
    //  - Second half: lines i below `along`, whose source line slide + i must
    //    lie inside the plane.
    //  - Second half of the left and right edges: every line up to
    //    lines - slide - 1, whatever the funnel's depth.
    int lastLine(bool integerBound) const {
        if (second && integerBound)
            return lines - slide > 1 ? lines - slide - 1 : 0;
        if (!(along > 1.0f))
            return 0;
        const int below = int(std::ceil(along)) - 1;  // the last whole line i < along
        if (!second)
            return std::min({below, int(along) - 1, lines - 1});
        return std::min({below, lines - 1, lines - 1 - slide});
    }

    // First half: clip A's own lines from here on (lines when there are none).
    int firstKept() const { return second ? lines : std::min(int(along), lines); }

    // The source line of funnel line i.
    int source(int i) const { return second ? slide + i : i; }
};

template <typename T>
struct Planes {
    PlaneView<T> out;
    PlaneView<const T> a;
    PlaneView<const T> b;
};

template <typename T>
void copyRowPiece(T *dst, const T *src, int first, int end) {
    if (end > first)
        std::memcpy(dst + first, src + first, size_t(end - first) * sizeof(T));
}

// Funnels at the top and bottom edges: the lines are rows.
template <typename T>
void drawRowFunnel(const Planes<T> &p, const PlaneFunnel &f, bool bottom) {
    const int w = p.out.width;
    const int h = p.out.height;
    auto rowOf = [&](int i) { return bottom ? h - 1 - i : i; };
    const int last = f.lastLine(false);
    const int kept = f.firstKept();
    for (int i = 0; i < h; i++) {
        T *out = p.out.row(rowOf(i));
        if (i >= kept) {
            copyRowPiece(out, p.a.row(rowOf(i)), 0, w);
            continue;
        }
        const T *b = p.b.row(rowOf(i));
        if (i < 1 || i > last) {
            copyRowPiece(out, b, 0, w);
            continue;
        }
        const FunnelLine line = f.line(i);
        const Span span = spanOf(line, w);
        copyRowPiece(out, b, 0, span.first);
        if (span.end > span.first)
            resampleSingleRow(line.count, p.a.row(rowOf(f.source(i))) + w / 2, out + w / 2, line.factor);
        copyRowPiece(out, b, std::max(span.end, span.first), w);
    }
}

// The funnel columns 1 .. last, each resampled about the middle row as
// resampleColumn does: destination rows middle +-i take source rows
// middle +-trunc(factor * i) for i below half the column's count. Walking a
// column touches a new cache line on every row, so the columns are drawn a
// block at a time, row by row: each row of the block is one short run, and
// the rows it reads lie close together.
constexpr int kColumnsTogether = 32;

template <typename T>
void drawFunnelColumns(const Planes<T> &p, const PlaneFunnel &f, bool right, int last) {
    const int w = p.out.width;
    const int middle = p.out.height / 2;
    for (int first = 1; first <= last; first += kColumnsTogether) {
        const int n = std::min(kColumnsTogether, last - first + 1);
        int half[kColumnsTogether], to[kColumnsTogether], from[kColumnsTogether];
        double factor[kColumnsTogether];
        for (int j = 0; j < n; j++) {
            const FunnelLine line = f.line(first + j);
            half[j] = line.count / 2;
            factor[j] = line.factor;
            to[j] = right ? w - 1 - (first + j) : first + j;
            from[j] = right ? w - 1 - f.source(first + j) : f.source(first + j);
        }
        // The columns reaching row middle +-d are the block's last ones: the
        // squeezes grow with i.
        int reaching = 0;
        for (int d = 0; d < half[n - 1]; d++) {
            while (half[reaching] <= d)
                reaching++;
            T *below = p.out.row(middle + d);
            T *above = p.out.row(middle - d);
            for (int j = reaching; j < n; j++) {
                const ptrdiff_t offset = static_cast<int>(factor[j] * d) * p.a.stride;
                const T *source = p.a.row(middle) + from[j];
                below[to[j]] = source[offset];
                above[to[j]] = source[-offset];
            }
        }
    }
}

// Funnels at the left and right edges: the lines are columns, each squeezed
// about the middle row. The plane is built row by row around them: in row y
// the funnel columns whose squeeze reaches y form one run next to the
// columns of clip A's own picture (first half) or clip B (second half).
template <typename T>
void drawColumnFunnel(const Planes<T> &p, const PlaneFunnel &f, bool right) {
    const int w = p.out.width;
    const int h = p.out.height;
    const int last = f.lastLine(true);
    const int kept = f.firstKept();
    // Columns i .. end - 1 counted from the edge, as a run of the plane's
    // columns.
    auto columns = [&](int i, int end, int &first, int &stop) {
        first = right ? w - end : i;
        stop = right ? w - i : end;
    };
    // The first funnel line whose squeeze reaches `distance` rows from the
    // middle row; the squeezes grow with i.
    auto firstReaching = [&](int distance) {
        int lo = 1, hi = last + 1;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (f.line(mid).count / 2 > distance)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    for (int y = 0; y < h; y++) {
        T *out = p.out.row(y);
        const int reached = std::max(1, firstReaching(std::abs(y - h / 2)));
        int first, stop;
        // Clip B from the edge line up to the first funnel line that reaches
        // this row, and again after the last funnel line.
        columns(0, std::min(reached, kept), first, stop);
        copyRowPiece(out, p.b.row(y), first, stop);
        const int beyond = std::max(last + 1, reached);
        if (beyond < kept) {
            columns(beyond, kept, first, stop);
            copyRowPiece(out, p.b.row(y), first, stop);
        }
        if (kept < w) {
            columns(kept, w, first, stop);
            copyRowPiece(out, p.a.row(y), first, stop);
        }
    }
    drawFunnelColumns(p, f, right, std::min(last, kept - 1));
}

struct Funnel {
    static constexpr const char *name = "Funnel";
    struct Options {
        int dir;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &, Options &o) {
        o.dir = in.integer("dir", Top);
        if (o.dir < Top || o.dir > Left)
            return "Funnel: valid values for dir are 1 to 4 only ";
        return nullptr;
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const Format *format = &call.d.viA.format;
        const int n = call.d.overlapFrames;
        const int k = call.k;
        const int w0 = call.frameA->width(0);
        const int h0 = call.frameA->height(0);
        const bool vertical = o.dir == Top || o.dir == Bottom;

        Drain d{};
        const double steps = double(wide(k) + 1);
        const double frames = double(wide(n) + 1);
        d.funnelW = float(2.0 * w0 * steps / frames);
        d.funnelH = float(2.0 * h0 * steps / frames);
        // The top and bottom funnels are tested on their width, the side
        // ones on their height.
        if ((vertical ? d.funnelW : d.funnelH) <= 4.0f)
            return call.frameA;
        d.second = 2 * wide(k) >= n;
        if (d.second) {
            d.funnelW = float(2.0 * w0 * (n - k) / frames);
            d.funnelH = float(2.0 * h0 * (n - k) / frames);
        }
        d.slideW = int(mulDiv(2 * wide(k) - n, w0, n));
        d.slideH = int(mulDiv(2 * wide(k) - n, h0, n));

        // Clip B behind the funnel, with its properties.
        NewFrame out = newOutputFrame(call, call.frameB);
        withSampleWidth(format->bytesPerSample, [&]<typename T>() {
            for (int p = 0; p < format->numPlanes; p++) {
                const Planes<T> planes{writePlane<T>(&out, p), readPlane<T>(call.frameA, p),
                                       readPlane<T>(call.frameB, p)};
                const float fW = d.funnelW / float(1 << chromaShiftW(format, p));
                const float fH = d.funnelH / float(1 << chromaShiftH(format, p));
                const int sW = d.slideW >> chromaShiftW(format, p);
                const int sH = d.slideH >> chromaShiftH(format, p);
                if (vertical)
                    drawRowFunnel(planes, {d.second, fH, fW, sH, planes.out.width, planes.out.height}, o.dir == Bottom);
                else
                    drawColumnFunnel(planes, {d.second, fW, fH, sW, planes.out.height, planes.out.width},
                                     o.dir == Right);
            }
        });
        return out;
    }
};

}  // namespace

const FilterRegistration funnelRegistration{"Funnel", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;",
                                            &filterOps<Funnel>};

}  // namespace morvane
