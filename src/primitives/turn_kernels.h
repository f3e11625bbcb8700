// The kernels that draw one row of a turned and scaled window (the inner
// loop of rotate_scale.cpp) at each processor level, chosen once when the
// library is loaded. Every level draws exactly the samples of the plain loop.
#pragma once

#include "plugin/cpu_level.h"

#include <cstddef>
#include <cstdint>

namespace morvane {

// Destination samples q = begin .. end - 1 of one plane row, at plane-0
// offsets x = x0 + (q - begin) * 2^shiftW from the destination centre, on
// the row at plane-0 offset y. Each takes the source sample at
//   sx = trunc(0.5 + zoom * (c * x - s * y)),  sy = trunc(0.5 + zoom * (s * x + c * y))
// from the source centre (double precision), read at column
// min((centreX + sx) >> shiftW, lastColumn) and row min((centreY + sy) >>
// shiftH, lastRow), when -limitX < sx < limitX and -limitY < sy < limitY;
// the background's sample at q otherwise.
template <typename T>
struct TurnedRow {
    T *out;
    const T *back;
    int begin;
    int end;
    int x0;
    int y;
    double s;
    double c;
    double zoom;
    int limitX;
    int limitY;
    const T *source;   // the source plane's origin
    ptrdiff_t stride;  // in samples
    int lastColumn;
    int lastRow;
    int centreX;  // the source picture's plane-0 centre
    int centreY;
    int shiftW;
    int shiftH;
};

// The row kernels of one processor level, one per sample width (float
// samples are only moved, so they go as their own type).
struct TurnKernels {
    CpuLevel level;
    void (*rowByte)(const TurnedRow<uint8_t> &row);
    void (*rowWord)(const TurnedRow<uint16_t> &row);
    void (*rowFloat)(const TurnedRow<float> &row);

    template <typename T>
    void draw(const TurnedRow<T> &row) const {
        if constexpr (sizeof(T) == 1)
            rowByte(row);
        else if constexpr (sizeof(T) == 2)
            rowWord(row);
        else
            rowFloat(row);
    }
};

// The kernels of `level`, lowered to what the processor has and the build
// allows (cappedCpuLevel).
const TurnKernels &turnKernelsAt(CpuLevel level);
// The kernels of availableCpuLevel(), the set the turning copy draws with.
const TurnKernels &turnKernels();

}  // namespace morvane
