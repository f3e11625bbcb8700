// The kernels that map one row of Door's leaf back onto the door picture, at
// each processor level, chosen once when the library is loaded. Every level
// gives exactly the source positions of the plain loop.
#pragma once

#include "plugin/cpu_level.h"

#include <cstdint>

namespace morvane {

// Output positions x = first .. first + count - 1 of one leaf row. Each goes
// back through the inverse projective matrix, every step in single
// precision as written (a product, then a sum; no fused multiply-add):
//   z = x * zx + rowZ,  u = (x * ux + rowX) / z * su,  v = (x * vx + rowY) / z * sv.
// It reads the door picture at (trunc(u), trunc(v)), written to sx[i] and
// sy[i], when z lies outside (-1e-10, 1e-10), -1 < u < uEnd and -1 < v <
// vEnd; else sx[i] is -1 and the position keeps the background.
struct LeafRow {
    float ux, vx, zx;        // the matrix's first row: the factors of x
    float rowX, rowY, rowZ;  // y times its second row, plus its third
    float su, sv;            // the source scales
    float uEnd, vEnd;        // the columns and rows of the door picture's half
    int first;
    int count;
    int32_t *sx;
    int32_t *sy;
};

// What stays the same on every row of a leaf whose matrix takes no part of
// y into u and z (m[1][0] and m[1][2] are zeros, as with hinges at the left
// and right): z, and sx, or -1 where z is near zero or u is outside, for the
// positions of a row, indexed as its sx and sy.
struct LeafColumns {
    const float *z;
    const int32_t *sx;
};

// Fills z[] and sx[] for the positions of `row` (its y takes no part).
void leafColumns(const LeafRow &row, float *z, int32_t *sx);

struct LeafKernels {
    CpuLevel level;
    void (*mapRow)(const LeafRow &row);
    // The same positions as mapRow, with z and u taken from `columns`, made
    // by leafColumns for a leaf whose matrix has those zeros: one division
    // a position.
    void (*mapRowOverColumns)(const LeafRow &row, const LeafColumns &columns);
    // The same positions as mapRow for a leaf whose matrix takes no part of
    // x into v and z (m[0][1] and m[0][2] are zeros, as with hinges at the
    // top and bottom): v is the same all along the row, worked out once,
    // and u takes one division a position.
    void (*mapRowAlongRow)(const LeafRow &row);
};

// The kernels of `level`, lowered to what the processor has and the build
// allows (cappedCpuLevel).
const LeafKernels &leafKernelsAt(CpuLevel level);
// The kernels of availableCpuLevel(), the set Door draws with.
const LeafKernels &leafKernels();

}  // namespace morvane
