// The kernels that work out the displacements of a row of Ripple's waves
// and draw one run of a row (waves.cpp), each sample from its displaced
// source, at each processor level, chosen once when the library is loaded.
// Every level gives exactly the values and samples of the plain loop.
#pragma once

#include "plugin/cpu_level.h"

#include <cstddef>
#include <cstdint>

namespace morvane {

// Samples x = x0 .. x0 + count - 1 of one output row at plane row y, whose
// displacements are ddx[e] and ddy[e]: e = x - x0 right of the origin,
// where the offsets rise with x, and count - 1 - (x - x0) left of it, where
// they fall. Each reads the source at
//   sx = x + ddx[e] (right) or x - ddx[e] (left),  sy = y + sign * ddy[e],
// when 0 <= sx < width and 0 <= sy < height, and keeps the base row's own
// sample otherwise.
template <typename T>
struct WaveRun {
    T *out;          // the output row
    const T *kept;   // the base row
    const T *source; // the source plane
    ptrdiff_t stride;  // the source's, in samples
    int width, height;  // of the source
    const int *ddx;
    const int *ddy;
    int x0;
    int count;
    int y;
    int sign;  // 1 below the origin, -1 above it
    bool right;
};

// Colour samples c = c0 .. c0 + count - 1 of the two colour rows at plane
// row y >> shiftH, each from the first-plane position x = c << shiftW at
// the top-left of its block: displaced as WaveRun displaces it, by the
// displacements ddx[e] and ddy[e] at e = (c - c0) * along, then shifted
// down to the colour grid. A position displaced off the picture, or to a
// colour sample outside the source's planes, keeps the base rows' samples.
template <typename T>
struct WaveColourRun {
    T *out[2];
    const T *kept[2];
    const T *source[2];
    ptrdiff_t stride[2];      // the sources', in samples
    int srcWidth, srcHeight;  // of the source's colour planes
    int width, height;        // of the first plane
    const int *ddx;
    const int *ddy;
    int along;  // the step of e from one sample to the next
    int c0;
    int count;
    int y;
    int sign;
    bool right;
    int shiftW, shiftH;
};

// The displacements of the offsets (j, i), j = j0 .. j0 + count - 1, j0
// and i not negative, in whole samples: ddx = trunc(j * factor[d]) and ddy
// = trunc(i * factor[d]) in double precision, where d is the single-
// precision root of j^2 + i^2 (at least 1), as wave_rings.h describes.
// distanceStart[r] is the least squared distance whose root is r or more.
struct WaveDisplacements {
    const double *factor;
    const int64_t *distanceStart;
    int i;
    int j0;
    int count;
    int *ddx;
    int *ddy;
};

struct WaveKernels {
    CpuLevel level;
    void (*displace)(const WaveDisplacements &row);
    void (*runByte)(const WaveRun<uint8_t> &run);
    void (*runWord)(const WaveRun<uint16_t> &run);
    void (*runFloat)(const WaveRun<float> &run);
    void (*colourByte)(const WaveColourRun<uint8_t> &run);
    void (*colourWord)(const WaveColourRun<uint16_t> &run);
    void (*colourFloat)(const WaveColourRun<float> &run);

    template <typename T>
    void draw(const WaveRun<T> &run) const {
        if constexpr (sizeof(T) == 1)
            runByte(run);
        else if constexpr (sizeof(T) == 2)
            runWord(run);
        else
            runFloat(run);
    }
    template <typename T>
    void colour(const WaveColourRun<T> &run) const {
        if constexpr (sizeof(T) == 1)
            colourByte(run);
        else if constexpr (sizeof(T) == 2)
            colourWord(run);
        else
            colourFloat(run);
    }
};

// The kernels of `level`, lowered to what the processor has and the build
// allows (cappedCpuLevel).
const WaveKernels &waveKernelsAt(CpuLevel level);
// The kernels of availableCpuLevel(), the set Ripple draws with.
const WaveKernels &waveKernels();

}  // namespace morvane
