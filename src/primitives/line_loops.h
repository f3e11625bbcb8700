// The plain loops every row resampling ends in: each source offset worked
// out once for four rows at a time, then for the rows left one by one.
#pragma once

#include <cstddef>

namespace morvane {

// R rows resampled side by side from offset `from` of each half on: each
// source offset, worked out as the single-line form does, serves all R rows.
template <int R, typename T>
inline void resampleRowGroup(int from, int half, const T *src, ptrdiff_t srcStride, T *dst, ptrdiff_t dstStride,
                             double factor) {
    for (int i = from; i < half; i++) {
        const ptrdiff_t p = static_cast<int>(factor * i);
        for (int r = 0; r < R; r++) {
            dst[r * dstStride + i] = src[r * srcStride + p];
            dst[r * dstStride - i] = src[r * srcStride - p];
        }
    }
}

// Four rows at a time, then one at a time. Loads and stores are what a row
// costs: working the offsets out once per four rows beats both working them
// out per row and reading them from a table.
constexpr int kRowsTogether = 4;

template <typename T>
inline void resampleRowTail(int from, int half, const T *src, ptrdiff_t srcStride, T *dst, ptrdiff_t dstStride,
                            int rows, double factor) {
    if (from >= half)
        return;
    int y = 0;
    for (; y + kRowsTogether <= rows; y += kRowsTogether)
        resampleRowGroup<kRowsTogether>(from, half, src + y * srcStride, srcStride, dst + y * dstStride, dstStride,
                                        factor);
    for (; y < rows; y++)
        resampleRowGroup<1>(from, half, src + y * srcStride, srcStride, dst + y * dstStride, dstStride, factor);
}

}  // namespace morvane
