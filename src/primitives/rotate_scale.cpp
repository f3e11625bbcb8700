#include "primitives/rotate_scale.h"

#include "primitives/angles.h"
#include "primitives/gathers.h"
#include "primitives/turn_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace morvane {

namespace {

// The turn in plane-0 terms.
struct Turn {
    double s;
    double c;
    double zoom;
    int halfW;  // the window of destination offsets: -halfW .. halfW - 1
    int halfH;
    int limitX;  // source offsets strictly between -limit and +limit are inside
    int limitY;
    bool upright;  // no turn at all: sx depends on x only and sy on y only
};

Turn turnOf(const RotateScale &g, int dstWidth, int dstHeight, bool windowOfFours) {
    const TurnAngle a = turnAngleOf(g.angle);
    const float diagonal = float(std::sqrt(double(g.srcHeight) * g.srcHeight + double(g.srcWidth) * g.srcWidth));
    const int reach = int((1 / g.zoom) * diagonal * 0.5);
    Turn t{
        a.sin,          a.cos,           g.zoom,        std::min(reach, dstWidth / 2), std::min(reach, dstHeight / 2),
        g.srcWidth / 2, g.srcHeight / 2, a.degrees == 0};
    if (windowOfFours) {
        t.halfW &= ~3;
        t.halfH &= ~3;
    }
    return t;
}

// One axis of a plane. Index q of the plane stands for its block's top-left
// plane-0 position q << shift (ChromaRule), at offset (q << shift) - centre
// from the plane-0 centre. [begin, end) are the indices whose offsets lie in
// the window; `own` is the index whose block holds the plane-0 centre.
struct Axis {
    int centre;  // plane-0 centre
    int own;
    int shift;
    int begin;
    int end;

    int offsetOf(int q) const { return q * (1 << shift) - centre; }
};

Axis axisOf(int planeZeroSize, int shift, int half, int planeSize) {
    const int centre = planeZeroSize / 2;
    const ChromaRule rule{shift, shift};
    const int begin = std::clamp(rule.ownXFrom(centre - half), 0, planeSize);
    const int end = std::clamp(rule.ownXFrom(centre + half), begin, planeSize);
    return {centre, rule.ownX(centre), shift, begin, end};
}

// The source sample at plane-0 offset `offset` from the picture's centre, on
// a plane axis: kept on the plane where a plane-0 size that is not a multiple
// of the subsampling puts the last position past it.
inline int sourceIndex(int centre, int offset, int shift, int planeSize) {
    return std::min((centre + offset) >> shift, planeSize - 1);
}

inline bool insideAcross(const Turn &t, int sx) {
    return sx > -t.limitX && sx < t.limitX;
}
inline bool insideDown(const Turn &t, int sy) {
    return sy > -t.limitY && sy < t.limitY;
}
inline bool insideSource(const Turn &t, int sx, int sy) {
    return insideAcross(t, sx) && insideDown(t, sy);
}

template <typename T>
void copySamples(T *dst, const T *src, int from, int to) {
    if (to > from)
        std::memcpy(dst + from, src + from, size_t(to - from) * sizeof(T));
}

// Where nothing turns, sx = trunc(0.5 + zoom * x) for every row and
// sy = trunc(0.5 + zoom * y) for every column (s * y and s * x are zeros), so
// a row is the source row of its sy resampled through one table of columns,
// and the rows are drawn in order, each with the background either side.
// Runs wider than the table, or planes wider than 16-bit columns reach, work
// their columns out sample by sample.
constexpr int kColumnsPerTable = RowGather<uint8_t>::kMostColumns;

template <typename T>
void drawUprightPlane(const PlaneView<T> &dst, const PlaneView<const T> &background, const PlaneView<const T> &src,
                      const Turn &t, const Axis &ax, const Axis &ay, int srcCentreX, int srcCentreY) {
    auto sourceRowOf = [&](int r) {
        const int sy = int(0.5 + t.zoom * ay.offsetOf(r));
        return insideDown(t, sy) ? sourceIndex(srcCentreY, sy, ay.shift, src.height) : -1;
    };
    auto sourceColumnOf = [&](int q) {
        return sourceIndex(srcCentreX, int(0.5 + t.zoom * ax.offsetOf(q)), ax.shift, src.width);
    };
    // The drawn columns: sx grows with x, so they are one run.
    int first = ax.end;
    int last = ax.begin;
    for (int q = ax.begin; q < ax.end; q++) {
        if (insideAcross(t, int(0.5 + t.zoom * ax.offsetOf(q)))) {
            first = std::min(first, q);
            last = q + 1;
        }
    }
    const int run = last - first;
    uint16_t column[kColumnsPerTable];
    const bool tabled = run <= kColumnsPerTable && src.width <= 65536;
    for (int i = 0; tabled && i < run; i++)
        column[i] = uint16_t(sourceColumnOf(first + i));
    const RowGather<T> gather(column, tabled ? run : 0, src.width);
    for (int r = 0; r < dst.height; r++) {
        T *out = dst.row(r);
        const T *back = background.row(r);
        const int sr = r >= ay.begin && r < ay.end && run > 0 ? sourceRowOf(r) : -1;
        if (sr < 0) {
            copySamples(out, back, 0, dst.width);
            continue;
        }
        copySamples(out, back, 0, first);
        const T *from = src.row(sr);
        if (tabled)
            gather.draw(from, 0, out + first, 0, 1);
        else
            for (int q = first; q < last; q++)
                out[q] = from[sourceColumnOf(q)];
        copySamples(out, back, last, dst.width);
    }
}

// One row of the window, through the row kernel chosen for this processor.
template <typename T>
void drawTurnedRow(T *out, const T *back, const PlaneView<const T> &src, const Turn &t, const Axis &ax, int y,
                   int srcCentreX, int srcCentreY, int shiftH) {
    const TurnedRow<T> row{out,        back,       ax.begin,   ax.end,        ax.offsetOf(ax.begin),
                           y,          t.s,        t.c,        t.zoom,        t.limitX,
                           t.limitY,   src.data,   src.stride, src.width - 1, src.height - 1,
                           srcCentreX, srcCentreY, ax.shift,   shiftH};
    turnKernels().draw(row);
}

// One plane of the destination, each sample once: the turned picture inside
// the window where the source reaches, the background elsewhere.
template <typename T>
void drawPlane(const PlaneView<T> &dst, const PlaneView<const T> &background, const PlaneView<const T> &src,
               const Turn &t, const RotateScale &g, int dstWidth, int dstHeight, int shiftW, int shiftH) {
    if (dst.width <= 0 || dst.height <= 0)
        return;
    const Axis ax = axisOf(dstWidth, shiftW, t.halfW, dst.width);
    const Axis ay = axisOf(dstHeight, shiftH, t.halfH, dst.height);
    const int srcCentreX = g.srcWidth / 2;
    const int srcCentreY = g.srcHeight / 2;
    if (src.width <= 0 || src.height <= 0) {
        for (int r = 0; r < dst.height; r++)
            copySamples(dst.row(r), background.row(r), 0, dst.width);
        return;
    }
    if (t.upright) {
        drawUprightPlane(dst, background, src, t, ax, ay, srcCentreX, srcCentreY);
    } else {
        for (int r = 0; r < dst.height; r++) {
            T *out = dst.row(r);
            const T *back = background.row(r);
            if (r < ay.begin || r >= ay.end) {
                copySamples(out, back, 0, dst.width);
                continue;
            }
            copySamples(out, back, 0, ax.begin);
            copySamples(out, back, ax.end, dst.width);
            drawTurnedRow(out, back, src, t, ax, ay.offsetOf(r), srcCentreX, srcCentreY, shiftH);
        }
    }
    // The centre takes the source centre even where the window is empty; a
    // colour sample does where the centre is its block's top-left sample.
    const bool centreStartsItsBlock = ax.offsetOf(ax.own) == 0 && ay.offsetOf(ay.own) == 0;
    if (centreStartsItsBlock && ax.own < dst.width && ay.own < dst.height)
        dst.row(ay.own)[ax.own] =
            src.row(sourceIndex(srcCentreY, 0, shiftH, src.height))[sourceIndex(srcCentreX, 0, shiftW, src.width)];
}

}  // namespace

template <typename T>
void rotateScaleOnePlane(const PlaneView<T> &dst, const PlaneView<const T> &background, const PlaneView<const T> &src,
                         const RotateScale &g) {
    const Turn t = turnOf(g, dst.width, dst.height, false);
    drawPlane(dst, background, src, t, g, dst.width, dst.height, 0, 0);
}

template <typename T>
void rotateScaleThreePlanes(const PlaneView<T> dst[3], const PlaneView<const T> background[3],
                            const PlaneView<const T> src[3], int shiftW, int shiftH, const RotateScale &g) {
    const Turn t = turnOf(g, dst[0].width, dst[0].height, true);
    for (int p = 0; p < 3; p++)
        drawPlane(dst[p], background[p], src[p], t, g, dst[0].width, dst[0].height, p ? shiftW : 0, p ? shiftH : 0);
}

#define MORVANE_ROTATE_SCALE(T)                                                                                        \
    template void rotateScaleOnePlane<T>(const PlaneView<T> &, const PlaneView<const T> &, const PlaneView<const T> &, \
                                         const RotateScale &);                                                         \
    template void rotateScaleThreePlanes<T>(const PlaneView<T>[3], const PlaneView<const T>[3],                        \
                                            const PlaneView<const T>[3], int, int, const RotateScale &);

MORVANE_ROTATE_SCALE(uint8_t)
MORVANE_ROTATE_SCALE(uint16_t)
MORVANE_ROTATE_SCALE(float)

#undef MORVANE_ROTATE_SCALE

}  // namespace morvane
