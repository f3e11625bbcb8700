#include "primitives/rotations.h"

#include "primitives/roots.h"

#include <algorithm>
#include <cstdint>

namespace morvane {

namespace {

int64_t alignedDown(int64_t v) {
    return v & ~int64_t(3);
}

// The columns of window row y inside the disc: dx^2 + dy^2 <= radius^2, the
// squares in 64 bits. False when the row holds none.
bool rowSpan(const TurnWindow &w, int y, int &first, int &last) {
    const int64_t dy = int64_t(y) - w.centreY;
    const int64_t rest = int64_t(w.radius) * w.radius - dy * dy;
    if (rest < 0)
        return false;
    const int64_t q = floorSqrt(rest);
    first = int(std::max<int64_t>(w.x0, w.centreX - q));
    last = int(std::min<int64_t>(w.x1 - 1, w.centreX + q));
    return first <= last;
}

// The window rows a call draws: those of its band.
struct RowRange {
    int begin;
    int end;
};

RowRange rowsDrawn(const TurnWindow &w, const DiscTurn &turn) {
    return {std::max(w.y0, turn.firstRow), std::min(w.y1, turn.endRow)};
}

bool centreVisited(const TurnWindow &w, const RowRange &rows) {
    return w.centreX >= w.x0 && w.centreX < w.x1 && w.centreY >= rows.begin && w.centreY < rows.end;
}

// Narrows [begin, end) to the indices i where lo <= f(i) < hi, for f
// monotone in i (rising: never falling as i grows; else never rising), so
// that those indices are one run, found by bisection.
template <typename F>
void narrowToRun(const F &f, bool rising, int64_t lo, int64_t hi, int64_t &begin, int64_t &end) {
    // Most rows of a disc lie wholly inside: when both ends pass, everything
    // between them does, and the bisection is not needed.
    auto passes = [&](int64_t i) {
        const int64_t v = f(i);
        return v >= lo && v < hi;
    };
    if (begin >= end || (passes(begin) && passes(end - 1)))
        return;
    auto firstWhere = [&](auto holds) {
        int64_t a = begin, b = end;  // holds() is false before some index and true from it on
        while (a < b) {
            const int64_t m = a + (b - a) / 2;
            if (holds(m))
                b = m;
            else
                a = m + 1;
        }
        return a;
    };
    int64_t runBegin, runEnd;
    if (rising) {
        runBegin = firstWhere([&](int64_t i) { return f(i) >= lo; });
        runEnd = firstWhere([&](int64_t i) { return f(i) >= hi; });
    } else {
        runBegin = firstWhere([&](int64_t i) { return f(i) < hi; });
        runEnd = firstWhere([&](int64_t i) { return f(i) < lo; });
    }
    begin = runBegin;
    end = std::max(runBegin, runEnd);
}

// Visits positions first, first + step, ... up to last of window row y and
// hands visit(x, sx, sy) each one whose turned source (sx, sy) passes the
// window test of the floating-point mapping, x0 <= sx < x1 - 1 and y0 <= sy
// < y1 - 1, and lies below sxLimit and syLimit. Along a row sx and sy are
// monotone in x (a product by one factor, sums with constants, truncation
// and clearing the lowest bit never reverse an order), so the positions that
// pass are one run, found by bisection on the mapping itself; only those
// are visited. Everything the loop reads is held in locals: a store of a
// byte sample may alias any memory the compiler cannot see as local.
template <typename Visit>
void mapRow(const TurnWindow &w, const TurnAngle &a, int y, int first, int last, int step, int64_t sxLimit,
            int64_t syLimit, Visit &&visit) {
    const int64_t cx = w.centreX, cy = w.centreY;
    const int64_t dy = int64_t(y) - cy;
    const TurnAngle angle = a;
    const double dySin = double(dy) * angle.sin;
    const double dyCos = double(dy) * angle.cos;
    auto dxOf = [&](int64_t i) { return int64_t(first) + i * step - cx; };
    auto sxOf = [&](int64_t i) { return cx + turnedOffsetX(dxOf(i), dySin, angle); };
    auto syOf = [&](int64_t i) { return cy + turnedOffsetY(dxOf(i), dyCos, angle); };
    int64_t begin = 0, end = (int64_t(last) - first) / step + 1;
    narrowToRun(sxOf, angle.cos >= 0, w.x0, std::min(int64_t(w.x1) - 1, sxLimit), begin, end);
    narrowToRun(syOf, angle.sin >= 0, w.y0, std::min(int64_t(w.y1) - 1, syLimit), begin, end);
    if (angle.degrees == 0) {
        // sin 0 and cos 1 exactly: the sums are dx + 0.5 and dy + 0.5, and
        // truncating them keeps an offset of 0 or more and adds 1 to one below.
        const int64_t sy = cy + dy + (dy < 0);
        for (int64_t i = begin; i < end; i++) {
            const int64_t dx = dxOf(i);
            visit(int(cx + dx), cx + ((dx + (dx < 0)) & ~int64_t(1)), sy);
        }
        return;
    }
    for (int64_t i = begin; i < end; i++) {
        const int64_t dx = dxOf(i);
        visit(int(cx + dx), cx + turnedOffsetX(dx, dySin, angle), cy + turnedOffsetY(dx, dyCos, angle));
    }
}

// The first plane under the floating-point mapping, and the centre copied
// as it is.
template <typename T>
void turnPlaneByMapping(const PlaneView<const T> &src, const PlaneView<T> &dst, const TurnWindow &w, const TurnAngle &a,
                        const RowRange &rows) {
    const T *from = src.data;
    const ptrdiff_t stride = src.stride;
    for (int y = rows.begin; y < rows.end; y++) {
        int first, last;
        if (!rowSpan(w, y, first, last))
            continue;
        T *out = dst.row(y);
        mapRow(w, a, y, first, last, 1, INT64_MAX, INT64_MAX,
               [out, from, stride](int x, int64_t sx, int64_t sy) { out[x] = from[sy * stride + sx]; });
    }
    if (centreVisited(w, rows))
        dst.row(w.centreY)[w.centreX] = src.row(w.centreY)[w.centreX];
}

// Right angles of one plane, by integer offsets: the source of (dx, dy) is
// centre + (xx * dx + xy * dy, yx * dx + yy * dy), taken when it lies in the
// window with its far column and row included.
template <typename T>
void turnPlaneExactly(const PlaneView<const T> &src, const PlaneView<T> &dst, const TurnWindow &w, const RowRange &rows,
                      int xx, int xy, int yx, int yy) {
    for (int y = rows.begin; y < rows.end; y++) {
        int first, last;
        if (!rowSpan(w, y, first, last))
            continue;
        const int64_t dy = int64_t(y) - w.centreY;
        T *out = dst.row(y);
        for (int x = first; x <= last; x++) {
            const int64_t dx = int64_t(x) - w.centreX;
            const int64_t sx = w.centreX + xx * dx + xy * dy;
            const int64_t sy = w.centreY + yx * dx + yy * dy;
            if (sx >= w.x0 && sx <= w.x1 && sy >= w.y0 && sy <= w.y1)
                out[x] = src.row(int(sy))[sx];
        }
    }
}

template <typename T>
void copyDiscExactly(const PlaneView<const T> &src, const PlaneView<T> &dst, const TurnWindow &w,
                     const RowRange &rows) {
    for (int y = rows.begin; y < rows.end; y++) {
        int first, last;
        if (rowSpan(w, y, first, last))
            std::copy(src.row(y) + first, src.row(y) + last + 1, dst.row(y) + first);
    }
}

// The extent of the second and third planes of one side.
template <typename T>
int chromaWidthOf(const TurnPlanes<T> &p) {
    return std::min(p[1].width, p[2].width);
}
template <typename T>
int chromaHeightOf(const TurnPlanes<T> &p) {
    return std::min(p[1].height, p[2].height);
}

// Where the blocks of the subsampling lie in a turn's area: the area's
// first sample is `phase` samples into its block of the frame (the area's
// origin modulo the block size), and its chroma views start at that block.
struct ChromaGrid {
    int shiftW, shiftH;
    int64_t phaseX, phaseY;

    // The chroma sample, in the views, whose block holds area position x (y).
    int64_t column(int64_t x) const { return (phaseX + x) >> shiftW; }
    int64_t row(int64_t y) const { return (phaseY + y) >> shiftH; }
    // Whether area position x (y) is the first of its block.
    bool startsColumn(int64_t x) const { return ((phaseX + x) & ((int64_t(1) << shiftW) - 1)) == 0; }
    bool startsRow(int64_t y) const { return ((phaseY + y) & ((int64_t(1) << shiftH) - 1)) == 0; }
    // The first position at or after x (y) that starts a block.
    int64_t nextColumnStart(int64_t x) const { return x + ((-(phaseX + x)) & ((int64_t(1) << shiftW) - 1)); }
    int64_t nextRowStart(int64_t y) const { return y + ((-(phaseY + y)) & ((int64_t(1) << shiftH) - 1)); }
    // The area positions whose chroma samples lie inside views of `columns`
    // (`rows`) samples: those below these limits.
    int64_t columnLimit(int64_t columns) const { return (columns << shiftW) - phaseX; }
    int64_t rowLimit(int64_t rows) const { return (rows << shiftH) - phaseY; }
};

ChromaGrid chromaGridOf(int shiftW, int shiftH, const DiscTurn &turn) {
    return {shiftW, shiftH, turn.originX & ((int64_t(1) << shiftW) - 1), turn.originY & ((int64_t(1) << shiftH) - 1)};
}

// The second and third planes: each position the mapping draws that starts
// a block carries over the chroma sample whose block holds its source;
// samples outside either side's planes are left out. The centre comes last:
// it carries its own sample over even where its mapped source fails the
// window test, as it does in the first plane. Phased: the area starts
// inside a block (else the phases are 0, and left out of the sums).
template <typename T, bool Phased>
void turnChroma(const TurnPlanes<const T> &src, const TurnPlanes<T> &dst, const ChromaGrid &g, const TurnWindow &w,
                const TurnAngle &a, const RowRange &rows) {
    const int stepW = 1 << g.shiftW;
    const int64_t sxLimit = g.columnLimit(chromaWidthOf(src)), syLimit = g.rowLimit(chromaHeightOf(src));
    const int64_t xLimit = g.columnLimit(chromaWidthOf(dst)), yLimit = g.rowLimit(chromaHeightOf(dst));
    const T *from1 = src[1].data;
    const T *from2 = src[2].data;
    const ptrdiff_t stride1 = src[1].stride, stride2 = src[2].stride;
    const int shiftW = g.shiftW, shiftH = g.shiftH;
    const int64_t phaseX = Phased ? g.phaseX : 0, phaseY = Phased ? g.phaseY : 0;
    for (int64_t y = g.nextRowStart(rows.begin); y < rows.end && y < yLimit; y += int64_t(1) << g.shiftH) {
        int first, last;
        if (!rowSpan(w, int(y), first, last))
            continue;
        first = int(g.nextColumnStart(first));
        last = int(std::min<int64_t>(last, xLimit - 1));
        if (first > last)
            continue;
        T *out1 = dst[1].row(int(g.row(y)));
        T *out2 = dst[2].row(int(g.row(y)));
        // Sources whose chroma sample would lie past the source planes are left out.
        mapRow(w, a, int(y), first, last, stepW, sxLimit, syLimit, [=](int x, int64_t sx, int64_t sy) {
            const int64_t cx = (phaseX + sx) >> shiftW, cy = (phaseY + sy) >> shiftH;
            const int64_t to = (phaseX + x) >> shiftW;
            out1[to] = from1[cy * stride1 + cx];
            out2[to] = from2[cy * stride2 + cx];
        });
    }
    if (!centreVisited(w, rows) || !g.startsColumn(w.centreX) || !g.startsRow(w.centreY))
        return;
    if (w.centreX < std::min(sxLimit, xLimit) && w.centreY < std::min(syLimit, yLimit)) {
        const int cx = int(g.column(w.centreX)), cy = int(g.row(w.centreY));
        dst[1].row(cy)[cx] = src[1].row(cy)[cx];
        dst[2].row(cy)[cx] = src[2].row(cy)[cx];
    }
}

}  // namespace

TurnWindow turnWindowOf(const DiscTurn &turn) {
    TurnWindow w{};
    const int64_t cx = turn.centreX, cy = turn.centreY, r = turn.radius;
    if (cx + r < 0 || cx - r >= turn.width || cy + r < 0 || cy - r >= turn.height)
        return w;  // all zero: empty
    w.centreX = int(alignedDown(cx));
    w.centreY = int(alignedDown(cy));
    w.radius = int(alignedDown(r));
    const int64_t ar = w.radius;
    w.x0 = int(std::max<int64_t>(w.centreX - ar, 1));
    w.y0 = int(std::max<int64_t>(w.centreY - ar, 1));
    w.x1 = int(std::max<int64_t>(std::min<int64_t>(w.centreX + ar, int64_t(turn.width) - 1), w.x0));
    w.y1 = int(std::max<int64_t>(std::min<int64_t>(w.centreY + ar, int64_t(turn.height) - 1), w.y0));
    return w;
}

namespace {

// What one call draws: its window, its angle and the window rows of its band.
struct DrawnTurn {
    TurnWindow w;
    TurnAngle a;
    RowRange rows;
};

// False when the call draws nothing: an empty window, or a band that holds
// none of its rows.
bool drawnTurnOf(const DiscTurn &turn, DrawnTurn &t) {
    t.w = turnWindowOf(turn);
    if (t.w.empty())
        return false;
    t.a = turnAngleOf(turn.angle);
    t.rows = rowsDrawn(t.w, turn);
    return t.rows.begin < t.rows.end;
}

}  // namespace

template <typename T>
void rotateDiscOnePlane(const PlaneView<const T> &src, const PlaneView<T> &dst, const DiscTurn &turn) {
    DrawnTurn t;
    if (!drawnTurnOf(turn, t))
        return;
    switch (t.a.degrees) {
    case 0:
        copyDiscExactly(src, dst, t.w, t.rows);
        return;
    case 90:
        turnPlaneExactly(src, dst, t.w, t.rows, 0, -1, 1, 0);
        return;
    case 180:
        turnPlaneExactly(src, dst, t.w, t.rows, -1, 0, 0, -1);
        return;
    case 270:
        turnPlaneExactly(src, dst, t.w, t.rows, 0, 1, -1, 0);
        return;
    default:
        turnPlaneByMapping(src, dst, t.w, t.a, t.rows);
    }
}

template <typename T>
void rotateDiscThreePlanes(const TurnPlanes<const T> &src, const TurnPlanes<T> &dst, int shiftW, int shiftH,
                           const DiscTurn &turn) {
    DrawnTurn t;
    if (!drawnTurnOf(turn, t))
        return;
    turnPlaneByMapping(src[0], dst[0], t.w, t.a, t.rows);
    const ChromaGrid grid = chromaGridOf(shiftW, shiftH, turn);
    if (grid.phaseX != 0 || grid.phaseY != 0)
        turnChroma<T, true>(src, dst, grid, t.w, t.a, t.rows);
    else
        turnChroma<T, false>(src, dst, grid, t.w, t.a, t.rows);
}

template void rotateDiscOnePlane<uint8_t>(const PlaneView<const uint8_t> &, const PlaneView<uint8_t> &,
                                          const DiscTurn &);
template void rotateDiscOnePlane<uint16_t>(const PlaneView<const uint16_t> &, const PlaneView<uint16_t> &,
                                           const DiscTurn &);
template void rotateDiscOnePlane<float>(const PlaneView<const float> &, const PlaneView<float> &, const DiscTurn &);
template void rotateDiscThreePlanes<uint8_t>(const TurnPlanes<const uint8_t> &, const TurnPlanes<uint8_t> &, int, int,
                                             const DiscTurn &);
template void rotateDiscThreePlanes<uint16_t>(const TurnPlanes<const uint16_t> &, const TurnPlanes<uint16_t> &, int,
                                              int, const DiscTurn &);
template void rotateDiscThreePlanes<float>(const TurnPlanes<const float> &, const TurnPlanes<float> &, int, int,
                                           const DiscTurn &);

}  // namespace morvane
