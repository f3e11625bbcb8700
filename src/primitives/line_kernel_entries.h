// The kernels the tables of line kernels (line_kernels.cpp) hold, each
// defined beside the operation it draws: the byte-shuffle kernel with
// RowResampling (row_resampling.cpp), the pleating kernels with fold shading
// (folds.cpp). Only those files include this.
#pragma once

#include "primitives/line_kernels.h"
#include "primitives/x86_vectors.h"

#include <cstddef>
#include <cstdint>

namespace morvane {

// pleatFoldColumns in plain loops, and on AVX2 vectors.
template <typename T>
void pleatColumnsPlain(T *bandStart, int step, int folds, int extent, int length, float factor, T dark);
#if MORVANE_X86_VECTORS
template <typename T>
void pleatColumnsAvx2(T *bandStart, int step, int folds, int extent, int length, float factor, T dark);

// LineKernels::shuffleRows with SSSE3 byte shuffles.
void shuffleRowsSsse3(const ShuffleBlock *plan, int blocks, const uint8_t *src, ptrdiff_t srcStride, uint8_t *dst,
                      ptrdiff_t dstStride, int rows);
#endif

}  // namespace morvane
