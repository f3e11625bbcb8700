// The kernels that draw one of Swirl's rings (rings.h), a copy of the first
// plane or of the colour planes, or a cross-fade of the first, at each
// processor level, chosen once when the library is loaded. Every level
// draws exactly the samples of the plain loop.
#pragma once

#include "plugin/cpu_level.h"
#include "primitives/angles.h"
#include "primitives/blends.h"
#include "primitives/roots.h"
#include "primitives/rotations.h"
#include "transition/samples.h"

#include <algorithm>
#include <cstdint>

namespace morvane {

// A ring of radius R and width w: the positions of its window with (R -
// w)^2 <= dx^2 + dy^2 <= R^2 about the aligned centre.
struct RingShape {
    TurnWindow w;
    TurnAngle a;
    int64_t inner;  // (R - width)^2
    int64_t outer;  // R^2

    // The source of (x, y) under the turn, for a row whose dy * sin and
    // dy * cos are given: the two sums in double precision (a product,
    // then a sum; no fused multiply-add) rounded to single precision before
    // 0.5 is added; false when it fails the window test.
    bool source(int x, double dySin, double dyCos, int &sx, int &sy) const {
        const double dx = double(int64_t(x) - w.centreX);
        const float turnedX = float(dx * a.cos - dySin);
        const float turnedY = float(dx * a.sin + dyCos);
        const int64_t ox = static_cast<int64_t>(double(turnedX) + 0.5) & ~int64_t(1);
        const int64_t oy = static_cast<int64_t>(double(turnedY) + 0.5);
        const int64_t px = w.centreX + ox, py = w.centreY + oy;
        if (px < w.x0 || px >= int64_t(w.x1) - 1 || py < w.y0 || py >= int64_t(w.y1) - 1)
            return false;
        sx = int(px);
        sy = int(py);
        return true;
    }
};

// One row of a ring: its positions are the columns first[i] .. last[i]
// (multiples of the walk's column step) of `spans` stretches, one, or two
// beside the hole.
struct RingRow {
    int y;
    double dySin, dyCos;
    int spans;
    int first[2], last[2];
};

// The rows of a ring's window that are multiples of stepH, and their
// columns that are multiples of stepW, top to bottom. Rows the ring misses
// are passed over, and so are those whose hole spans the window's width,
// so a tall frame's rings cost what their drawn positions cost.
class RingRows {
public:
    RingRows(const RingShape &ring, int stepW, int stepH) : ring_(ring), stepW_(stepW), stepH_(stepH) {
        const TurnWindow &w = ring.w;
        // The outer rings of a sweep over a wide frame may lie wholly
        // beyond the window's corners: their rows need not be looked at.
        farX_ = std::max<int64_t>(w.centreX - w.x0, int64_t(w.x1) - 1 - w.centreX);
        const int64_t farY = std::max<int64_t>(w.centreY - w.y0, int64_t(w.y1) - 1 - w.centreY);
        y_ = ring.inner > farX_ * farX_ + farY * farY ? w.y1 : (w.y0 + stepH - 1) & ~(stepH - 1);
        // Rows nearer the centre than this have the hole beyond both sides
        // of the window.
        nearest_ = ceilSqrt(ring.inner - farX_ * farX_);
    }

    // The next row with positions to draw; false past the last.
    bool next(RingRow &row) {
        const TurnWindow &w = ring_.w;
        for (; y_ < w.y1; y_ += stepH_) {
            const int64_t dy = int64_t(y_) - w.centreY;
            if (dy > -nearest_ && dy < nearest_) {
                // On to the first row below the centre that reaches the
                // window.
                y_ = int((w.centreY + nearest_ + stepH_ - 1) & ~int64_t(stepH_ - 1)) - stepH_;
                continue;
            }
            const int64_t rest = ring_.outer - dy * dy;
            if (rest < 0)
                continue;
            const int64_t reach = floorSqrt(rest);
            const int64_t hole = ceilSqrt(ring_.inner - dy * dy);  // |dx| below this lies in the hole
            row.spans = 0;
            if (hole == 0) {
                addSpan(row, w.centreX - reach, w.centreX + reach);
            } else if (hole <= reach) {
                addSpan(row, w.centreX - reach, w.centreX - hole);
                addSpan(row, w.centreX + hole, w.centreX + reach);
            }
            if (row.spans == 0)
                continue;
            row.y = y_;
            row.dySin = double(dy) * ring_.a.sin;
            row.dyCos = double(dy) * ring_.a.cos;
            y_ += stepH_;
            return true;
        }
        return false;
    }

private:
    void addSpan(RingRow &row, int64_t from, int64_t to) const {
        const int first = int((std::max<int64_t>(from, ring_.w.x0) + stepW_ - 1) & ~int64_t(stepW_ - 1));
        const int last = int(std::min<int64_t>(to, int64_t(ring_.w.x1) - 1));
        if (first <= last) {
            row.first[row.spans] = first;
            row.last[row.spans] = last;
            row.spans++;
        }
    }

    const RingShape &ring_;
    int stepW_, stepH_;
    int64_t farX_, nearest_;
    int y_;
};

// The first plane of one ring, from src or cross-faded from src and
// second: each position of the ring whose turned source passes takes the
// source sample there, or blend(src, second) of the two.
template <typename T>
struct RingDraw {
    RingShape ring;
    const T *src;
    const T *second;  // cross-fades only
    ptrdiff_t srcStride;  // in samples
    ptrdiff_t secondStride;
    T *out;
    ptrdiff_t outStride;
    int outWidth;  // the samples of an output row: its padding is not touched
    int srcRows;   // the rows of either source plane
    WeightedBlend<T> blend;
};

// The second and third planes of a ring, carried along with the first: the
// first plane's positions on multiples of the subsampling, each written from
// its source's position shifted down to the colour grid, when both lie
// inside every colour plane of their side.
template <typename T>
struct RingColourDraw {
    RingShape ring;
    int shiftW, shiftH;
    const T *src[2];
    ptrdiff_t srcStride[2];  // in samples
    T *out[2];
    ptrdiff_t outStride[2];
    int srcWidth, srcHeight;  // the least of the two source planes
    int outWidth, outHeight;  // the least of the two output planes
};

// The kernels of one processor level, one per sample width and kind of
// drawing (float samples go as their own type).
struct RingKernels {
    CpuLevel level;
    void (*copyByte)(const RingDraw<uint8_t> &draw);
    void (*copyWord)(const RingDraw<uint16_t> &draw);
    void (*copyFloat)(const RingDraw<float> &draw);
    void (*crossFadeByte)(const RingDraw<uint8_t> &draw);
    void (*crossFadeWord)(const RingDraw<uint16_t> &draw);
    void (*crossFadeFloat)(const RingDraw<float> &draw);
    void (*colourByte)(const RingColourDraw<uint8_t> &draw);
    void (*colourWord)(const RingColourDraw<uint16_t> &draw);
    void (*colourFloat)(const RingColourDraw<float> &draw);

    template <typename T>
    void colour(const RingColourDraw<T> &draw) const {
        if constexpr (sizeof(T) == 1)
            colourByte(draw);
        else if constexpr (sizeof(T) == 2)
            colourWord(draw);
        else
            colourFloat(draw);
    }

    template <typename T>
    void copy(const RingDraw<T> &draw) const {
        if constexpr (sizeof(T) == 1)
            copyByte(draw);
        else if constexpr (sizeof(T) == 2)
            copyWord(draw);
        else
            copyFloat(draw);
    }
    template <typename T>
    void crossFade(const RingDraw<T> &draw) const {
        if constexpr (sizeof(T) == 1)
            crossFadeByte(draw);
        else if constexpr (sizeof(T) == 2)
            crossFadeWord(draw);
        else
            crossFadeFloat(draw);
    }
};

// The kernels of `level`, lowered to what the processor has and the build
// allows (cappedCpuLevel).
const RingKernels &ringKernelsAt(CpuLevel level);
// The kernels of availableCpuLevel(), the set Swirl draws with.
const RingKernels &ringKernels();

}  // namespace morvane
