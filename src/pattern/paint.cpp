// Paint: clip B is painted over clip A in one of four patterns: a fence of two
// rails and slanted pickets put up one by one, brush strokes, rings that
// accumulate, or a wall of bricks rising from the bottom. Every painted sample
// comes from the same place of clip B's frame.
#include "pattern/paint.h"
#include "pattern/random_draw.h"
#include "pattern/row_pieces.h"
#include "transition/filters.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace morvane {

namespace {

enum PaintStyle { Fence = 1, Strokes, Rings, Bricks };

// A remainder by a modulus of the first plane carried over to a plane with
// shift sW, such as 3 >> sW. Shifts of 2 or more make some of them 0; those
// terms are taken as 0, which is what a modulus of 1 gives.
int planeModulus(int modulus, int shiftW) {
    return std::max(modulus >> shiftW, 1);
}

// The plane of the output being painted and the same plane of both clips,
// as samples of type T (a type of the sample's width).
template <typename T>
struct PaintPlanes {
    PlaneView<const T> src;   // clip B
    PlaneView<const T> base;  // clip A
    PlaneView<T> dst;
    int shiftW;
    int shiftH;

    // Output row y: clip B's row where the mask is set, clip A's elsewhere;
    // all of clip A's when nothing is marked.
    template <typename Mask>
    void putRow(int y, const Mask &mask) const {
        if (!mask.any)
            std::memcpy(dst.row(y), base.row(y), size_t(dst.width) * sizeof(T));
        else
            mask.blend(dst.row(y), base.row(y), src.row(y));
    }
};

// The sample-width instances of the painting loops, chosen once per frame.
template <typename Fn>
void forEachPlane(const RenderCall &call, NewFrame &out, Fn &&fn) {
    const Format *format = &call.d.viA.format;
    withSampleWidth<uint32_t>(format->bytesPerSample, [&]<typename T>() {
        for (int p = 0; p < format->numPlanes; p++) {
            const PaintPlanes<T> planes{readPlane<T>(call.frameB, p), readPlane<T>(call.frameA, p),
                                        writePlane<T>(&out, p), chromaShiftW(format, p), chromaShiftH(format, p)};
            fn(planes);
        }
    });
}

struct FrameSize {
    int width;
    int height;
    int n;  // overlap frames
};

// One picket: row t of it puts column j at (r0 + t + j mod m10, left[t] + j)
// for j < columns. The last row and column of the plane are never painted,
// nor columns left of the plane.
struct Picket {
    int r0;
    std::vector<int> left;  // per row of the picket
};

// Where clip B shows on the output row being put together: all bits set in
// a sample's entry, else none. T is the unsigned type of a sample's width.
template <typename T>
struct RowMask {
    std::vector<T> on;
    std::vector<T> comb;  // from a picket's left edge: set except at multiples of m10
    bool any = false;

    void clear() {
        if (any)
            std::fill(on.begin(), on.end(), T(0));
        any = false;
    }
    void set(int c) {
        on[size_t(c)] = T(~T(0));
        any = true;
    }
    void setRun(int first, int end) {
        if (first < end) {
            std::fill(on.begin() + first, on.begin() + end, T(~T(0)));
            any = true;
        }
    }
    // The row from clip B where marked and from clip A elsewhere: the marks
    // are whole samples of set bits, so the row blends byte by byte.
    void blend(T *to, const T *fromA, const T *fromB) const {
        blendRow(reinterpret_cast<uint8_t *>(to), reinterpret_cast<const uint8_t *>(fromA),
                 reinterpret_cast<const uint8_t *>(fromB), reinterpret_cast<const uint8_t *>(on.data()),
                 on.size() * sizeof(T));
    }
};

// Marks output row R of a picket. It takes the picket's rows t = R - r0 - d
// for d = 0 .. m10 - 1, each with the columns j = d (mod m10): where those
// m10 rows all start at the same column, together they are one run; where
// the left edge steps one column right among them, a run with a gap at every
// m10-th column from the edge (see below); otherwise column by column.
template <typename T>
void markPicketRow(RowMask<T> &mask, const Picket &picket, int R, int columns, int m10, int pw) {
    const int height = int(picket.left.size());
    const int r0 = picket.r0;
    if (R < r0 || R >= r0 + height + m10 - 1)
        return;
    auto firstColumn = [&](int s) { return std::max(0, -s); };
    auto endColumn = [&](int s) { return std::min(columns, pw - 1 - s); };
    const int tLo = std::max(0, R - r0 - (m10 - 1));
    const int tHi = std::min(height - 1, R - r0);
    const int a = picket.left[size_t(tLo)];
    // Left edges only move one way down a picket, so equal ends mean equal
    // all through.
    if (tHi - tLo == m10 - 1 && picket.left[size_t(tHi)] == a) {
        mask.setRun(a + firstColumn(a), a + endColumn(a));
        return;
    }
    if (tHi - tLo == m10 - 1 && picket.left[size_t(tHi)] == a + 1) {
        // Rows t < tS start at column a, the others at a + 1. Counted from a,
        // the first rows give the columns e = d (mod m10) for their d from
        // dS = R - r0 - tS + 1 to m10 - 1, the others e = d + 1 for d from 0
        // to dS - 1: where both reach, every column but the multiples of m10.
        int tS = tLo + 1;
        while (picket.left[size_t(tS)] == a)
            tS++;
        const int dS = R - r0 - tS + 1;  // 1 .. m10 - 1
        const int firstA = firstColumn(a), endA = endColumn(a);
        const int firstB = firstColumn(a + 1) + 1, endB = endColumn(a + 1) + 1;
        auto covered = [&](int e) {
            const int r = e % m10;
            return (e >= firstA && e < endA && r >= dS) || (e >= firstB && e < endB && r >= 1 && r <= dS);
        };
        const int lo = std::min(firstA, firstB), hi = std::max(endA, endB);
        const int midLo = std::max(firstA, firstB), midHi = std::min(endA, endB);
        for (int e = lo; e < std::min(midLo, hi); e++)
            if (covered(e))
                mask.set(a + e);
        if (midLo < midHi) {
            T *on = mask.on.data() + a;
            const T *comb = mask.comb.data();
            for (int e = midLo; e < midHi; e++)
                on[e] |= comb[e];
            mask.any = true;
        }
        for (int e = std::max(midHi, midLo); e < hi; e++)
            if (covered(e))
                mask.set(a + e);
        return;
    }
    for (int t = tLo; t <= tHi; t++) {
        const int s = picket.left[size_t(t)];
        const int d = R - r0 - t;
        const int first = firstColumn(s);
        const int start = first > d ? d + (first - d + m10 - 1) / m10 * m10 : d;
        const int end = endColumn(s);
        for (int j = start; j < end; j += m10)
            mask.set(s + j);
    }
}

// Two rails across the picture, ragged at both edges, then one picket a
// frame: parallelograms stepP wide and 8/9 of the plane high whose left edge
// drifts right by `slant` over their height, with ragged tops and bottoms.
// Each row is put together once: where the rails and pickets show clip B is
// marked, and the row taken from clip B there and from clip A elsewhere.
template <typename T>
void paintFence(const PaintPlanes<T> &pl, const FrameSize &f, const std::vector<int> &order, int k) {
    const int pw = pl.dst.width;
    const int ph = pl.dst.height;
    const int base = std::max(f.height / 16, 8) >> pl.shiftH;
    const float step = std::max(float(f.width) / float(f.n), 4.0f);
    const float stepP = step / float(1 << pl.shiftW);
    const float slant = (float(pw) - stepP) / float(f.n);
    const int height = (8 * ph) / 9;
    const int m4 = planeModulus(4, pl.shiftW);
    const int m3 = planeModulus(3, pl.shiftW);
    const int m2 = planeModulus(2, pl.shiftW);
    const int m10 = planeModulus(10, pl.shiftW);
    const int columns = int(std::ceil(stepP));  // j = 0, 1, ... while j < stepP

    std::vector<Picket> pickets(static_cast<size_t>(k));
    for (int q = 0; q < k; q++) {
        const int x = int(stepP * float(order[size_t(q)]));
        pickets[size_t(q)].r0 = order[size_t(q) + 1] % 10;
        pickets[size_t(q)].left.resize(size_t(std::max(height, 0)));
        for (int t = 0; t < height; t++)
            pickets[size_t(q)].left[size_t(t)] = int(float(x) + float(t) * slant / float(height));
    }
    RowMask<T> mask;
    mask.on.assign(size_t(pw), T(0));
    mask.comb.resize(size_t(std::max(columns, 0)) + size_t(m10) + 1);
    for (size_t e = 0; e < mask.comb.size(); e++)
        mask.comb[e] = e % size_t(m10) == 0 ? T(0) : T(~T(0));

    // The rails: column c covers rows top + c mod mTop to that plus base +
    // c mod m4, rows past the plane left out. True where the rows every
    // column covers take the whole row.
    auto railRow = [&](int y, int top, int mTop) {
        if (y < top || y >= top + mTop - 1 + base + m4 - 1)
            return false;
        if (y >= top + mTop - 1 && y < top + base)
            return true;
        int cTop = 0, cLen = 0;  // c mod mTop, c mod m4
        for (int c = 0; c < pw; c++) {
            const int from = top + cTop;
            if (y >= from && y < from + base + cLen)
                mask.set(c);
            cTop = cTop + 1 == mTop ? 0 : cTop + 1;
            cLen = cLen + 1 == m4 ? 0 : cLen + 1;
        }
        return false;
    };

    const size_t rowBytes = size_t(pw) * sizeof(T);
    for (int y = 0; y < ph; y++) {
        T *dst = pl.dst.row(y);
        const T *fromA = pl.base.row(y);
        const T *fromB = pl.src.row(y);
        mask.clear();
        if (railRow(y, ph / 4, m3) || railRow(y, (3 * ph) / 4, m2)) {
            std::memcpy(dst, fromB, rowBytes);
            continue;
        }
        if (y < ph - 1)
            for (const Picket &picket : pickets)
                markPicketRow(mask, picket, y, columns, m10, pw);
        if (!mask.any) {
            std::memcpy(dst, fromA, rowBytes);
            continue;
        }
        mask.blend(dst, fromA, fromB);
    }
}

// One stroke in a plane: its columns x0 .. x0 + top.size() - 1 and the row
// its band starts on in each. The start only moves down to the right, so
// the columns whose band takes row y are one stretch: those with top <= y
// less those with top <= y - thickness, counted up front. For the ragged
// end, where a column takes the rows t of the band with t mod m4 of at
// least need, each column's top mod m4 and need (0 before the ragged end)
// as bytes, then both again from the last column back, for the mirror image.
struct Stroke {
    int x0;
    std::vector<int> top;
    std::vector<uint8_t> phase, need;
    std::vector<uint8_t> phaseBack, needBack;
    std::vector<int> upTo;  // upTo[r]: the columns with top <= top[0] + r

    // The columns with top <= y.
    int columnsUpTo(int y) const {
        const int r = y - top.front();
        return r < 0 ? 0 : r >= int(upTo.size()) ? int(top.size()) : upTo[size_t(r)];
    }
};

// Sets on[i], i < count, where row y of the band reaches: t = y - top[i]
// has t mod m4 of at least need[i], m4 = phaseMask + 1 a power of two, so
// that the low bits of y and of top[i] (phase[i]) tell.
template <typename T>
void markStrokeColumns(T *__restrict on, const uint8_t *__restrict phase, const uint8_t *__restrict need, int count,
                       int y, int phaseMask) {
    const uint8_t yPhase = uint8_t(y & phaseMask), bits = uint8_t(phaseMask);
    for (int i = 0; i < count; i++)
        on[i] |= T(T(0) - T(uint8_t((yPhase - phase[i]) & bits) >= need[i]));
}

// k + 1 brush strokes, each a band hs rows thick descending by 2 * hs rows
// every len0 columns, with a ragged right end, mirrored about the vertical
// centre line. Column x of a stroke takes the rows trunc(y0 + hs * 2x /
// len0) + t for the t < hs whose ragged end reaches past x, x < x0 + len0 +
// (t mod m4) * amp, and never the first row; column pw - x takes the same
// rows for x > 0. Each output row is put together once: clip A's row with
// clip B where a stroke takes it.
template <typename T>
void paintStrokes(const PaintPlanes<T> &pl, const FrameSize &f, const std::vector<int> &order, int k) {
    const int pw = pl.dst.width;
    const int ph = pl.dst.height;
    const float hs = float(ph) / float(f.n);
    const int len0 = (pw / 16) & ~1;
    const int amp = pw / 10;
    const int m4 = 4 >> pl.shiftW;  // 0: the ragged term is 0
    int thickness = 0;              // the t with t < hs
    while (float(thickness) < hs)
        thickness++;
    const int reach = m4 > 0 ? std::min(m4 - 1, thickness - 1) : 0;  // the largest t mod m4
    const int phaseMask = std::max(m4 - 1, 0);                       // m4 is a power of two
    std::vector<Stroke> strokes;
    // Without len0 the slope of a stroke has no value on such a plane: no strokes.
    for (int i = 0; i <= k && len0 > 0; i++) {
        Stroke s;
        s.x0 = int(int64_t(order[size_t(i)]) * pw / (10 * int64_t(f.n))) & ~1;
        const int y0 = int(hs * float(order[size_t(i) + 1]));
        const int xEnd = int(std::min<int64_t>(int64_t(s.x0) + len0 + int64_t(reach) * amp, pw));
        for (int x = s.x0; x < xEnd; x++) {
            s.top.push_back(int(float(y0) + hs * 2.0f * float(x) / float(len0)));
            s.phase.push_back(uint8_t(s.top.back() & phaseMask));
            // Past x0 + len0, amp > 0 and m4 > 1; need < m4.
            s.need.push_back(uint8_t(x - s.x0 < len0 ? 0 : (x - s.x0 - len0) / amp + 1));
        }
        if (s.top.empty())
            continue;
        s.phaseBack.assign(s.phase.rbegin(), s.phase.rend());
        s.needBack.assign(s.need.rbegin(), s.need.rend());
        s.upTo.assign(size_t(s.top.back() - s.top.front() + 1), 0);
        for (int t : s.top)
            s.upTo[size_t(t - s.top.front())]++;
        for (size_t r = 1; r < s.upTo.size(); r++)
            s.upTo[r] += s.upTo[r - 1];
        strokes.push_back(std::move(s));
    }
    RowMask<T> mask;
    mask.on.assign(size_t(pw), T(0));
    for (int y = 0; y < ph; y++) {
        for (const Stroke &s : strokes) {
            const int columns = int(s.top.size());
            const int lo = s.columnsUpTo(y - thickness), hi = s.columnsUpTo(y);
            if (y == 0 || lo >= hi)
                continue;
            markStrokeColumns(mask.on.data() + s.x0 + lo, s.phase.data() + lo, s.need.data() + lo, hi - lo, y,
                              phaseMask);
            mask.any = true;
            // Column x0 + j mirrored to pw - x0 - j, which is column
            // pw - x0 - columns + 1 + i for i = columns - 1 - j counted back.
            const int backLo = columns - hi, backHi = columns - std::max(lo, s.x0 == 0 ? 1 : 0);
            const int mirrorAt = pw - s.x0 - columns + 1;
            if (backLo < backHi)
                markStrokeColumns(mask.on.data() + mirrorAt + backLo, s.phaseBack.data() + backLo,
                                  s.needBack.data() + backLo, backHi - backLo, y, phaseMask);
        }
        pl.putRow(y, mask);
        mask.clear();
    }
}

// One ring in first-plane samples: the samples whose squared distance d2
// from the centre lies between innerRadius^2 and radius^2, as the disc
// primitives copy them in place: never on the first or last row or column,
// nor on column cx + radius or row cy + radius.
struct Ring {
    int cx, cy, radius;
    int xs, xe, ys, ye;  // the columns xs <= x < xe and rows ys <= y < ye it may reach
    // For a row |i| rows from the centre, |i| <= radius: the columns with
    // outer[|i|] >= |j| >= hole[|i|] (the inside, |j| < hole, is left).
    const int *outer;
    const int *hole;
};

// False for a ring that draws nothing (wider than its radius, or off the
// frame). Otherwise fills its tables, radius + 1 entries each from `tables`,
// row by row without a square root.
bool ringOf(int radius, int cx, int cy, int ringWidth, int w0, int h0, int *tables, Ring &ring) {
    if (ringWidth > radius || cx + radius < 0 || cx - radius >= w0 || cy + radius < 0 || cy - radius >= h0)
        return false;
    ring = {cx, cy, radius, std::max(cx - radius, 1), std::min(cx + radius, w0 - 1), std::max(cy - radius, 1),
            std::min(cy + radius, h0 - 1), tables, tables + radius + 1};
    if (ring.xs >= ring.xe || ring.ys >= ring.ye)
        return false;
    const int64_t r2 = int64_t(radius) * radius;
    const int64_t innerRadius = ringWidth > 0 ? radius - ringWidth : 0;
    const int64_t inner2 = innerRadius * innerRadius;
    int64_t o = radius, h = innerRadius;
    for (int64_t i = 0; i <= radius; i++) {
        while (o * o + i * i > r2)
            o--;
        while (h > 0 && (h - 1) * (h - 1) + i * i >= inner2)
            h--;
        tables[i] = int(o);
        tables[radius + 1 + i] = int(h);
    }
    return true;
}

// The runs [begin, end) of first-plane row y a ring covers: one, two (left
// and right of its inside) or none.
int ringRuns(const Ring &r, int y, int runs[4]) {
    if (y < r.ys || y >= r.ye)
        return 0;
    const int i = std::abs(y - r.cy);
    const int outer = r.outer[i], hole = r.hole[i];
    auto clipped = [&](int b, int e, int *run) {
        run[0] = std::max(b, r.xs);
        run[1] = std::min(e, r.xe);
        return run[0] < run[1] ? 2 : 0;
    };
    if (hole == 0)
        return clipped(r.cx - outer, r.cx + outer + 1, runs);
    if (hole > outer)
        return 0;
    const int n = clipped(r.cx - outer, r.cx - hole + 1, runs);
    return n + clipped(r.cx + hole, r.cx + outer + 1, runs + n);
}

// k + 1 rings of width 2 W0 / N, each radius adding it in as the variant
// says. They copy from the same place of clip B, so each output row is put
// together once: clip A's row with clip B where one of the rings' runs is
// marked. A sample of the second and third planes is copied when the
// first-plane position on its subsampling grid is.
void paintRings(const RenderCall &call, NewFrame &out, const FrameSize &f, const std::vector<int> &order,
                const PaintVariant &variant) {
    const Format *format = &call.d.viA.format;
    int ringWidth = int(2.0 * f.width / f.n);
    int addend = 2 * ringWidth;
    if (variant.ringAddend == RingAddend::TwiceUnroundedWidth) {
        const float unrounded = float(2.0 * f.width / f.n);
        ringWidth = int(unrounded);
        addend = int(2.0 * double(unrounded));
    }
    struct Placed {
        int cx, cy, radius;
    };
    std::vector<Placed> placed;
    size_t tableSize = 0;
    for (int i = 0; i <= call.k; i++) {
        const int cx = int(int64_t(order[size_t(i) + 1]) * f.width / f.n);
        const int cy = int(int64_t(order[size_t(i) + 2]) * f.height / f.n);
        const int radius = int(int64_t(order[size_t(i)]) * f.height / (4 * int64_t(f.n))) + addend;
        placed.push_back({cx, cy, radius});
        tableSize += 2 * (size_t(std::max(radius, 0)) + 1);
    }
    std::vector<int> tables(tableSize);
    std::vector<Ring> rings;
    size_t at = 0;
    for (const Placed &pl : placed) {
        Ring ring;
        if (ringOf(pl.radius, pl.cx, pl.cy, ringWidth, f.width, f.height, tables.data() + at, ring))
            rings.push_back(ring);
        at += 2 * (size_t(std::max(pl.radius, 0)) + 1);
    }
    withSampleWidth<uint32_t>(format->bytesPerSample, [&]<typename T>() {
        RowMask<T> mask;
        const int planes = format->numPlanes == 1 ? 1 : 3;
        for (int p = 0; p < planes; p++) {
            const PlaneView<const T> a = readPlane<T>(call.frameA, p);
            const PlaneView<const T> b = readPlane<T>(call.frameB, p);
            const PlaneView<T> dst = writePlane<T>(&out, p);
            const int sW = p == 0 ? 0 : chromaShiftW(format, 1), sH = p == 0 ? 0 : chromaShiftH(format, 1);
            const int maskW = (1 << sW) - 1;
            mask.on.assign(size_t(dst.width), T(0));
            mask.any = false;
            for (int y = 0; y < dst.height; y++) {
                mask.clear();
                const int64_t first = int64_t(y) << sH;  // the first-plane row on the grid
                for (const Ring &ring : rings) {
                    int runs[4];
                    const int n = first < f.height ? ringRuns(ring, int(first), runs) : 0;
                    for (int r = 0; r < n; r += 2) {
                        // The grid columns of the run: multiples of 2^sW.
                        const int begin = (runs[r] + maskW) >> sW;
                        const int end = std::min(((runs[r + 1] - 1) >> sW) + 1, dst.width);
                        mask.setRun(begin, end);
                    }
                }
                T *to = dst.row(y);
                const T *fromA = a.row(y);
                const T *fromB = b.row(y);
                if (!mask.any) {
                    std::memcpy(to, fromA, size_t(dst.width) * sizeof(T));
                    continue;
                }
                mask.blend(to, fromA, fromB);
            }
        }
    });
}

// Columns [begin, end) of a plane row.
struct Run {
    int begin;
    int end;
};

// Sorts runs by their first column and joins those that meet or overlap.
void joinRuns(std::vector<Run> &runs) {
    std::sort(runs.begin(), runs.end(), [](Run x, Run y) { return x.begin < y.begin; });
    size_t kept = 0;
    for (const Run &r : runs) {
        if (kept > 0 && r.begin <= runs[kept - 1].end)
            runs[kept - 1].end = std::max(runs[kept - 1].end, r.end);
        else
            runs[kept++] = r;
    }
    runs.resize(kept);
}

// The plane rows a row of bricks covers and the plane columns its bricks
// take, joined.
struct BrickRow {
    int firstRow, lastRow;
    std::vector<Run> runs;
};

// A wall of k rows of bricks whose top rises by bh rows a frame; lower rows
// are longer, odd rows shifted by half a brick, and the last column and row
// of every brick cell (the mortar) stay clip A's, as do the lowest bh rows.
// A sample of another plane shows clip B when a first-plane position behind
// it does. Each output row is put together once from clip A's row and the
// bricks' runs of clip B.
template <typename T>
void paintBricks(const PaintPlanes<T> &pl, const FrameSize &f, int k) {
    const int pw = pl.dst.width;
    const int ph = pl.dst.height;
    const int bw = f.width / f.n + 1;
    const int bh = f.height / f.n;
    const int top = int(f.height - (wide(k) + 1) * bh);
    // Rows of bricks under 2 rows high are all mortar: on an overlap of more
    // frames than half the height no brick shows.
    const int rows = bh >= 2 ? k : 0;
    std::vector<BrickRow> wall;  // from the top down
    for (int j = 0; j < rows; j++) {
        const int xs = ((j % 2) * bw) / 2;
        const int firstRow = top + j * bh;
        const int lastRow = firstRow + bh - 2;  // first-plane rows of the band
        BrickRow band{firstRow >> pl.shiftH, std::min(lastRow >> pl.shiftH, ph - 1), {}};
        const int64_t rowEnd = xs + bw * (wide(k) + 1 + j) - 1;
        for (int64_t x = xs; x < rowEnd && x < f.width; x += bw) {
            const int last = int(std::min<int64_t>(x + bw - 2, f.width - 1));
            const int begin = int(x) >> pl.shiftW, end = std::min((last >> pl.shiftW) + 1, pw);
            if (last >= x && begin < end)
                band.runs.push_back({begin, end});
        }
        joinRuns(band.runs);
        if (!band.runs.empty() && band.firstRow <= band.lastRow)
            wall.push_back(std::move(band));
    }
    std::vector<Run> shared;  // a row where two bands of bricks meet
    std::vector<RowPiece> pieces;
    size_t next = 0;  // the first band not above the row
    for (int y = 0; y < ph; y++) {
        while (next < wall.size() && wall[next].lastRow < y)
            next++;
        const std::vector<Run> *runs = nullptr;
        if (next < wall.size() && wall[next].firstRow <= y) {
            runs = &wall[next].runs;
            if (next + 1 < wall.size() && wall[next + 1].firstRow <= y) {
                shared.clear();
                for (size_t b = next; b < wall.size() && wall[b].firstRow <= y; b++)
                    shared.insert(shared.end(), wall[b].runs.begin(), wall[b].runs.end());
                joinRuns(shared);
                runs = &shared;
            }
        }
        const uint8_t *fromB = reinterpret_cast<const uint8_t *>(pl.src.row(y));
        pieces.clear();
        if (runs)
            for (const Run &r : *runs)
                pieces.push_back({r.begin, r.end, fromB + size_t(r.begin) * sizeof(T)});
        composeRow(reinterpret_cast<uint8_t *>(pl.dst.row(y)), reinterpret_cast<const uint8_t *>(pl.base.row(y)), pw,
                   int(sizeof(T)), pieces.data(), int(pieces.size()));
    }
}

struct Paint {
    static constexpr const char *name = "Paint";
    using Variant = PaintVariant;
    struct Options {
        int style;
        PaintVariant variant;  // how this build sizes its rings
        // Styles 1 to 3: a permutation of 0 .. N - 1 followed by copies of
        // its first three entries. Empty for bricks.
        std::vector<int> paintOrder;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &d, Options &o) {
        o.style = in.integer("style", Fence);
        if (o.style < Fence || o.style > Bricks)
            return "Paint: valid values for style are 1 for fence, 2 for paint, 3 for rings and 4 for bricks ";
        if (o.style != Bricks)
            o.paintOrder.resize(size_t(d.overlapFrames) + 3);
        return nullptr;
    }

    // The order is drawn with rand(), which the library never seeds: a draw
    // that repeats an earlier slot is drawn again for the same slot.
    static void init(const TransitionData &d, Options &o) {
        if (o.paintOrder.empty())
            return;
        const int n = d.overlapFrames;
        std::vector<char> drawn(size_t(n), 0);
        for (int i = 0; i < n;) {
            const int candidate = randomBelow(n);
            if (drawn[size_t(candidate)])
                continue;
            drawn[size_t(candidate)] = 1;
            o.paintOrder[size_t(i++)] = candidate;
        }
        for (int i = 0; i < 3; i++)
            o.paintOrder[size_t(n + i)] = o.paintOrder[size_t(i)];
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const FrameSize f{call.frameA->width(0), call.frameA->height(0), call.d.overlapFrames};
        const int k = call.k;
        if (o.style == Bricks && k == 0)
            return call.frameA;  // no brick yet
        NewFrame out = newOutputFrame(call, call.frameA);
        switch (o.style) {
        case Fence:
            forEachPlane(call, out, [&](const auto &pl) { paintFence(pl, f, o.paintOrder, k); });
            break;
        case Strokes:
            forEachPlane(call, out, [&](const auto &pl) { paintStrokes(pl, f, o.paintOrder, k); });
            break;
        case Rings:
            paintRings(call, out, f, o.paintOrder, o.variant);
            break;
        default:
            forEachPlane(call, out, [&](const auto &pl) { paintBricks(pl, f, k); });
            break;
        }
        return out;
    }
};

}  // namespace

const FilterRegistration paintRegistration{"Paint", "clip:clip;clipb:clip;overlap:float:opt;style:int:opt;",
                                           &filterOps<Paint>};

}  // namespace morvane
