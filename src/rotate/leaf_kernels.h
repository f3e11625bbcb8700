// The kernels that map one row of Door's leaf back onto the door picture, at
// each processor level, chosen once when the library is loaded. Every level
// gives exactly the source positions of the plain loop.
#pragma once

#include "plugin/cpu_level.h"

#include <cstddef>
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

// One output row of the first plane with hinges at the left and right: the
// leaf's samples at 0 .. count - 1 and the mirrored leaf's at width - 1 - x,
// read from the mirrored source column of the same source row.
template <typename T>
struct HingedRow {
    const T *picture;  // the door picture's first plane
    ptrdiff_t stride;  // in samples
    int width, height;
    const int32_t *sx, *sy;  // as a kernel mapped them: sx < 0 where the background shows
    const T *back;           // the background's row
    T *out;                  // the output row
    int count;
};

// How many source rows ahead of a leaf row its samples are asked for.
constexpr int kRowsAhead = 4;

// Positions [from, to) of `r`, one at a time: each written once, from the
// door picture or the background.
template <typename T>
void pickHingedRow(const HingedRow<T> &r, int from, int to) {
    const int w = r.width;
    // Read from locals: a store of a byte sample may alias any memory the
    // compiler cannot see as local.
    const T *const picture = r.picture;
    const ptrdiff_t stride = r.stride;
    const int32_t *const columns = r.sx;
    const int32_t *const rows = r.sy;
    const T *const bg = r.back;
    T *const dst = r.out;
    for (int x = from; x < to; x++) {
        const int mx = w - 1 - x;
        const int sx = columns[x];
        if (sx < 0) {
            dst[x] = bg[x];
            dst[mx] = bg[mx];
            continue;
        }
        const int sy = rows[x];
        const T *const source = picture + sy * stride;
        if ((x & 7) == 0 && sy + kRowsAhead < r.height) {
            // The rows below read these columns, and their mirrors, a few
            // source rows further down, where the processor does not look
            // ahead: a row reads across source rows as its v changes.
            const T *const ahead = source + kRowsAhead * stride;
            __builtin_prefetch(ahead + sx);
            __builtin_prefetch(ahead + (w - 1 - sx));
        }
        dst[x] = source[sx];
        dst[mx] = source[w - 1 - sx];
    }
}

// One output row of the first plane with hinges at the top and bottom, and
// its mirror: the leaf's samples at 0 .. count - 1 of row y, and the
// mirrored leaf's at the same columns of row height - 1 - y, read from the
// same source column of the mirrored source row.
template <typename T>
struct MirroredRows {
    const T *picture;  // the door picture's first plane
    ptrdiff_t stride;  // in samples
    int width, height;
    const int32_t *sx, *sy;      // as a kernel mapped them: sx < 0 where the background shows
    const T *back, *mirrorBack;  // the background's rows
    T *out, *mirrorOut;          // the output rows
    int count;
};

// Positions [from, to) of `r`, one at a time: each written once, from the
// door picture or the background.
template <typename T>
void pickMirroredRows(const MirroredRows<T> &r, int from, int to) {
    const int h = r.height;
    // Read from locals: a store of a byte sample may alias any memory the
    // compiler cannot see as local.
    const T *const picture = r.picture;
    const ptrdiff_t stride = r.stride;
    const int32_t *const columns = r.sx;
    const int32_t *const rows = r.sy;
    const T *const bg = r.back;
    const T *const mirrorBg = r.mirrorBack;
    T *const dst = r.out;
    T *const mirrorDst = r.mirrorOut;
    for (int x = from; x < to; x++) {
        const int sx = columns[x];
        if (sx < 0) {
            dst[x] = bg[x];
            mirrorDst[x] = mirrorBg[x];
            continue;
        }
        const int sy = rows[x];
        dst[x] = picture[sy * stride + sx];
        mirrorDst[x] = picture[(h - 1 - sy) * stride + sx];
    }
}

// One run of colour samples: position i of planes 1 and 2 takes each
// plane's sample at (sx[i], sy[i]), or the background's where sx[i] < 0.
template <typename T>
struct ColourRun {
    const T *picture1, *picture2;  // the door picture's planes 1 and 2
    ptrdiff_t stride1, stride2;    // in samples
    int width;                     // of the colour planes
    const int32_t *sx, *sy;
    const T *back1, *back2;  // the background's runs
    T *out1, *out2;          // the output runs
    int count;
};

// Positions [from, to) of `r`, one at a time.
template <typename T>
void pickColourRun(const ColourRun<T> &r, int from, int to) {
    for (int i = from; i < to; i++) {
        const int sx = r.sx[i];
        if (sx < 0) {
            r.out1[i] = r.back1[i];
            r.out2[i] = r.back2[i];
            continue;
        }
        const int sy = r.sy[i];
        r.out1[i] = r.picture1[sy * r.stride1 + sx];
        r.out2[i] = r.picture2[sy * r.stride2 + sx];
    }
}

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
    // A row of byte samples as pickHingedRow draws it.
    void (*pickHingedBytes)(const HingedRow<uint8_t> &row);
    // A row of byte samples and its mirror as pickMirroredRows draws them.
    void (*pickMirroredBytes)(const MirroredRows<uint8_t> &rows);
    // A run of byte colour samples as pickColourRun draws it.
    void (*pickColourBytes)(const ColourRun<uint8_t> &run);
};

// The kernels of `level`, lowered to what the processor has and the build
// allows (cappedCpuLevel).
const LeafKernels &leafKernelsAt(CpuLevel level);
// The kernels of availableCpuLevel(), the set Door draws with.
const LeafKernels &leafKernels();

}  // namespace morvane
