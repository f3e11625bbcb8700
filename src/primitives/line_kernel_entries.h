// The kernels the tables of line kernels (line_kernels.cpp) hold, each
// defined beside the operation it draws: the byte-shuffle kernel with
// RowResampling (row_resampling.cpp), the pleating kernels with fold shading
// (folds.cpp), the fan and mirrored-piece kernels with resampleColumnFan
// and drawMirroredPieces (column_fans.cpp),
// the single-row kernels with resampleSingleRow (single_rows.cpp).
// Only those files include this.
#pragma once

#include "primitives/line_kernels.h"
#include "primitives/x86_vectors.h"

#include <cstddef>
#include <cstdint>

namespace morvane {

// pleatFoldColumns in plain loops, and on AVX2 vectors.
template <typename T>
void pleatColumnsPlain(T *bandStart, int step, int folds, int extent, int length, float factor, T dark);
// resampleSingleRow in plain loops, and with AVX2 byte shuffles.
template <typename T>
void singleRowPlain(int half, const T *src, T *dst, double factor);
#if MORVANE_X86_VECTORS
template <typename T>
void singleRowAvx2(int half, const T *src, T *dst, double factor);
#endif

// drawMirroredPieces in plain loops, and with AVX2 gathers.
template <typename T>
void mirroredPiecesPlain(const MirroredPiece *pieces, int n, const MirroredPlanes &planes, const T *src, T *dst);
#if MORVANE_X86_VECTORS
template <typename T>
void mirroredPiecesAvx2(const MirroredPiece *pieces, int n, const MirroredPlanes &planes, const T *src, T *dst);
#endif

// resampleColumnFan in plain loops, and with AVX2 gathers.
template <typename T>
void fanColumnsPlain(const FanColumn *columns, int n, int shift, const T *src, ptrdiff_t srcStride, int srcWidth,
                     T *dst, ptrdiff_t dstStride);
#if MORVANE_X86_VECTORS
template <typename T>
void fanColumnsAvx2(const FanColumn *columns, int n, int shift, const T *src, ptrdiff_t srcStride, int srcWidth, T *dst,
                    ptrdiff_t dstStride);

template <typename T>
void pleatColumnsAvx2(T *bandStart, int step, int folds, int extent, int length, float factor, T dark);

// LineKernels::shuffleRows with SSSE3 byte shuffles.
void shuffleRowsSsse3(const ShuffleBlock *plan, int blocks, const uint8_t *src, ptrdiff_t srcStride, uint8_t *dst,
                      ptrdiff_t dstStride, int rows);
#endif

}  // namespace morvane
