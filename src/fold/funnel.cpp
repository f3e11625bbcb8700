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

// A line squeezed about plane-0 sample `centre` by `factor`, on a plane of
// its rule (shift): destination sample x of the plane shows what the
// plane-0 sample at the top-left of its block shows, plane-0 offset
// d = (x << shift) - centre from the centre, which is the source sample
// centre + trunc(factor * d) (- trunc(factor * -d) below the centre), taken
// to the plane.
inline int squeezedSource(int x, int centre, int shift, double factor) {
    const int d = (x << shift) - centre;
    const int p = d < 0 ? -static_cast<int>(factor * -d) : static_cast<int>(factor * d);
    return (centre + p) >> shift;
}

// Funnels at the top and bottom edges: the lines are rows. Each row of the
// plane shows what the plane-0 row at the top of its block shows: clip A's
// or clip B's own row, or that funnel line, whose squeeze covers the plane's
// samples whose top-left plane-0 sample it covers.
template <typename T>
void drawRowFunnel(const Planes<T> &p, const PlaneFunnel &f, bool bottom, const ChromaRule &rule) {
    const int w = p.out.width;
    const int w0 = f.length;
    const int h0 = f.lines;
    auto lineOf = [&](int y) { return bottom ? h0 - 1 - y : y; };  // rows of plane 0, and back
    const int last = f.lastLine(false);
    const int kept = f.firstKept();
    for (int y = 0; y < p.out.height; y++) {
        T *out = p.out.row(y);
        const int i = lineOf(rule.lumaY(y));
        if (i >= kept) {
            copyRowPiece(out, p.a.row(y), 0, w);
            continue;
        }
        const T *b = p.b.row(y);
        if (i < 1 || i > last) {
            copyRowPiece(out, b, 0, w);
            continue;
        }
        const FunnelLine line = f.line(i);
        const Span span = spanOf(line, w0);
        const int first = rule.ownXFrom(span.first);
        const int end = rule.ownXFrom(span.end);
        copyRowPiece(out, b, 0, first);
        const T *a = p.a.row(rule.ownY(lineOf(f.source(i))));
        const int centre = rule.ownX(w0 / 2);
        if (end > first && rule.lumaX(centre) == w0 / 2) {
            // The plane's centre is the top of a block: its line is squeezed
            // about it by the plane-0 factor, which puts every sample after
            // the centre where squeezedSource does and those before it
            // within one sample of there (at the block of the plane-0
            // source, rounded toward the centre).
            resampleSingleRow(2 * (centre - first + 1), a + centre, out + centre, line.factor);
        } else {
            for (int x = first; x < end; x++)
                out[x] = a[squeezedSource(x, w0 / 2, rule.shiftW, line.factor)];
        }
        copyRowPiece(out, b, std::max(end, first), w);
    }
}

// The funnel columns 1 .. last of plane 0, on a plane of its rule: each
// column of the plane whose top-left plane-0 column is a funnel line holds
// that line's squeeze about the middle row, over the plane's rows whose
// top-left plane-0 row it covers, each from the source row squeezedSource
// gives. Walking a column touches a new cache line on every row, so the
// columns are drawn a fan at a time, row by row (resampleColumnFan): each
// row of the fan is one short run, and the rows it reads lie close
// together. On planes whose middle row is the top of a block (plane 0 and
// the colour planes of even halves) rows middle + d and middle - d lie
// d << shift plane-0 rows from the plane-0 middle, which is the fan's
// squeeze; the reaches grow from the edge inward, as a fan's must.
constexpr int kColumnsTogether = 32;

// The funnel columns of plane-0 lines 1 .. last, in order from the edge.
template <typename T>
void drawFunnelColumns(const Planes<T> &p, const PlaneFunnel &f, bool right, int last, const ChromaRule &rule) {
    const int w = p.out.width;
    const int w0 = f.lines;
    const int middle0 = f.length / 2;
    const int middle = rule.ownY(middle0);
    const bool evenHalves = rule.lumaY(middle) == middle0;
    FanColumn block[kColumnsTogether];
    int n = 0;
    auto drawBlock = [&] {
        resampleColumnFan(block, n, rule.shiftH, p.a.row(middle), p.a.stride, p.a.width, p.out.row(middle),
                          p.out.stride);
        n = 0;
    };
    // Columns of the plane from the edge inward, and the plane-0 line of each.
    for (int step = 0; step < w; step++) {
        const int x = right ? w - 1 - step : step;
        const int i = right ? w0 - 1 - rule.lumaX(x) : rule.lumaX(x);
        if (i < 1)
            continue;
        if (i > last)
            break;
        const FunnelLine line = f.line(i);
        const int half = line.count / 2;
        if (half < 1)
            continue;
        const int from = rule.ownX(right ? w0 - 1 - f.source(i) : f.source(i));
        if (!evenHalves) {
            const int end = rule.ownYFrom(middle0 + half);
            for (int y = rule.ownYFrom(middle0 - (half - 1)); y < end; y++)
                p.out.row(y)[x] = p.a.row(squeezedSource(y, middle0, rule.shiftH, line.factor))[from];
            continue;
        }
        block[n++] = {x, from, (half - 1) >> rule.shiftH, line.factor};
        if (n == kColumnsTogether)
            drawBlock();
    }
    if (n > 0)
        drawBlock();
}

// Funnels at the left and right edges: the lines are columns, each squeezed
// about the middle row. The plane is built row by row around them: in row y
// the funnel columns whose squeeze reaches the plane-0 row at the top of its
// blocks form one run next to the columns of clip A's own picture (first
// half) or clip B (second half).
template <typename T>
void drawColumnFunnel(const Planes<T> &p, const PlaneFunnel &f, bool right, const ChromaRule &rule) {
    const int w0 = f.lines;
    const int h0 = f.length;
    const int last = f.lastLine(true);
    const int kept = f.firstKept();
    // Plane-0 lines i .. end - 1 counted from the edge, as a run of the
    // plane's columns.
    auto columns = [&](int i, int end, int &first, int &stop) {
        first = rule.ownXFrom(right ? w0 - end : i);
        stop = rule.ownXFrom(right ? w0 - i : end);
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
    for (int y = 0; y < p.out.height; y++) {
        T *out = p.out.row(y);
        const int reached = std::max(1, firstReaching(std::abs(rule.lumaY(y) - h0 / 2)));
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
        if (kept < w0) {
            columns(kept, w0, first, stop);
            copyRowPiece(out, p.a.row(y), first, stop);
        }
    }
    drawFunnelColumns(p, f, right, std::min(last, kept - 1), rule);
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

        // Clip B behind the funnel, with its properties. Every plane follows
        // plane 0's funnel: a colour sample shows what the plane-0 sample at
        // the top-left of its block shows.
        NewFrame out = newOutputFrame(call, call.frameB);
        const PlaneFunnel funnel = vertical ? PlaneFunnel{d.second, d.funnelH, d.funnelW, d.slideH, w0, h0}
                                            : PlaneFunnel{d.second, d.funnelW, d.funnelH, d.slideW, h0, w0};
        withSampleWidth(format->bytesPerSample, [&]<typename T>() {
            for (int p = 0; p < format->numPlanes; p++) {
                const Planes<T> planes{writePlane<T>(&out, p), readPlane<T>(call.frameA, p),
                                       readPlane<T>(call.frameB, p)};
                const ChromaRule rule = chromaRuleOf(format, p);
                if (vertical)
                    drawRowFunnel(planes, funnel, o.dir == Bottom, rule);
                else
                    drawColumnFunnel(planes, funnel, o.dir == Right, rule);
            }
        });
        return out;
    }
};

}  // namespace

const FilterRegistration funnelRegistration{"Funnel", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;",
                                            &filterOps<Funnel>};

}  // namespace morvane
