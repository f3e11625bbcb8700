// The vector kernel of the ring rotations at each processor level: where the
// positions of one row of a ring read under the floating-point mapping,
// chosen once when the library is loaded.
#pragma once

#include "plugin/cpu_level.h"

#include <cstdint>

namespace morvane {

// A run of one row of one ring: positions c0 .. c0 + count - 1, the mapping
// of the ring's angle with the row's products, the aligned centre, and the
// window a source must lie in. Their sources go to entries at, at + 1, ...
// of the buffers. Position c stands for the first-plane column x = c << shiftW, offset dx = x -
// centreX; it reads
//   sx = centreX + (trunc(double(float(dx * cos - dySin)) + 0.5) & ~1),
//   sy = centreY + trunc(double(float(dx * sin + dyCos)) + 0.5),
// the products and sums in double precision, when xLo <= sx < xHi and
// yLo <= sy < yHi.
struct RingRow {
    double cos, sin;
    double dySin, dyCos;
    int32_t centreX, centreY;
    int32_t shiftW;
    int32_t xLo, xHi, yLo, yHi;
    int32_t c0, count;
    int32_t at;
};

inline constexpr int kSourcesSlack = 4;

struct RingKernels {
    CpuLevel level;
    // The sources of every run into sx[] and sy[]; sy is -1 where the
    // source fails the window (every entry of a run whose window is empty,
    // xHi <= xLo). A kernel may write up to kSourcesSlack entries past the
    // end of a run: the runs come in rising order of `at`, so the next run
    // writes over them, and the buffers have that room past the last.
    void (*turnedSources)(const RingRow *runs, int runCount, int32_t *sx, int32_t *sy);
};

// The kernels of `level`, lowered to what the processor has and the build
// allows (cappedCpuLevel).
const RingKernels &ringKernelsAt(CpuLevel level);
// The kernels of availableCpuLevel(), the set the ring rotations draw with.
const RingKernels &ringKernels();

}  // namespace morvane
