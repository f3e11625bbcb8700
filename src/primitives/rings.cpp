#include "primitives/rings.h"

#include "primitives/ring_kernels.h"
#include "primitives/roots.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace morvane {

namespace {

// One ring of a sweep, as its rows need it.
struct RingTurn {
    int64_t outer;  // R^2
    int64_t inner;  // (R - width)^2
    TurnAngle a;
    int x0, x1, y0, y1;  // the window of the disc of radius R
    bool drawn;          // false when the ring draws nothing
};

// The sweep worked out once per call: the aligned centre and, for the rings
// 2, 3, ... (the first has no hole left and draws nothing), their windows
// and angles.
struct SweepPlan {
    int centreX, centreY;
    int ringWidth;
    int64_t farX;                 // the farthest any window column lies from the centre
    std::vector<RingTurn> rings;  // rings[i] has radius (i + 2) * ringWidth

    explicit SweepPlan(const RingSweep &s) : ringWidth(s.ringWidth) {
        const DiscTurn centred{s.w, s.h, s.w / 2, s.h / 2, 0, 0};
        const TurnWindow c = turnWindowOf(centred);
        centreX = c.centreX;
        centreY = c.centreY;
        farX = std::max<int64_t>(0, std::max<int64_t>(int64_t(centreX) - 1, int64_t(s.w) - 2 - centreX));
        if (ringWidth <= 0)
            return;
        for (int64_t r = 2 * int64_t(ringWidth); r < s.limit; r += ringWidth) {
            const int angle = int((r + 4 * int64_t(s.k)) % 360) * s.dir;
            const TurnWindow w = turnWindowOf(DiscTurn{s.w, s.h, s.w / 2, s.h / 2, int(r), angle});
            RingTurn ring{};
            ring.drawn = !w.empty() && ringWidth < w.radius;
            if (ring.drawn) {
                const int64_t radius = w.radius, in = radius - ringWidth;
                ring.outer = radius * radius;
                ring.inner = in * in;
                ring.a = turnAngleOf(angle);
                ring.x0 = w.x0;
                ring.x1 = w.x1;
                ring.y0 = w.y0;
                ring.y1 = w.y1;
            }
            rings.push_back(ring);
        }
    }
};

// Where the positions of one plane lie among the first plane's: the plane's
// sample (c, r) stands for first-plane position (c << shiftW, r << shiftH),
// and reads its source (sx, sy) at (sx >> shiftW, sy >> shiftH), only where
// that lies below sxLimit and syLimit (first-plane units).
struct PlaneGrid {
    int shiftW, shiftH;
    int cols, rows;
    int64_t sxLimit, syLimit;
};

// The sources of one row, column by column (sy = -1: none, the base), and
// the kernel that fills them.
struct RowSources {
    int32_t *sx;  // kSourcesSlack entries longer than the row
    int32_t *sy;
    void (*turnedSources)(const RingRow *, int, int32_t *, int32_t *);
    std::vector<RingRow> left, right, overdrawn;  // the left side from the centre out
    bool onLeft;
};

// The part of one ring on one row: offsets hole <= |dx| <= reach.
struct RingSpan {
    const RingTurn *ring;
    int64_t hole, reach;
};

// Columns c0 .. c1 - 1 of a row of the ring, to be turned with the row's
// other runs at once. Overdrawn columns, which another ring has drawn
// already, keep that ring's source unless this one passes; they are turned
// after the row's runs, into a buffer of their own.
inline void turnRun(const RingTurn &g, const SweepPlan &plan, const PlaneGrid &grid, int64_t dy, int c0, int c1,
                    bool overdraw, RowSources &row) {
    const RingRow run{g.a.cos,
                      g.a.sin,
                      double(dy) * g.a.sin,
                      double(dy) * g.a.cos,
                      plan.centreX,
                      plan.centreY,
                      grid.shiftW,
                      g.x0,
                      int32_t(std::min<int64_t>(int64_t(g.x1) - 1, grid.sxLimit)),
                      g.y0,
                      int32_t(std::min<int64_t>(int64_t(g.y1) - 1, grid.syLimit)),
                      c0,
                      c1 - c0,
                      overdraw ? 0 : c0};
    (overdraw ? row.overdrawn : row.onLeft ? row.left : row.right).push_back(run);
}

// The sources of every run of the row, left to right, so that what the
// kernel writes past a run is written over by the next; then of the
// overdrawn columns.
inline void turnRuns(RowSources &row) {
    std::reverse(row.left.begin(), row.left.end());
    row.left.insert(row.left.end(), row.right.begin(), row.right.end());
    row.turnedSources(row.left.data(), int(row.left.size()), row.sx, row.sy);
    for (RingRow run : row.overdrawn) {
        for (int c = run.c0; c < run.c0 + run.count; c++) {
            RingRow one = run;
            one.c0 = c;
            one.count = 1;
            int32_t sx[1 + kSourcesSlack], sy[1 + kSourcesSlack];
            row.turnedSources(&one, 1, sx, sy);
            if (sy[0] >= 0) {
                row.sx[c] = sx[0];
                row.sy[c] = sy[0];
            }
        }
    }
    row.left.clear();
    row.right.clear();
    row.overdrawn.clear();
}

// Columns c0 .. c1 - 1 with no ring: the base. A run whose window is empty
// reads nothing.
inline void keepBase(RowSources &row, int c0, int c1) {
    RingRow run{};
    run.xLo = 1;
    run.xHi = 0;
    run.c0 = c0;
    run.count = c1 - c0;
    run.at = c0;
    (row.onLeft ? row.left : row.right).push_back(run);
}

// Columns cA .. cB - 1 of one row: the columns that rings cover, ring by
// ring outward from the centre on either side, and the columns between and
// beyond them from the base. Only the rings that reach these columns are
// looked at. A column two rings share (where R^2 - dy^2 is a whole square)
// is drawn by the smaller ring, then by the larger where its source passes,
// as the rings drawn one after the other would leave it.
void sweepRowPart(const SweepPlan &plan, const PlaneGrid &grid, int h, int r, int cA, int cB, RowSources &row,
                  std::vector<RingSpan> &spans) {
    const int step = 1 << grid.shiftW;
    const int rw = plan.ringWidth;
    const int64_t ringCount = int64_t(plan.rings.size());
    const int64_t cx = plan.centreX;
    const int centreCol = std::min(plan.centreX >> grid.shiftW, grid.cols);
    const int y = r << grid.shiftH;
    const int64_t dy = int64_t(y) - plan.centreY;
    spans.clear();
    if (y >= 1 && y < h - 1 && ringCount > 0) {
        // The offsets |dx| of these columns, and the rings whose parts of
        // the row reach them: ring m (radius m * rw) reaches offset d when
        // (m * rw)^2 >= d^2 + dy^2, and its hole, (m - 1) * rw out, lies
        // within dMax when ((m - 1) * rw)^2 <= dMax^2 + dy^2.
        const int64_t xA = int64_t(cA) << grid.shiftW, xB = int64_t(cB - 1) << grid.shiftW;
        const int64_t dA = xA - cx, dB = xB - cx;
        const int64_t dMin = dA <= 0 && dB >= 0 ? 0 : std::min(dA < 0 ? -dA : dA, dB < 0 ? -dB : dB);
        const int64_t dMax = std::min(plan.farX, std::max(dA < 0 ? -dA : dA, dB < 0 ? -dB : dB));
        const int64_t mLo = std::max<int64_t>(2, (ceilSqrt(dMin * dMin + dy * dy) + rw - 1) / rw);
        const int64_t mHi = std::min<int64_t>(ringCount + 1, floorSqrt(dMax * dMax + dy * dy) / rw + 1);
        // The hole of ring m is where ring m - 1 ends: one root per ring.
        const int64_t dy2 = dy * dy;
        const int64_t innerFirst = (mLo - 1) * rw * ((mLo - 1) * rw) - dy2;
        int64_t hole = ceilSqrt(innerFirst);
        for (int64_t m = mLo; m <= mHi; m++) {
            const RingTurn &g = plan.rings[size_t(m - 2)];
            const int64_t rest = m * rw * (m * rw) - dy2;
            const int64_t reach = rest < 0 ? -1 : floorSqrt(rest);
            if (g.drawn && y >= g.y0 && y < g.y1 && rest >= 0)
                spans.push_back({&g, hole, reach});
            hole = rest <= 0 ? 0 : reach * reach == rest ? reach : reach + 1;
        }
    }
    // Right of the centre, the centre column included.
    row.onLeft = false;
    int pos = std::max(centreCol, cA);  // the first column not yet written
    for (const RingSpan &s : spans) {
        const RingTurn &g = *s.ring;
        const int64_t xs = std::max<int64_t>(cx + s.hole, g.x0);
        const int64_t xe = std::min<int64_t>(cx + s.reach, int64_t(g.x1) - 1);
        if (xs > xe)
            continue;
        int cs = int(std::max<int64_t>((xs + step - 1) >> grid.shiftW, std::max(cA, centreCol)));
        const int ce = int(std::min<int64_t>(xe >> grid.shiftW, int64_t(cB) - 1));
        if (cs > ce)
            continue;
        if (cs < pos) {
            turnRun(g, plan, grid, dy, cs, std::min(pos, ce + 1), true, row);
            cs = pos;
            if (cs > ce)
                continue;
        }
        if (cs > pos)
            keepBase(row, pos, cs);
        turnRun(g, plan, grid, dy, cs, ce + 1, false, row);
        pos = ce + 1;
    }
    if (pos < cB)
        keepBase(row, pos, cB);
    // Left of the centre.
    row.onLeft = true;
    int posL = std::min(centreCol, cB) - 1;  // the last column not yet written
    for (const RingSpan &s : spans) {
        const RingTurn &g = *s.ring;
        const int64_t xs = std::max<int64_t>(cx - s.reach, g.x0);
        const int64_t xe = std::min<int64_t>(cx - std::max<int64_t>(s.hole, 1), int64_t(g.x1) - 1);
        if (xs > xe)
            continue;
        const int cs = int(std::max<int64_t>((xs + step - 1) >> grid.shiftW, cA));
        int ce = int(std::min<int64_t>(xe >> grid.shiftW, int64_t(std::min(centreCol, cB)) - 1));
        if (cs > ce)
            continue;
        if (ce > posL) {
            turnRun(g, plan, grid, dy, std::max(cs, posL + 1), ce + 1, true, row);
            ce = posL;
            if (cs > ce)
                continue;
        }
        if (ce < posL)
            keepBase(row, ce + 1, posL + 1);
        turnRun(g, plan, grid, dy, cs, ce + 1, false, row);
        posL = cs - 1;
    }
    if (posL >= cA)
        keepBase(row, cA, posL + 1);
}

// Every sample of one plane, row by row: the sources of the row first, then
// the operation over the whole row, a source where one passes and the base
// elsewhere.
template <typename Op>
void sweepPlane(const SweepPlan &plan, const PlaneGrid &grid, int h, const Op &op, std::vector<RingSpan> &spans) {
    std::vector<int32_t> sx(size_t(grid.cols) + kSourcesSlack), sy(size_t(grid.cols) + kSourcesSlack);
    RowSources row{sx.data(), sy.data(), ringKernels().turnedSources, {}, {}, {}, false};
    row.left.reserve(4 * plan.rings.size() + 8);
    row.right.reserve(2 * plan.rings.size() + 4);
    for (int r = 0; r < grid.rows; r++) {
        sweepRowPart(plan, grid, h, r, 0, grid.cols, row, spans);
        turnRuns(row);
        op.drawRow(r, row.sx, row.sy, grid.cols);
    }
}

// The grid of plane 0, and that of the second and third planes: chroma
// written at aligned first-plane positions inside both output planes, read
// only from inside both source planes.
PlaneGrid firstPlaneGrid(int w, int h) {
    return {0, 0, w, h, INT64_MAX, INT64_MAX};
}

template <typename T>
PlaneGrid chromaGrid(const TurnPlanes<const T> &src, const TurnPlanes<T> &out, int shiftW, int shiftH) {
    const int64_t srcW = std::min(src[1].width, src[2].width), srcH = std::min(src[1].height, src[2].height);
    return {shiftW,         shiftH,        std::min(out[1].width, out[2].width), std::min(out[1].height, out[2].height),
            srcW << shiftW, srcH << shiftH};
}

// The operations: each draws one row of its planes from the row's sources,
// a source sample where one passes and the base sample elsewhere. Every
// pointer and factor is taken into a local first: a store of a byte sample
// may alias whatever the compiler cannot see as local, and it would read
// them again for every sample.
template <typename T>
struct Source {
    const T *data;
    ptrdiff_t stride;
};

// P planes turned alike, each sample passed through finish (identity: a
// plain copy); the planes' grid is shifted by shiftW and shiftH.
struct Unchanged {
    template <typename T>
    T operator()(T v) const {
        return v;
    }
};

template <typename T, int P, typename Finish = Unchanged>
struct TurnOp {
    Source<T> src[P];
    PlaneView<const T> base[P];
    PlaneView<T> out[P];
    int shiftW, shiftH;
    Finish finish;

    void drawRow(int r, const int32_t *sxs, const int32_t *sys, int cols) const {
        const T *from[P];
        ptrdiff_t stride[P];
        const T *kept[P];
        T *to[P];
        for (int p = 0; p < P; p++) {
            from[p] = src[p].data;
            stride[p] = src[p].stride;
            kept[p] = base[p].row(r);
            to[p] = out[p].row(r);
        }
        const int sw = shiftW, sh = shiftH;
        const Finish f = finish;
        for (int c = 0; c < cols; c++) {
            if (sys[c] >= 0) {
                const ptrdiff_t x = sxs[c] >> sw, y = sys[c] >> sh;
                for (int p = 0; p < P; p++)
                    to[p][c] = f(from[p][y * stride[p] + x]);
            } else {
                for (int p = 0; p < P; p++)
                    to[p][c] = f(kept[p][c]);
            }
        }
    }
};

// Toward neutral, for the fading chroma.
template <typename T>
struct TowardNeutral {
    WeightedBlend<T> blend;
    T neutral;
    T operator()(T v) const { return blend(v, neutral); }
};

// Red and blue toward green, at the same source.
template <typename T>
struct FadeToGreenOp {
    Source<T> src[3];
    PlaneView<const T> base[3];
    PlaneView<T> out[3];
    WeightedBlend<T> blend;

    void drawRow(int r, const int32_t *sxs, const int32_t *sys, int cols) const {
        const T *r0 = src[0].data, *g0 = src[1].data, *b0 = src[2].data;
        const ptrdiff_t rs = src[0].stride, gs = src[1].stride, bs = src[2].stride;
        const T *keptR = base[0].row(r), *keptG = base[1].row(r), *keptB = base[2].row(r);
        T *toR = out[0].row(r), *toG = out[1].row(r), *toB = out[2].row(r);
        const WeightedBlend<T> mix = blend;
        for (int c = 0; c < cols; c++) {
            T red, green, blue;
            if (sys[c] >= 0) {
                const ptrdiff_t x = sxs[c], y = sys[c];
                red = r0[y * rs + x];
                green = g0[y * gs + x];
                blue = b0[y * bs + x];
            } else {
                red = keptR[c];
                green = keptG[c];
                blue = keptB[c];
            }
            toR[c] = mix(red, green);
            toG[c] = green;
            toB[c] = mix(blue, green);
        }
    }
};

template <typename T>
struct CrossFadeOp {
    Source<T> a, b;
    PlaneView<const T> base;
    PlaneView<T> out;
    WeightedBlend<T> blend;

    void drawRow(int r, const int32_t *sxs, const int32_t *sys, int cols) const {
        const T *fromA = a.data, *fromB = b.data;
        const ptrdiff_t strideA = a.stride, strideB = b.stride;
        const T *kept = base.row(r);
        T *to = out.row(r);
        const WeightedBlend<T> mix = blend;
        for (int c = 0; c < cols; c++) {
            if (sys[c] >= 0) {
                const ptrdiff_t x = sxs[c], y = sys[c];
                to[c] = mix(fromA[y * strideA + x], fromB[y * strideB + x]);
            } else {
                to[c] = kept[c];
            }
        }
    }
};

template <typename Op>
void sweepWith(const RingSweep &sweep, const PlaneGrid &grid, const Op &op) {
    const SweepPlan plan(sweep);
    std::vector<RingSpan> spans;
    spans.reserve(plan.rings.size());
    sweepPlane(plan, grid, sweep.h, op, spans);
}

template <typename T, typename Finish = Unchanged>
void turnChroma(const TurnPlanes<const T> &src, const TurnPlanes<const T> &base, const TurnPlanes<T> &out, int shiftW,
                int shiftH, const RingSweep &sweep, Finish finish = {}) {
    const TurnOp<T, 2, Finish> op{{{src[1].data, src[1].stride}, {src[2].data, src[2].stride}},
                                  {base[1], base[2]},
                                  {out[1], out[2]},
                                  shiftW,
                                  shiftH,
                                  finish};
    sweepWith(sweep, chromaGrid(src, out, shiftW, shiftH), op);
}

}  // namespace

template <typename T>
void turnRingsOnePlane(const PlaneView<const T> &src, const PlaneView<const T> &base, const PlaneView<T> &out,
                       const RingSweep &sweep) {
    const TurnOp<T, 1> op{{{src.data, src.stride}}, {base}, {out}, 0, 0, {}};
    sweepWith(sweep, firstPlaneGrid(out.width, out.height), op);
}

template <typename T>
void turnRingsThreePlanes(const TurnPlanes<const T> &src, const TurnPlanes<const T> &base, const TurnPlanes<T> &out,
                          int shiftW, int shiftH, const RingSweep &sweep) {
    turnRingsOnePlane(src[0], base[0], out[0], sweep);
    turnChroma(src, base, out, shiftW, shiftH, sweep);
}

template <typename T>
void turnRingsFadingChroma(const TurnPlanes<const T> &src, const TurnPlanes<const T> &base, const TurnPlanes<T> &out,
                           int shiftW, int shiftH, const RingSweep &sweep, const WeightedBlend<T> &blend, T neutral) {
    turnRingsOnePlane(src[0], base[0], out[0], sweep);
    turnChroma(src, base, out, shiftW, shiftH, sweep, TowardNeutral<T>{blend, neutral});
}

template <typename T>
void turnRingsFadingToGreen(const TurnPlanes<const T> &src, const TurnPlanes<const T> &base, const TurnPlanes<T> &out,
                            const RingSweep &sweep, const WeightedBlend<T> &blend) {
    const FadeToGreenOp<T> op{
        {{src[0].data, src[0].stride}, {src[1].data, src[1].stride}, {src[2].data, src[2].stride}},
        {base[0], base[1], base[2]},
        {out[0], out[1], out[2]},
        blend};
    sweepWith(sweep, firstPlaneGrid(out[0].width, out[0].height), op);
}

template <typename T>
void turnRingsCrossFade(const PlaneView<const T> &a, const PlaneView<const T> &b, const PlaneView<const T> &base,
                        const PlaneView<T> &out, const RingSweep &sweep, const WeightedBlend<T> &blend) {
    const CrossFadeOp<T> op{{a.data, a.stride}, {b.data, b.stride}, base, out, blend};
    sweepWith(sweep, firstPlaneGrid(out.width, out.height), op);
}

#define MORVANE_RING_INSTANCES(T)                                                                                      \
    template void turnRingsOnePlane<T>(const PlaneView<const T> &, const PlaneView<const T> &, const PlaneView<T> &,   \
                                       const RingSweep &);                                                             \
    template void turnRingsThreePlanes<T>(const TurnPlanes<const T> &, const TurnPlanes<const T> &,                    \
                                          const TurnPlanes<T> &, int, int, const RingSweep &);                         \
    template void turnRingsFadingChroma<T>(const TurnPlanes<const T> &, const TurnPlanes<const T> &,                   \
                                           const TurnPlanes<T> &, int, int, const RingSweep &,                         \
                                           const WeightedBlend<T> &, T);                                               \
    template void turnRingsFadingToGreen<T>(const TurnPlanes<const T> &, const TurnPlanes<const T> &,                  \
                                            const TurnPlanes<T> &, const RingSweep &, const WeightedBlend<T> &);       \
    template void turnRingsCrossFade<T>(const PlaneView<const T> &, const PlaneView<const T> &,                        \
                                        const PlaneView<const T> &, const PlaneView<T> &, const RingSweep &,           \
                                        const WeightedBlend<T> &);
MORVANE_RING_INSTANCES(uint8_t)
MORVANE_RING_INSTANCES(uint16_t)
MORVANE_RING_INSTANCES(float)
#undef MORVANE_RING_INSTANCES

}  // namespace morvane
